// The virtual screen: ScreenWidth x 480 units over the whole client area, origin bottom-left,
// and the 816-unit play area centred in it.
#pragma once

#include <cstdint>

extern int32_t ScreenWidth;   // 480 x client aspect, rounded half to even
extern int32_t ScreenHeight;  // always 480
extern double PlayLeft, PlayRight, VisibleLeft, VisibleRight, PlayHalfWidth;
extern int32_t PlayWidth;     // the world's width: min(ScreenWidth, 816), or the width held
// Where the world's x = 0 lies on the virtual screen: the world is centred, (ScreenWidth -
// PlayWidth) / 2. Negative when a held world is wider than the screen (its sides are cropped).
extern double WorldLeft;

constexpr double WaterLine = 80.0;

// Recomputes the globals above for a client of w x h pixels (h = 0 counts as 1) and, when a
// GL context is current, sets the viewport to the whole client.
void SetProjection(int w, int h);
// While a game is recorded or replayed the world keeps the width it started with, whatever the
// window does: the virtual screen still follows the client's aspect, so the picture keeps its
// proportions and the world is centred in it, with side bars beside it or its sides cropped.
// 0 lets the world's width follow the screen again.
void HoldWorldWidth(int32_t width);
// Whether a GL context is current, so SetProjection may set the viewport (set by the display
// once its context exists; headless runs and tests leave it off).
void SetGLAvailable(bool available);
bool GLAvailable();

// Process ticks since start-up; starts at -2147483637 and wraps at the 32-bit limit. The
// menus use it as the phase of their animations.
extern int32_t TickCount;
