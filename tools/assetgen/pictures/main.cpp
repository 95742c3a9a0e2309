// assetgen_pictures <output folder> [--preview <folder>]: paints the game's nine pictures.
#include <cstdio>
#include <exception>
#include <map>
#include <string>

#include "common/tga.h"
#include "pictures/pictures.h"

namespace {

struct Output {
    const char* Name;
    tga::Image (*Paint)();
    int Bits;
    tga::Encoding Encoding;
};

tga::Image Summer() { return pic::DrawBackground(pic::Season::Summer); }
tga::Image Autumn() { return pic::DrawBackground(pic::Season::Autumn); }
tga::Image Winter() { return pic::DrawBackground(pic::Season::Winter); }
tga::Image Spring() { return pic::DrawBackground(pic::Season::Spring); }

// Every picture needs alpha (sprites, text and sky all show what lies behind), so all are 32-bit;
// the sheets that are mostly empty are run-length encoded, the full pictures stored raw.
const Output Outputs[] = {
    {"font.tga", pic::DrawFont, 32, tga::Encoding::Rle},
    {"ikonki.tga", pic::DrawIcons, 32, tga::Encoding::Rle},
    {"ripple.tga", pic::DrawRipple, 32, tga::Encoding::Rle},
    {"zaba.tga", pic::DrawFrogSheet, 32, tga::Encoding::Raw},
    {"lisc2.tga", pic::DrawPad, 32, tga::Encoding::Rle},
    {"tlo.tga", Summer, 32, tga::Encoding::Raw},
    {"tlo2jesien.tga", Autumn, 32, tga::Encoding::Rle},
    {"tlo2zima.tga", Winter, 32, tga::Encoding::Raw},
    {"tlo2wiosna.tga", Spring, 32, tga::Encoding::Rle},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--preview")) {
        std::fprintf(stderr, "usage: %s <output folder> [--preview <folder>]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    try {
        std::map<std::string, tga::Image> pictures;
        for (const Output& o : Outputs) {
            tga::Image image = o.Paint();
            tga::Write(folder + "/" + o.Name, image, o.Bits, o.Encoding);
            if (argc == 4)
                pictures.emplace(o.Name, std::move(image));
        }
        if (argc == 4)
            pic::WritePreviews(pictures, argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assetgen_pictures: %s\n", e.what());
        return 1;
    }
    return 0;
}
