// The virtual screen: ScreenWidth x 480 units over the whole client area, origin bottom-left,
// and the 816-unit play area centred in it.
#pragma once

#include <cstdint>

extern int32_t ScreenWidth;   // 480 x client aspect, rounded half to even
extern int32_t ScreenHeight;  // always 480
extern double PlayLeft, PlayRight, VisibleLeft, VisibleRight, PlayHalfWidth;
extern int32_t PlayWidth;     // min(ScreenWidth, 816): the world's width

constexpr double WaterLine = 80.0;

// Recomputes the globals above for a client of w x h pixels (h = 0 counts as 1) and, when a
// GL context is current, sets the viewport to the whole client.
void SetProjection(int w, int h);
// While a game is recorded or replayed the pond keeps the virtual screen's width it started
// with: SetProjection then stretches that width over the client instead of following its
// aspect. 0 lets the width follow the client again.
void HoldScreenWidth(int32_t width);
// Whether a GL context is current, so SetProjection may set the viewport (set by the display
// once its context exists; headless runs and tests leave it off).
void SetGLAvailable(bool available);
bool GLAvailable();

// Process ticks since start-up; starts at -2147483637 and wraps at the 32-bit limit. The
// menus use it as the phase of their animations.
extern int32_t TickCount;
