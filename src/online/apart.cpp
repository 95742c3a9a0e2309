#include "online/apart.h"

#include <ctime>
#include <filesystem>

#include "online/tell.h"
#include "platform/startoptions.h"
#include "shell/replay_file.h"

std::string WriteApartRecording(const TReplay& replay)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::error_code ec;
    std::filesystem::create_directories(SettingsFolder(), ec);
    const std::string path =
        (std::filesystem::path(SettingsFolder()) / (std::string("apart-") + stamp + ".qbr")).string();
    std::string error;
    if (!WriteReplayFile(path, replay, error)) {
        Tell("the recording of the game could not be written: " + error);
        return {};
    }
    return path;
}
