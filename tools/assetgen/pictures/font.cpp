#include "pictures/canvas.h"
#include "pictures/pictures.h"

namespace pic {

tga::Image DrawFont()
{
    Canvas c(512, 1024);
    return c.ToImage();
}

} // namespace pic
