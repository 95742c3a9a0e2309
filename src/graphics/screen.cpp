#include "graphics/screen.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

int32_t ScreenWidth = 640;
int32_t ScreenHeight = 480;
double PlayLeft = -88, PlayRight = 728, VisibleLeft = 0, VisibleRight = 640, PlayHalfWidth = 408;
int32_t PlayWidth = 640;
double WorldLeft = 0;
int32_t TickCount = static_cast<int32_t>(0x8000000B);

namespace {
bool glAvailable = false;
int32_t heldWidth = 0;
} // namespace

void HoldWorldWidth(int32_t width) { heldWidth = width > 0 ? width : 0; }

void SetGLAvailable(bool available) { glAvailable = available; }
bool GLAvailable() { return glAvailable; }

void SetProjection(int w, int h)
{
    if (h == 0)
        h = 1;
    ScreenHeight = 480;
    // nearbyint in the default rounding mode sends exact halves to the even neighbour.
    ScreenWidth = static_cast<int32_t>(std::nearbyint(480.0 * w / h));
    PlayHalfWidth = 0.85 * 480;
    PlayLeft = ScreenWidth / 2.0 - PlayHalfWidth;
    PlayRight = ScreenWidth / 2.0 + PlayHalfWidth;
    PlayWidth = heldWidth > 0 ? heldWidth : ScreenWidth < 816 ? ScreenWidth : 816;
    WorldLeft = (ScreenWidth - PlayWidth) / 2.0;
    // What is shown of the play area and of the world: where both lie on the screen.
    VisibleRight = std::min({PlayRight, WorldLeft + PlayWidth, static_cast<double>(ScreenWidth)});
    VisibleLeft = std::max({PlayLeft, WorldLeft, 0.0});
    if (glAvailable)
        glViewport(0, 0, w, h);
}
