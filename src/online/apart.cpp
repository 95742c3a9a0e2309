/*
 * Saves a replay under a name stamped with the local time, then prunes older recordings of the
 * same pattern. Pruning follows only a successful write, so a failed one costs no earlier
 * recording. The stamp format and the name check must change together, since a file the check
 * rejects is neither counted nor deleted.
 */
#include "online/apart.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <vector>

#include "online/tell.h"
#include "platform/startoptions.h"
#include "shell/replay_file.h"

namespace {

namespace fs = std::filesystem;

// "apart-YYYYMMDD-HHMMSS.qbr": the names this recording is written under, which sort by time.
bool ApartName(const std::string& name)
{
    const std::string head = "apart-", tail = ".qbr";
    if (name.size() != head.size() + 15 + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    for (size_t i = 0; i < 15; ++i) {
        const char c = name[head.size() + i];
        // Position 8 is the dash between date and time. The cast matters because isdigit is
        // undefined for negative char values.
        if (i == 8 ? c != '-' : !std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

void KeepTheLast(const fs::path& folder)
{
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (ApartName(it->path().filename().string()) && it->is_regular_file(ec))
            names.push_back(it->path().filename().string());
    if (names.size() <= static_cast<size_t>(MaxApartRecordings))
        return;
    std::sort(names.begin(), names.end());
    // The sorted names put the oldest first: with 12 names and a limit of 10, i takes 0 and 1, and
    // those two files go.
    for (size_t i = 0; i + MaxApartRecordings < names.size(); ++i)
        fs::remove(folder / names[i], ec);
}

} // namespace

std::string WriteApartRecording(const TReplay& replay)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::error_code ec;
    const fs::path folder = SettingsFolder();
    fs::create_directories(folder, ec);
    const std::string path = (folder / (std::string("apart-") + stamp + ".qbr")).string();
    std::string error;
    if (!WriteReplayFile(path, replay, error)) {
        Tell("the recording of the game could not be written: " + error);
        return {};
    }
    KeepTheLast(folder);
    return path;
}
