/*
 * Turns a bottom-up RGBA picture into the bytes of a PNG or a BMP, and puts finished bytes on
 * disk. Both encoders first hold the pixel vector against the stated size, because the copying
 * after that trusts Width and Height, and then build the whole file in memory. They treat rows
 * differently: PNG needs them reversed, BMP takes them as they come. Failures leave as exceptions,
 * so a returned vector is a complete file.
 */
#include "common/icon_files.h"

#include <fstream>
#include <stdexcept>
#include <zlib.h>

namespace icon {

namespace {

void CheckImage(const tga::Image& image)
{
    if (image.Width <= 0 || image.Height <= 0)
        throw std::invalid_argument("icon picture is empty");
    // Widening Width first makes the whole product a size_t, so large sizes do not overflow int.
    if (image.Rgba.size() != static_cast<size_t>(image.Width) * image.Height * 4)
        throw std::invalid_argument("icon pixels do not match the picture's size");
}

void Put32Be(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}
void Put32Le(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}
void Put16Le(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data)
{
    Put32Be(out, static_cast<uint32_t>(data.size()));
    // Taken after the length has gone out, so the CRC covers the type and the data but not the
    // length. An empty chunk such as IEND still gets a CRC, over its four type bytes.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    Put32Be(out, static_cast<uint32_t>(crc));
}

} // namespace

std::vector<uint8_t> EncodePng(const tga::Image& image)
{
    CheckImage(image);
    // PNG rows run top-down, each behind its filter byte (0: none; zlib does the rest).
    const size_t rowBytes = static_cast<size_t>(image.Width) * 4;
    std::vector<uint8_t> raw;
    raw.reserve((rowBytes + 1) * image.Height);
    // Row 0 is the bottom of the picture, so counting down from Height - 1 emits the top row
    // first.
    for (int y = image.Height - 1; y >= 0; --y) {
        raw.push_back(0);
        const uint8_t* row = image.Rgba.data() + static_cast<size_t>(y) * rowBytes;
        raw.insert(raw.end(), row, row + rowBytes);
    }
    // compressBound gives the worst case to allocate; compress2 then overwrites packedSize with
    // the length really used, which the resize below trims to.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("cannot compress the icon");
    packed.resize(packedSize);

    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    Put32Be(header, static_cast<uint32_t>(image.Width));
    Put32Be(header, static_cast<uint32_t>(image.Height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, adaptive filters, no interlace
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", packed);
    PutChunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> EncodeBmp(const tga::Image& image)
{
    CheckImage(image);
    // Four bytes per pixel make each row a multiple of four, so BMP's row padding never arises. A
    // 48 x 48 picture has 9216 pixel bytes, and the file size field reads 9270.
    const uint32_t pixelBytes = static_cast<uint32_t>(image.Width) * image.Height * 4;
    constexpr uint32_t HeaderBytes = 14 + 40;
    std::vector<uint8_t> out;
    out.reserve(HeaderBytes + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    Put32Le(out, HeaderBytes + pixelBytes);
    Put32Le(out, 0);
    Put32Le(out, HeaderBytes);
    // BITMAPINFOHEADER: a positive height keeps the rows bottom-up, as the picture holds them.
    Put32Le(out, 40);
    Put32Le(out, static_cast<uint32_t>(image.Width));
    Put32Le(out, static_cast<uint32_t>(image.Height));
    Put16Le(out, 1);
    Put16Le(out, 32);
    Put32Le(out, 0); // uncompressed: B, G, R and alpha in the top byte
    Put32Le(out, pixelBytes);
    Put32Le(out, 2835); // 72 dpi
    Put32Le(out, 2835);
    Put32Le(out, 0);
    Put32Le(out, 0);
    // Swaps red and blue: 10, 20, 30, 255 goes out as 30, 20, 10, 255.
    for (size_t i = 0; i < image.Rgba.size(); i += 4) {
        out.push_back(image.Rgba[i + 2]);
        out.push_back(image.Rgba[i + 1]);
        out.push_back(image.Rgba[i]);
        out.push_back(image.Rgba[i + 3]);
    }
    return out;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        throw std::runtime_error("cannot open " + path + " for writing");
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the check below also sees a write that fails only
    // at the end.
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

} // namespace icon
