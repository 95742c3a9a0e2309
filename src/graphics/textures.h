// TGA pictures in texture slots 0..11.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int TextureSlotCount = 12;
extern uint32_t TextureNames[TextureSlotCount];

void BindTexture(int slot);
void UnbindTexture();
