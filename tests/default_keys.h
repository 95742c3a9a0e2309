// The default key table the game and Konfig both start from, written out once for the tests
// of either: [column][action], column 0 the primary keys and 1 the alternates (0: none);
// actions 0..4 are player 1's up, down, left, right and tongue, 5..9 player 2's.
#pragma once

#include <array>
#include <cstdint>

inline constexpr std::array<std::array<int32_t, 10>, 2> DefaultKeyTable{{
    {200, 208, 203, 205, 157, 17, 31, 30, 32, 29}, // arrows and right Ctrl; W S A D and left Ctrl
    {72, 80, 75, 77, 0, 0, 0, 0, 0, 0},            // the keypad's 8 2 4 6
}};
