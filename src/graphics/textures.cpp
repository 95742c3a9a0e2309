#include "graphics/textures.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/msgbox.h"
#include "platform/progress.h"

static_assert(TexFormatRGB == GL_RGB && TexFormatRGBA == GL_RGBA);

uint32_t TextureNames[TextureSlotCount] = {};
TAlphaRows TextureAlphaRows[TextureSlotCount];
unsigned TexturesLoaded = 0;

TAlphaRows FindAlphaRows(const TTextureImage& image)
{
    TAlphaRows rows;
    rows.Width = image.Width;
    rows.Height = image.Height;
    if (image.Format != TexFormatRGBA) {
        rows.Last = image.Height - 1;
        return rows;
    }
    const size_t stride = static_cast<size_t>(image.Width) * 4;
    auto clear = [&](int y) {
        const uint8_t* p = image.Pixels.data() + stride * y;
        for (int x = 0; x < image.Width; ++x)
            if (p[4 * x + 3] != 0)
                return false;
        return true;
    };
    int first = 0, last = image.Height - 1;
    while (first <= last && clear(first))
        ++first;
    while (last >= first && clear(last))
        --last;
    rows.First = first;
    rows.Last = last;
    return rows;
}

const TTextureFile TextureFiles[9] = {
    {0, "font.tga", 1},       {2, "ikonki.tga", 0},    {3, "ripple.tga", 0},
    {5, "zaba.tga", 0},       {6, "lisc2.tga", 0},     {7, "tlo.tga", 0},
    {8, "tlo2jesien.tga", 0}, {9, "tlo2zima.tga", 0},  {10, "tlo2wiosna.tga", 0},
};

namespace {
// Pictures read and found sound at start-up but loaded into GL only when first drawn: the
// backgrounds of the seasons a level has not reached yet.
struct TDeferred {
    const char* FileName = nullptr;
    int Filter = 0;
};
TDeferred deferred[TextureSlotCount];

// The seasons' backgrounds other than the first, which the title shows.
bool Deferrable(int slot) { return slot >= 8 && slot <= 10; }

bool UploadTexture(int slot, const std::string& fileName, int filter);
} // namespace

void BindTexture(int slot)
{
    if (slot < 0 || slot >= TextureSlotCount)
        return;
    if (deferred[slot].FileName) {
        const TDeferred d = deferred[slot];
        deferred[slot] = TDeferred{};
        // A file broken since start-up has shown its message; the picture is then left out.
        UploadTexture(slot, d.FileName, d.Filter);
    }
    glBindTexture(GL_TEXTURE_2D, TextureNames[slot]);
    glEnable(GL_TEXTURE_2D);
}

void UnbindTexture() { glDisable(GL_TEXTURE_2D); }

