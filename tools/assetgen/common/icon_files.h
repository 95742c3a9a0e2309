// Writers for the desktop's icon files: PNG (the hicolor theme) and a 32-bit BMP with alpha
// (the window icon, which SDL reads without any image library).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/tga.h"

namespace icon {

// 8-bit RGBA PNG, not interlaced. Throws std::invalid_argument for an empty picture or pixels
// that do not match its size.
std::vector<uint8_t> EncodePng(const tga::Image& image);
// BMP, 32 bits per pixel with straight alpha, rows bottom-up.
std::vector<uint8_t> EncodeBmp(const tga::Image& image);

// Write the bytes to path; throws std::runtime_error naming the path when it cannot.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace icon
