// TGA writer for the asset generators: true-colour pictures, raw (type 2) or run-length
// encoded (type 10), 24 or 32 bits per pixel, rows stored bottom-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tga {

enum class Encoding { Raw, Rle };

// A picture in memory: Width x Height pixels of R, G, B, A bytes, the first row being the
// bottom of the picture (the order in which the file stores it).
struct Image {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Rgba;
};

// The whole file as bytes. Bits is 24 (alpha dropped) or 32. Throws std::invalid_argument for a
// size or depth the format cannot hold, or pixels that do not match the size.
std::vector<uint8_t> Encode(const Image& image, int bits, Encoding encoding);

// Encode and write to path; throws std::runtime_error naming the path when it cannot be written.
void Write(const std::string& path, const Image& image, int bits, Encoding encoding);

} // namespace tga