namespace {
// The open picture: one at a time, as the readers take it after the first 12 bytes.
class TByteSource {
public:
    virtual ~TByteSource() = default;
    // Reads up to n bytes; returns how many arrived.
    virtual size_t Read(uint8_t* dst, size_t n) = 0;
    // Bytes left to read.
    virtual uint64_t Remaining() const = 0;
};

class TFileSource : public TByteSource {
public:
    explicit TFileSource(std::FILE* f) : f_(f)
    {
        const long here = std::ftell(f_);
        if (std::fseek(f_, 0, SEEK_END) == 0) {
            const long end = std::ftell(f_);
            size_ = end > here ? static_cast<uint64_t>(end - here) : 0;
        }
        std::fseek(f_, here, SEEK_SET);
    }
    ~TFileSource() override { std::fclose(f_); }
    // The compressed reader asks for a pixel at a time: served from a buffer of our own.
    size_t Read(uint8_t* dst, size_t n) override
    {
        size_t got = 0;
        while (got < n) {
            if (next_ == end_) {
                if (n - got >= sizeof buffer_) {
                    const size_t direct = std::fread(dst + got, 1, n - got, f_);
                    got += direct;
                    break;
                }
                next_ = 0;
                end_ = std::fread(buffer_, 1, sizeof buffer_, f_);
                if (end_ == 0)
                    break;
            }
            const size_t take = std::min(n - got, end_ - next_);
            std::memcpy(dst + got, buffer_ + next_, take);
            next_ += take;
            got += take;
        }
        consumed_ += got;
        return got;
    }
    uint64_t Remaining() const override { return size_ > consumed_ ? size_ - consumed_ : 0; }

private:
    std::FILE* f_;
    uint64_t size_ = 0;
    uint64_t consumed_ = 0;
    uint8_t buffer_[65536];
    size_t next_ = 0, end_ = 0;
};

class TMemorySource : public TByteSource {
public:
    TMemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t Read(uint8_t* dst, size_t n) override
    {
        const size_t got = n < size_ - pos_ ? n : size_ - pos_;
        if (got)
            std::memcpy(dst, data_ + pos_, got);
        pos_ += got;
        return got;
    }
    uint64_t Remaining() const override { return size_ - pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

std::unique_ptr<TByteSource> source;

void Fail(const std::string& text, const std::string& caption = "ERROR")
{
    ShowMessage(caption, text, TMsgButtons::Ok, TMsgIcon::Error);
}

bool ReadExactly(uint8_t* dst, size_t n) { return source && source->Read(dst, n) == n; }

// Width, height and depth, checked; the image's byte size in `size`.
bool ReadInfo(TTextureImage& image, uint64_t& size)
{
    uint8_t info[6];
    if (!ReadExactly(info, sizeof info)) {
        Fail("Could not read info header");
        return false;
    }
    image.Width = info[0] | (info[1] << 8);
    image.Height = info[2] | (info[3] << 8);
    image.BitsPerPixel = info[4];
    if (image.Width == 0 || image.Height == 0 || (image.BitsPerPixel != 24 && image.BitsPerPixel != 32)) {
        Fail("Invalid texture information");
        return false;
    }
    image.Format = image.BitsPerPixel == 24 ? TexFormatRGB : TexFormatRGBA;
    // 64-bit arithmetic: 65535 x 65535 x 4 does not fit 32 bits.
    size = static_cast<uint64_t>(image.BitsPerPixel / 8) * static_cast<uint64_t>(image.Width) *
           static_cast<uint64_t>(image.Height);
    if (image.Width > MaxTextureSide || image.Height > MaxTextureSide) {
        Fail("Could not allocate memory for image");
        return false;
    }
    return true;
}

void Release(TTextureImage& image)
{
    image.Pixels.clear();
    image.Pixels.shrink_to_fit();
}
} // namespace

bool LoadUncompressedTGA(TTextureImage& image)
{
    uint64_t size = 0;
    if (!ReadInfo(image, size))
        return false;
    // A file too short for its picture fails before the memory is taken.
    if (source->Remaining() < size) {
        Fail("Could not read image data");
        return false;
    }
    image.Pixels.resize(size);
    if (!ReadExactly(image.Pixels.data(), size)) {
        Release(image);
        Fail("Could not read image data");
        return false;
    }
    const size_t bpp = image.BitsPerPixel / 8;
    for (size_t i = 0; i + 2 < size; i += bpp)
        std::swap(image.Pixels[i], image.Pixels[i + 2]);
    return true;
}

bool LoadCompressedTGA(TTextureImage& image)
{
    uint64_t size = 0;
    if (!ReadInfo(image, size))
        return false;
    const size_t bpp = image.BitsPerPixel / 8;
    const uint64_t pixelCount = static_cast<uint64_t>(image.Width) * image.Height;
    // The picture grows with what the file delivers, so a short file never costs the memory
    // of the picture its header claims.
    image.Pixels.clear();
    image.Pixels.reserve(static_cast<size_t>(std::min<uint64_t>(size, source->Remaining() * 32)));
    uint8_t pixel[4] = {};
    uint64_t stored = 0;
    auto put = [&] {
        const uint8_t rgba[4] = {pixel[2], pixel[1], pixel[0], pixel[3]};
        image.Pixels.insert(image.Pixels.end(), rgba, rgba + bpp);
        ++stored;
    };
    while (stored < pixelCount) {
        uint8_t header;
        if (!ReadExactly(&header, 1)) {
            Release(image);
            Fail("Could not read RLE header");
            return false;
        }
        const uint64_t count = header < 128 ? header + 1u : header - 127u;
        if (stored + count > pixelCount) {
            Release(image);
            Fail("Too many pixels read");
            return false;
        }
        if (header < 128) {
            for (uint64_t i = 0; i < count; ++i) {
                if (!ReadExactly(pixel, bpp)) {
                    Release(image);
                    Fail("Could not read image data");
                    return false;
                }
                put();
            }
        } else {
            if (!ReadExactly(pixel, bpp)) {
                Release(image);
                Fail("Could not read from file");
                return false;
            }
            for (uint64_t i = 0; i < count; ++i)
                put();
        }
    }
    return true;
}

namespace {
bool ReadOpenPicture(TTextureImage& image)
{
    uint8_t header[12];
    if (!ReadExactly(header, sizeof header)) {
        Fail("Could not read file header");
        return false;
    }
    switch (header[2]) {
    case 2:
        return LoadUncompressedTGA(image);
    case 10:
        return LoadCompressedTGA(image);
    default:
        Fail("TGA file be type 2 or type 10\r\nJest=" + std::to_string(header[2]), "Invalid Image");
        return false;
    }
}

bool ReadAndClose(TTextureImage& image)
{
    image = TTextureImage{};
    const bool ok = ReadOpenPicture(image);
    source.reset();
    if (!ok)
        image = TTextureImage{};
    return ok;
}
} // namespace

bool LoadTGA(TTextureImage& image, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        image = TTextureImage{};
        Fail("Nie mozna otworzyc tekstury! " + path);
        return false;
    }
    source = std::make_unique<TFileSource>(f);
    return ReadAndClose(image);
}

bool LoadTGAFromMemory(TTextureImage& image, const uint8_t* data, size_t size)
{
    source = std::make_unique<TMemorySource>(data, size);
    return ReadAndClose(image);
}

bool LoadTexture(int slot, const std::string& fileName, int filter)
{
    if (slot >= 0 && slot < TextureSlotCount)
        deferred[slot] = TDeferred{};
    return UploadTexture(slot, fileName, filter);
}

namespace {
bool UploadTexture(int slot, const std::string& fileName, int filter)
{
    TTextureImage image;
    if (!LoadTGA(image, "data/" + fileName))
        return false;
    if (slot >= 0 && slot < TextureSlotCount)
        TextureAlphaRows[slot] = FindAlphaRows(image);
    ++TexturesLoaded;
    BindTexture(slot);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter == 0 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    // Rows of 3-byte pixels need not be 4-byte aligned.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The mipmap builder loads level 0 itself; the picture alone goes in only when it fails. A
    // picture read without mipmaps (the font) needs no smaller levels: when the builder would
    // take its level 0 as it is (sides powers of two the driver can hold), it goes in alone.
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    auto fits = [largest](int side) { return (side & (side - 1)) == 0 && side <= largest; };
    const bool alone = filter != 0 && fits(image.Width) && fits(image.Height);
    const int err = alone ? 0
                          : gluBuild2DMipmaps(GL_TEXTURE_2D, image.BitsPerPixel / 8, image.Width, image.Height,
                                              image.Format, GL_UNSIGNED_BYTE, image.Pixels.data());
    if (alone)
        glTexImage2D(GL_TEXTURE_2D, 0, image.BitsPerPixel / 8, image.Width, image.Height, 0, image.Format,
                     GL_UNSIGNED_BYTE, image.Pixels.data());
    if (err != 0)
        glTexImage2D(GL_TEXTURE_2D, 0, image.Format, image.Width, image.Height, 0, image.Format, GL_UNSIGNED_BYTE,
                     image.Pixels.data());
    UnbindTexture();
    if (err != 0)
        ShowMessage("ERROR", "Nie utworzono mipmap", TMsgButtons::Ok, TMsgIcon::Error);
    else
        StepProgress();
    return true;
}

// Reads the picture, so that a missing or broken file is told now, and keeps it for its first
// use: building its mipmaps is most of the cost.
bool CheckAndDefer(const TTextureFile& f)
{
    TTextureImage image;
    if (!LoadTGA(image, std::string("data/") + f.FileName))
        return false;
    TextureAlphaRows[f.Slot] = FindAlphaRows(image);
    deferred[f.Slot] = TDeferred{f.FileName, f.Filter};
    StepProgress();
    return true;
}
} // namespace

bool LoadTextures()
{
    glGenTextures(TextureSlotCount, TextureNames);
    for (const TTextureFile& f : TextureFiles)
        if (!(Deferrable(f.Slot) ? CheckAndDefer(f) : LoadTexture(f.Slot, f.FileName, f.Filter)))
            return false;
    return true;
}
