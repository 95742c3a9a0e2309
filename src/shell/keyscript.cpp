/*
 * Turns the text of a key script into a tree of lines, then walks that tree and feeds the game one
 * tick at a time with injected keys. ParseKeyScript nests the blocks with a stack of open lists;
 * RunKeyScript starts the game headless, opens the recording and hands the tree to TRun, whose
 * Play calls itself for each block and reaches the game through Tick. An error, the tick limit or
 * a close request ends all nested loops through Stopped.
 */
#include "shell/keyscript.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/config.h"
#include "flow/game.h"
#include "flow/sky.h"
#include "platform/app.h"
#include "platform/keyboard.h"
#include "shell/replay.h"
#include "shell/shell.h"

namespace {

// A script that has not ended after this many ticks (about 14 hours of play) never will.
constexpr int64_t MaxTicks = 3'000'000;

// Gives 0 when the word names no key. A word of digits alone is read as a scan code and not as a
// name, so "5" means code 5 rather than the key labelled 5.
int KeyCode(const std::string& word)
{
    if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos) {
        // Three digits are enough for 255, and the length test keeps stoi from throwing on a
        // number too large for an int.
        const int code = word.size() <= 3 ? std::stoi(word) : 0;
        return code >= 1 && code <= 255 ? code : 0;
    }
    for (int code = 1; code <= 255; ++code) {
        std::string name = KeyName(code);
        for (char& c : name)
            if (c == ' ')
                c = '_';
        if (name == word)
            return code;
    }
    return 0;
}

// Accepts plain digits only, at most nine of them (999999999), so stoll cannot overflow. On
// failure value is left as it was.
bool Count(const std::string& word, int64_t& value)
{
    if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoll(word);
    return true;
}

struct TRun {
    int64_t Ticks = 0;
    int32_t LevelTold = 0;
    bool Closed = false; // the title's EXIT: the program would end
    std::string Error;

    bool Stopped() const { return Closed || !Error.empty(); }

    void Tick(const std::vector<int>& keys)
    {
        // Keys from the tick before would stay down otherwise: the list is the whole state of the
        // keyboard for this tick.
        Inp.ReleaseAllInjected();
        for (int code : keys)
            Inp.SetInjectedKey(code, true);
        ProcessTick();
        ++Ticks;
        // LevelTold keeps a level from being told at each of its ticks. RunKeyScript also reads it
        // afterwards: above 0 means that a game really ran.
        if (Gra && Gra->Running && Gra->Level != LevelTold && Niebo) {
            LevelTold = Gra->Level;
            static const char* const weather[] = {"fair", "rain", "snow"};
            std::fprintf(stderr, "qbgame: level %d: %s, %s\n", static_cast<int>(Gra->Level),
                         Niebo->Weather <= 2 ? weather[Niebo->Weather] : "?",
                         Gra->Goal == 1 ? "eat all flies" : "eat flies before the night");
        }
        if (Ticks >= MaxTicks)
            Error = "the script has not ended after " + std::to_string(MaxTicks) + " ticks";
    }

    void Play(const std::vector<TKeyScriptLine>& lines)
    {
        for (const TKeyScriptLine& line : lines) {
            if (Stopped())
                return;
            switch (line.Kind) {
            case TKeyScriptLine::TKind::Hold:
                // Stopped is asked before each tick, so a long hold ends as soon as the game is
                // closed or an error is set.
                for (int64_t t = 0; t < line.Count && !Stopped(); ++t)
                    Tick(line.Keys);
                break;
            case TKeyScriptLine::TKind::Repeat:
                for (int64_t r = 0; r < line.Count && !Stopped(); ++r)
                    Play(line.Body);
                break;
            case TKeyScriptLine::TKind::Until:
                // "until 3" goes on through level 3 and ends once level 4 has begun. The level is
                // looked at only between passes, so a pass under way plays its remaining lines
                // too; without a game the block is skipped.
                while (!Stopped() && Gra && Gra->Level <= line.Count) {
                    const int64_t before = Ticks;
                    Play(line.Body);
                    // A pass without a tick cannot change the level, so the loop would run
                    // forever; a body holding only "repeat 0" does this.
                    if (Ticks == before) {
                        Error = "an \"until\" block without ticks";
                        return;
                    }
                }
                break;
            }
        }
    }
};

} // namespace

