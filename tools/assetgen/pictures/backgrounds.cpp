#include "pictures/canvas.h"
#include "pictures/pictures.h"

namespace pic {

tga::Image DrawBackground(Season season)
{
    Canvas c(1024, 512);
    return c.ToImage();
}

} // namespace pic
