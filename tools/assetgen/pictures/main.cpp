// assetgen_pictures <output folder> [--icons <folder>] [--preview <folder>]: paints the game's
// nine pictures and the window icon; --icons adds the desktop's icon theme folder.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <string>

#include "common/icon_files.h"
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

// The sizes of the hicolor theme, each painted at its own size so every edge stays sharp.
const int IconSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};
constexpr int WindowIconSize = 64;
constexpr const char* IconName = "com.example.QuonbrelVesk";
constexpr const char* SettingsIconName = "com.example.QuonbrelVesk.Konfig";

void WriteIcons(const std::string& folder)
{
    for (int size : IconSizes) {
        const std::string dim = std::to_string(size);
        const std::filesystem::path dir = std::filesystem::path(folder) / "hicolor" / (dim + "x" + dim) / "apps";
        std::filesystem::create_directories(dir);
        icon::WriteFile((dir / (std::string(IconName) + ".png")).string(), icon::EncodePng(pic::DrawAppIcon(size)));
        icon::WriteFile((dir / (std::string(SettingsIconName) + ".png")).string(),
                        icon::EncodePng(pic::DrawAppIcon(size, true)));
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string icons, preview;
    bool ok = argc >= 2 && argc % 2 == 0;
    for (int i = 2; ok && i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--icons")
            icons = argv[i + 1];
        else if (option == "--preview")
            preview = argv[i + 1];
        else
            ok = false;
    }
    if (!ok) {
        std::fprintf(stderr, "usage: %s <output folder> [--icons <folder>] [--preview <folder>]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    try {
        std::map<std::string, tga::Image> pictures;
        for (const Output& o : Outputs) {
            tga::Image image = o.Paint();
            tga::Write(folder + "/" + o.Name, image, o.Bits, o.Encoding);
            if (!preview.empty())
                pictures.emplace(o.Name, std::move(image));
        }
        icon::WriteFile(folder + "/ikona.bmp", icon::EncodeBmp(pic::DrawAppIcon(WindowIconSize)));
        icon::WriteFile(folder + "/ikona_konfig.bmp", icon::EncodeBmp(pic::DrawAppIcon(WindowIconSize, true)));
        if (!icons.empty())
            WriteIcons(icons);
        if (!preview.empty())
            pic::WritePreviews(pictures, preview);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assetgen_pictures: %s\n", e.what());
        return 1;
    }
    return 0;
}
