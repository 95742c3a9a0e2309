// Replay files: a game as its seed, the settings that shaped it and, per world tick, the state
// of the actions that steer the human frogs. The layout is described in docs/replay-format.md.
//
// Writing streams: the header goes out at once, the ticks in blocks, each block sealed by a
// checksum, so a file cut off by a crash still replays up to its last whole block.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "net/protocol.h"

// 2: the full state's hash per group of state in place of a narrower checksum, and the tick's
// arithmetic made the same on every machine (older recordings may not play back the same).
constexpr uint32_t ReplayFormatVersion = 2;
constexpr int ReplayMaxFrogs = 6;
// The state's hash is kept after every this many world ticks.
constexpr int64_t ReplayCheckInterval = 60;
// One hash per group of the pond's state (frogs, flies, pads, particles, ripples, sky, game,
// generator), so that a replay that drifts can name the group.
constexpr int ReplayHashGroups = 8;
using TReplayHashes = std::array<uint32_t, ReplayHashGroups>;

struct TReplayFrog {
    int32_t Control = 0; // as the settings hold it: 0, 1 player 1 or 2; 2, 3, 4 computer easy, medium, hard
    int32_t Color = 0;   // 0..13
};

struct TReplaySettings {
    std::vector<TReplayFrog> Frogs; // 1..6
    int32_t StartingLevel = 1;      // 1..39
    bool FrogsCollision = true;
    int32_t WorldWidth = 640; // the virtual screen's width the pond was laid out in
};

struct TReplay {
    uint32_t FormatVersion = ReplayFormatVersion;
    std::string ProgramVersion;
    uint64_t Seed = 0;
    TReplaySettings Settings;
    // Tick -> the action bits from that tick on (bit a: action a is down); tick 0 is always present.
    std::map<int64_t, uint16_t> Actions;
    // Tick t -> the state's hashes after t world ticks (t a multiple of ReplayCheckInterval).
    std::map<int64_t, TReplayHashes> Checks;
    int64_t Ticks = 0;     // world ticks recorded
    bool Finished = false; // the recording was closed properly (else it was cut off)

    // The action bits in force at `tick`.
    uint16_t ActionsAt(int64_t tick) const;
};

// Unreadable: the file cannot be opened; ReadFailed: opened, but reading it failed; NotAReplay:
// not a recording this reader takes (not a regular file, too large, damaged, ...); Newer,
// Older: a later or an earlier format.
enum class TReplayError { None, Unreadable, ReadFailed, NotAReplay, Newer, Older };

// No recording comes near this size (an hour of play takes well under a megabyte): a larger
// file is refused before it is read.
constexpr uint64_t ReplayMaxFileSize = uint64_t(64) << 20;
// The world's width a recording may hold: the play area's width, at most 816 units, the same
// limit a network game's Start has (so a joiner can always record the game it plays).
constexpr int32_t ReplayMaxWorldWidth = NetMaxWorldWidth;

struct TReplayReadResult {
    TReplayError Error = TReplayError::None;
    std::string Detail; // why, in a few words
};

// Reads a replay from bytes in memory. Never throws and never trusts a length or a count.
TReplayReadResult ParseReplay(const uint8_t* data, size_t size, TReplay& replay);
// Reads the file at `path`: only a regular file of at most ReplayMaxFileSize bytes.
TReplayReadResult ReadReplayFile(const std::string& path, TReplay& replay);
// The message a player sees: "<path> is not a replay of this game (...)", "cannot open <path>:
// <reason>" and the like.
std::string ReplayErrorMessage(const std::string& path, const TReplayReadResult& result);

// Writes a recording as it is played: into "<path>.part", renamed to `path` by Finish.
// It owns its open file: it can be moved, never copied.
class TReplayWriter {
public:
    TReplayWriter() = default;
    TReplayWriter(const TReplayWriter&) = delete;
    TReplayWriter& operator=(const TReplayWriter&) = delete;
    TReplayWriter(TReplayWriter&& other) noexcept;
    TReplayWriter& operator=(TReplayWriter&& other) noexcept;
    ~TReplayWriter();
    // Creates the file, before the game is known. False with the reason when it cannot be made.
    bool Create(const std::string& path, std::string& error);
    // Writes the header into the created file; false when Create has not succeeded.
    bool Start(const TReplay& header);
    // Create and Start in one.
    bool Open(const std::string& path, const TReplay& header, std::string& error);
    // Gives up a file that was created but never started: it is removed.
    void Discard();
    // One world tick with its action bits. After every tick that makes the count a multiple of
    // ReplayCheckInterval the caller adds the hashes of the state after that tick: a reader
    // refuses a block without the hashes of every such tick it covers.
    void Tick(uint16_t actions);
    void Check(const TReplayHashes& hashes);
    // Seals the ticks so far into a block and pushes it to the disk.
    void Flush();
    // Writes the closing block and renames the file; false with the reason when that fails.
    bool Finish(std::string& error);
    // Started: the header is written and ticks may follow.
    bool IsOpen() const { return file_ != nullptr && started_; }
    bool IsCreated() const { return file_ != nullptr; }
    int64_t Ticks() const { return ticks_; }

private:
    void WriteBlock(char type, const std::string& payload);
    void Close();
    std::FILE* file_ = nullptr;
    bool started_ = false;
    std::string path_, temp_;
    int64_t ticks_ = 0, blockStart_ = 0, lastEvent_ = 0;
    uint16_t last_ = 0;
    uint64_t eventCount_ = 0;
    std::string events_;
    std::vector<TReplayHashes> checks_;
};

// Writes a whole recording held in memory (a network game's so far) to `path`; false with
// the reason when it cannot.
bool WriteReplayFile(const std::string& path, const TReplay& replay, std::string& error);

// Plain text of the game's Windows-1250 texts in UTF-8 (the copyright sign as U+00A9).
std::string ReplayTextUtf8(const std::string& text);
