#include "graphics/screen.h"

#include <GL/gl.h>

#include <cmath>

int32_t ScreenWidth = 640;
int32_t ScreenHeight = 480;
double PlayLeft = -88, PlayRight = 728, VisibleLeft = 0, VisibleRight = 640, PlayHalfWidth = 408;
int32_t PlayWidth = 640;
int32_t TickCount = static_cast<int32_t>(0x8000000B);

namespace {
bool glAvailable = false;
int32_t heldWidth = 0;
} // namespace

void HoldScreenWidth(int32_t width) { heldWidth = width > 0 ? width : 0; }

void SetGLAvailable(bool available) { glAvailable = available; }
bool GLAvailable() { return glAvailable; }

void SetProjection(int w, int h)
{
    if (h == 0)
        h = 1;
    ScreenHeight = 480;
    // nearbyint in the default rounding mode sends exact halves to the even neighbour.
    ScreenWidth = heldWidth > 0 ? heldWidth : static_cast<int32_t>(std::nearbyint(480.0 * w / h));
    PlayHalfWidth = 0.85 * 480;
    PlayLeft = ScreenWidth / 2.0 - PlayHalfWidth;
    PlayRight = ScreenWidth / 2.0 + PlayHalfWidth;
    PlayWidth = ScreenWidth < 816 ? ScreenWidth : 816;
    VisibleRight = ScreenWidth > PlayRight ? PlayRight : ScreenWidth;
    VisibleLeft = PlayLeft > 0 ? PlayLeft : 0;
    if (glAvailable)
        glViewport(0, 0, w, h);
}
