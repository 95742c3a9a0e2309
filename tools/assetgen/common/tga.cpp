/*
 * Packs an RGBA picture into a TGA file: an 18-byte header, then the rows in the order the picture
 * holds them, raw or as run-length packets. Encode checks depth, size and pixel count before
 * anything reads the pixels, then hands each row to EncodeRow or copies it pixel by pixel; both
 * ways end in PutPixel, which sets the byte order. Write is Encode followed by a file write.
 */
#include "tga.h"

#include <fstream>
#include <stdexcept>

namespace tga {

namespace {

// Pixels per packet: a one-byte header holds a count of 1..128.
constexpr int MaxPacket = 128;

// The source always has four bytes per pixel, whatever the output depth, so callers step by 4 and
// bytesPerPixel only decides whether alpha is written after B, G, R.
void PutPixel(std::vector<uint8_t>& out, const uint8_t* rgba, int bytesPerPixel)
{
    out.push_back(rgba[2]);
    out.push_back(rgba[1]);
    out.push_back(rgba[0]);
    if (bytesPerPixel == 4)
        out.push_back(rgba[3]);
}

// At 24 bits alpha is ignored, so pixels that differ only there still join a run; they would be
// written identically.
bool SamePixel(const uint8_t* a, const uint8_t* b, int bytesPerPixel)
{
    for (int i = 0; i < 3; ++i)
        if (a[i] != b[i])
            return false;
    return bytesPerPixel == 3 || a[3] == b[3];
}

// Packets never run across the end of a row, which every reader accepts.
void EncodeRow(std::vector<uint8_t>& out, const uint8_t* row, int width, int bytesPerPixel)
{
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < MaxPacket &&
               SamePixel(row + 4 * (x + run), row + 4 * x, bytesPerPixel))
            ++run;
        if (run >= 2) {
            // The high bit marks a run and the low seven bits hold its length less one: 5 pixels
            // give 132, 128 give 255.
            out.push_back(static_cast<uint8_t>(128 + run - 1));
            PutPixel(out, row + 4 * x, bytesPerPixel);
            x += run;
            continue;
        }
        // A raw packet: gather pixels until two equal neighbours start a run.
        int count = 1;
        // The row's last pixel has no right neighbour and is simply taken. For A B C C C, count
        // stops at 2 before the first C: a raw packet with header 1, then a run of 3 with header
        // 130.
        while (x + count < width && count < MaxPacket &&
               !(x + count + 1 < width &&
                 SamePixel(row + 4 * (x + count), row + 4 * (x + count + 1), bytesPerPixel)))
            ++count;
        out.push_back(static_cast<uint8_t>(count - 1));
        for (int i = 0; i < count; ++i)
            PutPixel(out, row + 4 * (x + i), bytesPerPixel);
        x += count;
    }
}

} // namespace

std::vector<uint8_t> Encode(const Image& image, int bits, Encoding encoding)
{
    if (bits != 24 && bits != 32)
        throw std::invalid_argument("TGA depth must be 24 or 32 bits, not " + std::to_string(bits));
    if (image.Width <= 0 || image.Height <= 0 || image.Width > 65535 || image.Height > 65535)
        throw std::invalid_argument("TGA size out of range: " + std::to_string(image.Width) + " x " +
                                    std::to_string(image.Height));
    const size_t pixelCount = static_cast<size_t>(image.Width) * image.Height;
    if (image.Rgba.size() != pixelCount * 4)
        throw std::invalid_argument("TGA pixels do not match the picture's size");

    const int bytesPerPixel = bits / 8;
    // Header bytes not set below stay zero, which means no image ID, no colour map and an origin
    // of 0, 0.
    std::vector<uint8_t> out(18, 0);
    out[2] = encoding == Encoding::Rle ? 10 : 2;
    // Sizes are stored low byte first: a width of 1024 becomes 0, 4.
    out[12] = static_cast<uint8_t>(image.Width & 0xff);
    out[13] = static_cast<uint8_t>(image.Width >> 8);
    out[14] = static_cast<uint8_t>(image.Height & 0xff);
    out[15] = static_cast<uint8_t>(image.Height >> 8);
    out[16] = static_cast<uint8_t>(bits);
    // Descriptor: the alpha bits count; origin bottom-left (rows bottom-up).
    out[17] = static_cast<uint8_t>(bits == 32 ? 8 : 0);

    // Exact for raw pictures only; packet headers can push a run-length file past it, and the
    // vector then grows.
    out.reserve(18 + pixelCount * bytesPerPixel);
    for (int y = 0; y < image.Height; ++y) {
        const uint8_t* row = image.Rgba.data() + static_cast<size_t>(y) * image.Width * 4;
        if (encoding == Encoding::Rle) {
            EncodeRow(out, row, image.Width, bytesPerPixel);
        } else {
            for (int x = 0; x < image.Width; ++x)
                PutPixel(out, row + 4 * x, bytesPerPixel);
        }
    }
    return out;
}

void Write(const std::string& path, const Image& image, int bits, Encoding encoding)
{
    // Encoding comes before opening, so a rejected picture throws while an existing file at path
    // is still untouched.
    const std::vector<uint8_t> bytes = Encode(image, bits, encoding);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        throw std::runtime_error("cannot open " + path + " for writing");
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

} // namespace tga
