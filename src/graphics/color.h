#pragma once

// Four single-precision reals R, G, B, A, handed to GL as they are.
struct TColor4 {
    float R = 0, G = 0, B = 0, A = 0;
};
