// TGA pictures in texture slots 0..11.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int TextureSlotCount = 12;
extern uint32_t TextureNames[TextureSlotCount];

// Counts the pictures loaded so far: drawing kept from before a load is stale after it.
extern unsigned TexturesLoaded;

void BindTexture(int slot);
void UnbindTexture();

// The pixel formats of a decoded picture (the GL enumerants).
constexpr int32_t TexFormatRGB = 0x1907;
constexpr int32_t TexFormatRGBA = 0x1908;

// A decoded picture: rows in file order (the first stored row is texture row 0), each pixel
// R, G, B (and A for 32 bits).
struct TTextureImage {
    std::vector<uint8_t> Pixels;
    int32_t BitsPerPixel = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Format = 0;
};

// The texture rows (0 the first stored, v = 0) that hold any alpha above zero, First..Last,
// kept for each slot when its picture loads; pictures without alpha count as solid throughout.
struct TAlphaRows {
    int First = 0;
    int Last = -1;
    int Width = 0;
    int Height = 0;
};
extern TAlphaRows TextureAlphaRows[TextureSlotCount];
// The rows of a decoded picture as above.
TAlphaRows FindAlphaRows(const TTextureImage& image);

// Pictures larger than this on either side are refused as an allocation the game will not make.
constexpr int32_t MaxTextureSide = 16384;

// Reads an uncompressed (type 2) or run-length encoded (type 10) true-colour TGA of 24 or 32
// bits. On failure it has shown its message box (caption "ERROR", the type message "Invalid
// Image") and returns false; the image is then left empty.
bool LoadTGA(TTextureImage& image, const std::string& path);
// The same reader over bytes in memory (the fuzz target and tests use it).
bool LoadTGAFromMemory(TTextureImage& image, const uint8_t* data, size_t size);
// The two readers, run by LoadTGA on the open file after its first 12 bytes.
bool LoadUncompressedTGA(TTextureImage& image);
bool LoadCompressedTGA(TTextureImage& image);

// "data/" + file name into the slot, with mipmaps; filter 1 keeps the picture from ever being
// drawn from a smaller mipmap (the font). False when the file cannot be read: the caller then
// ends the program. A mipmap failure is only reported.
bool LoadTexture(int slot, const std::string& fileName, int filter);

struct TTextureFile {
    int Slot;
    const char* FileName;
    int Filter;
};
// The nine pictures in the order they are loaded.
extern const TTextureFile TextureFiles[9];

// Creates the 12 texture names and reads every picture of the table; false as soon as one
// fails. The backgrounds of the later seasons (slots 8 to 10) are read and checked here but
// loaded into GL by the first BindTexture of their slot, which spares start-up their mipmaps.
bool LoadTextures();
