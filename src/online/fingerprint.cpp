/*
 * Builds a fingerprint from the program version, the recording format, a hash of the data folder
 * and a hash of the world after a fixed scripted game. That game runs on the program's real
 * globals, which are swapped for its own and put back when its scope ends. Nothing else may
 * therefore use the game state while a fingerprint is being made.
 */
#include "online/fingerprint.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "config/config.h"
#include "flow/game.h"
#include "flow/sky.h"
#include "flow/state_hash.h"
#include "flow/tick.h"
#include "platform/cmdline.h"
#include "shell/replay_file.h"
#include "shell/session.h"
#include "world/helpers.h"

namespace {

// Nothing of the fingerprint's game reaches the outside: no sound, no recording, no settings.
class TQuiet final : public TTickEffects {
    void Sound(int, bool, int, double, double, double) override {}
    void StopSound(int) override {}
    void LevelStarted(int) override {}
    void ResultTable(const std::vector<TTxtLinia>&) override {}
};

// The pond lent to the fingerprint's game, in one place: for as long as this lives the game
// reads its own settings store, no hooks, its own game and quiet effects at a width of its
// own; the player's are put back when it goes, whatever happened between.
class TLentPond {
public:
    // The initialisers save the player's globals before the body overwrites them. Settings and
    // effects are held by pointer, so both must outlive this object.
    TLentPond(TConfig& settings, TTickEffects& effects, int32_t width)
        : config_(Config), hooks_(GameHooks), game_(Gra), effects_(&TickEffects())
    {
        Config = &settings;
        GameHooks = TGameHooks{};
        SetTickEffects(&effects);
        HoldWidth(width);
        // As every game starts: nothing of the title's ambience carries over.
        if (Niebo)
            Niebo->AmbienceCooldown = 0;
        Gra = new TGra();
    }
    ~TLentPond()
    {
        // The lent game is deleted while its own settings, hooks and effects are still in place;
        // only then do the player's return.
        delete Gra;
        Gra = game_;
        ClearWorld();
        HoldWidth(0);
        SetTickEffects(effects_);
        GameHooks = hooks_;
        Config = config_;
    }
    TLentPond(const TLentPond&) = delete;
    TLentPond& operator=(const TLentPond&) = delete;

private:
    TConfig* const config_;
    const TGameHooks hooks_;
    TGra* const game_;
    TTickEffects* const effects_;
};

} // namespace

void StoreNetSettings(TConfig& store, const TNetSettings& settings)
{
    store.SetInteger("Game", "NumberOfFrogs", settings.FrogCount);
    // Keys count from one, so Frogs[0] goes to "Frog1_control". Keys beyond FrogCount are left as
    // they were in the store.
    for (int i = 0; i < settings.FrogCount; ++i) {
        store.SetInteger("Game", "Frog" + std::to_string(i + 1) + "_control", settings.Frogs[i].Control);
        store.SetInteger("Game", "Frog" + std::to_string(i + 1) + "_color", settings.Frogs[i].Color);
    }
    store.SetInteger("Game", "StartingLevel", settings.StartingLevel);
    store.SetBoolean("Game", "FrogsCollision", settings.FrogsCollision);
}

uint64_t DataFolderHash(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            files.push_back(it->path());
    // A listing that fails gives 0 instead of a hash of half the files.
    if (ec)
        return 0;
    // Directory iteration has no defined order, so without sorting the same files could hash
    // differently.
    std::sort(files.begin(), files.end());
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            h ^= static_cast<uint8_t>(data[i]);
            h *= 0x100000001b3ull;
        }
    };
    std::vector<char> buffer(1 << 16);
    for (const fs::path& p : files) {
        const std::string name = p.lexically_relative(folder).generic_string();
        // The name is relative, so the folder's own location does not count. The extra byte is the
        // closing zero, which separates the name from the contents that follow.
        mix(name.c_str(), name.size() + 1);
        std::ifstream in(p, std::ios::binary);
        while (in) {
            // The last read comes up short and fails the stream, yet gcount still tells what
            // arrived: a 70000-byte file is mixed as 65536 and then 4464 bytes.
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            mix(buffer.data(), static_cast<size_t>(in.gcount()));
        }
    }
    return h;
}

uint64_t TickFingerprintHash()
{
    TConfig own("Quonbrel.cfg", "");
    TNetSettings fixed;
    fixed.FrogCount = 6;
    const uint8_t controls[6] = {0, 1, 4, 4, 3, 2};
    for (int i = 0; i < 6; ++i)
        fixed.Frogs[i] = {controls[i], static_cast<uint8_t>(i)};
    fixed.StartingLevel = 3;
    fixed.FrogsCollision = true;
    StoreNetSettings(own, fixed);
    TQuiet quiet;
    TStateHash h;
    {
        const TLentPond pond(own, quiet, 640);
        // Seeded before NewGame, so that random draws while the game is set up repeat as well as
        // those in the ticks.
        SeedRandom(0x5142564E45544650ull);
        Gra->NewGame(6);
        for (int t = 0; t < 600; ++t) {
            // Both players hop, turn and shoot on rhythms of their own.
            const uint16_t one = (t % 90 < 10 ? 1 : 0) | (t % 70 < 20 ? 8 : 0) | (t % 45 == 0 ? 16 : 0);
            const uint16_t two = (t % 110 < 8 ? 1 : 0) | (t % 80 < 30 ? 4 : 0) | (t % 55 == 3 ? 16 : 0);
            // The first player's bits stay below 32, so the second's fit above them. At tick 0
            // they are 25 and 5, giving 25 | 160 = 185.
            StepWorld(static_cast<uint16_t>(one | (two << 5)));
        }
        // Taken inside the block, because the pond's destructor clears the world.
        h = HashWorldState();
    }
    uint64_t out = 0xcbf29ce484222325ull;
    // Multiplying after each group makes the order of the groups count, not just their values.
    for (uint32_t g : h.Groups)
        out = (out ^ g) * 0x100000001b3ull;
    return out;
}

TNetFingerprint MakeFingerprint()
{
    TNetFingerprint f;
    f.ProgramVersion = ProgramVersion();
    f.RecordingFormat = ReplayFormatVersion;
    f.DataHash = DataFolderHash("data");
    f.RunHash = TickFingerprintHash();
    return f;
}
