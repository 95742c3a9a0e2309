// Fuzzes the TGA reader over bytes in memory: any input either fails with a message or yields
// a picture of exactly width x height pixels.
#include <cstdint>
#include <cstdlib>

#include "graphics/textures.h"
#include "platform/msgbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        SetMessageHandler([](const std::string&, const std::string&, TMsgButtons, TMsgIcon) { return TMsgResult::Ok; });
        return true;
    }();
    (void)quiet;
    TTextureImage image;
    if (LoadTGAFromMemory(image, data, size)) {
        const size_t expected = static_cast<size_t>(image.Width) * image.Height * (image.BitsPerPixel / 8);
        if (image.Pixels.size() != expected || image.Width <= 0 || image.Height <= 0 ||
            (image.BitsPerPixel != 24 && image.BitsPerPixel != 32))
            std::abort();
    } else if (!image.Pixels.empty()) {
        std::abort();
    }
    return 0;
}
