// Replay figures, each printed with its goal beside it (not checked):
// - `qbgame --replay FILE --verify` of a recorded level with six hard computer frogs, in
//   multiples of real time (the whole program: start, the level, its result table, the end);
// - the size of a recording per minute of play: the computer level, and a level in which two
//   players keep changing their keys.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config.h"
#include "flow/game.h"
#include "platform/keyboard.h"
#include "shell/replay.h"
#include "shell/shell.h"
#include "build_paths.h"

namespace fs = std::filesystem;

namespace {

// Records one level (up to its result table) into `path`; the players' keys, if any, follow
// `keys`. Returns the world ticks recorded.
template <class Keys>
int64_t RecordLevel(const fs::path& path, const std::vector<int>& controls, Keys keys)
{
    delete Config;
    Config = new TConfig("Quonbrel.cfg", "");
    Inp.UseInjectedState(true);
    StartUpHeadless(false);
    Config->SetInteger("Game", "NumberOfFrogs", static_cast<int>(controls.size()));
    for (size_t i = 0; i < controls.size(); ++i)
        Config->SetInteger("Game", "Frog" + std::to_string(i + 1) + "_control", controls[i]);
    Config->SetInteger("Game", "StartingLevel", 1); // ends at nightfall
    bool finished = false;
    SetTableOutput([&](const std::string& line) { finished |= line.find("FINISHED") != std::string::npos; });
    std::string recordError;
    if (!StartRecordingTo(path.string(), recordError)) {
        std::fprintf(stderr, "cannot record: %s\n", recordError.c_str());
        std::exit(1);
    }
    Gra = new TGra();
    Gra->NewGame(static_cast<int>(controls.size()));
    int64_t t = 0;
    while (!finished) {
        keys(t++);
        ProcessTick();
    }
    delete Gra;
    Gra = nullptr;
    ProcessTick(); // the recording closes with its game
    SetTableOutput(nullptr);
    Inp.ReleaseAllInjected();
    return t;
}

double RunVerify(const std::string& program, const fs::path& file)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout))
            _exit(127);
        execl(program.c_str(), program.c_str(), "--replay", file.c_str(), "--verify", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "qbgame --verify failed (status %d)\n", status);
        return -1;
    }
    return seconds;
}

} // namespace

int main()
{
    const fs::path folder = fs::temp_directory_path() / ("qb_bench_replay_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string program = (fs::path(QB_DATA_DIR).parent_path() / "qbgame").string();

    const fs::path computers = folder / "computers.qbr";
    const int64_t ticks = RecordLevel(computers, {4, 4, 4, 4, 4, 4}, [](int64_t) {});
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const double s = RunVerify(program, computers);
        if (s < 0)
            return 1;
        best = std::min(best, s);
    }
    const double played = static_cast<double>(ticks) / 60.0;
    std::printf("  --replay --verify, one level of six hard computer frogs (%.0f s of play): %.3f s = %.0f x real "
                "time (goal >= 500)\n",
                played, best, played / best);
    std::printf("  recording size, that level:                   %6.0f bytes per minute of play (goal: small)\n",
                static_cast<double>(fs::file_size(computers)) / (played / 60.0));

    // Two players who never rest: a change of some key every few ticks.
    const fs::path busy = folder / "players.qbr";
    const int64_t busyTicks = RecordLevel(busy, {0, 1, 4, 4}, [](int64_t t) {
        const int64_t p = t % 97;
        Inp.SetInjectedKey(205, p < 20);            // player 1 right
        Inp.SetInjectedKey(203, p >= 50 && p < 60); // player 1 left
        Inp.SetInjectedKey(200, (t % 31) < 12);     // player 1 jump
        Inp.SetInjectedKey(157, (t % 45) < 3);      // player 1 tongue
        Inp.SetInjectedKey(32, (t % 53) < 15);      // player 2 right
        Inp.SetInjectedKey(17, (t % 37) < 10);      // player 2 jump
        Inp.SetInjectedKey(29, (t % 41) < 4);       // player 2 tongue
    });
    std::printf("  recording size, two busy players:            %6.0f bytes per minute of play (goal: small)\n",
                static_cast<double>(fs::file_size(busy)) / (static_cast<double>(busyTicks) / 3600.0));
    fs::remove_all(folder);
    return 0;
}