bool ParseKeyScript(const std::string& text, TKeyScript& script, std::string& error)
{
    script = TKeyScript{};
    // The lists that take new lines, innermost block last. The pointers stay valid because a list
    // grows only while it is the last one here, when no pointer into its own elements is held.
    std::vector<std::vector<TKeyScriptLine>*> open{&script.Lines};
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    bool ticked = false;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, raw)) {
        ++number;
        if (const size_t hash = raw.find('#'); hash != std::string::npos)
            raw.erase(hash);
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        int64_t value = 0;
        if (w[0] == "seed") {
            // Nineteen digits stay below the largest 64-bit value, which has twenty, so stoull
            // cannot overflow.
            if (w.size() != 2 || w[1].empty() || w[1].size() > 19 ||
                w[1].find_first_not_of("0123456789") != std::string::npos)
                return fail("\"seed\" takes one number");
            // Seed is tested for presence, not value, so "seed 0" counts as given and a second
            // seed is refused.
            if (ticked || script.Seed)
                return fail("\"seed\" comes once, before the first tick");
            script.Seed = std::stoull(w[1]);
        } else if (w[0] == "repeat" || w[0] == "until") {
            if (w.size() != 2 || !Count(w[1], value))
                return fail("\"" + w[0] + "\" takes one number");
            TKeyScriptLine line;
            line.Kind = w[0] == "repeat" ? TKeyScriptLine::TKind::Repeat : TKeyScriptLine::TKind::Until;
            line.Count = value;
            open.back()->push_back(std::move(line));
            // The body's address is taken from the line already stored in the list, since the
            // local one has been moved from.
            open.push_back(&open.back()->back().Body);
        } else if (w[0] == "end") {
            if (w.size() != 1 || open.size() == 1)
                return fail("\"end\" without a block");
            open.pop_back();
        } else if (Count(w[0], value)) {
            TKeyScriptLine line;
            line.Count = value;
            for (size_t i = 1; i < w.size(); ++i) {
                const int code = KeyCode(w[i]);
                if (code == 0)
                    return fail("no key \"" + w[i] + "\"");
                line.Keys.push_back(code);
            }
            open.back()->push_back(std::move(line));
            ticked = true;
        } else {
            return fail("\"" + w[0] + "\" is neither a number of ticks nor seed, repeat, until or end");
        }
    }
    if (open.size() != 1) {
        ++number;
        return fail("a block without \"end\"");
    }
    return true;
}

bool LoadKeyScript(const std::string& path, TKeyScript& script, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // Inserting an empty buffer sets the stream's fail state, so an empty file also ends here.
    if (!(file && text << file.rdbuf())) {
        error = "cannot be read";
        return false;
    }
    return ParseKeyScript(text.str(), script, error);
}

int RunKeyScript(const TKeyScript& script, const std::string& recordPath)
{
    Inp.UseInjectedState(true);
    StartUpHeadless(false);
    if (script.Seed)
        SeedEveryGame(script.Seed);
    std::string recordError;
    if (!StartRecordingTo(recordPath, recordError)) {
        std::fprintf(stderr, "qbgame: cannot record: %s\n", recordError.c_str());
        return 1;
    }
    TRun run;
    // The handler holds a reference to the local run, so it has to be taken away before this
    // function returns.
    SetCloseHandler([&run] { run.Closed = true; });
    run.Play(script.Lines);
    SetCloseHandler(nullptr);
    if (script.Seed)
        SeedEveryGame(std::nullopt);
    // The recording is closed first, so that the check below looks at the finished file.
    EndRecording();
    std::error_code ec;
    // A file alone proves nothing, as one may be left at this path from an earlier run; a level
    // must have been told as well.
    const bool recorded = run.LevelTold > 0 && std::filesystem::is_regular_file(recordPath, ec);
    if (!run.Error.empty()) {
        std::fprintf(stderr, "qbgame: keys: %s\n", run.Error.c_str());
        return 1;
    }
    if (!recorded) {
        std::fprintf(stderr, "qbgame: keys: no game was started, so nothing was recorded\n");
        return 1;
    }
    return 0;
}
