// The two-player network protocol: every message the two sides exchange (and the LAN discovery
// datagrams), and their byte layout.
//
// Layout: every packet starts with the magic bytes 'Q' 'V', the protocol version and the
// message type (one byte each); the body follows, all numbers little-endian, strings as a
// length byte and at most NetMaxText printable ASCII bytes. Each type has one exact length (or
// one exact length for its counts), so a packet is taken whole or not at all.
//
// The header and the Hello and Refuse messages keep their layout in every protocol version, so
// two different versions can still read each other's fingerprint and refusal; any other
// message of another version is refused.
//
// The decoder trusts nothing: it checks the length, then every field's range and sense, and
// refuses the packet on the first fault. It never allocates beyond the packet's own strings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

constexpr uint8_t NetProtocolVersion = 2;
constexpr size_t NetMaxPacket = 256;   // no message is longer; a longer packet is refused
constexpr size_t NetMaxText = 32;      // bytes of a program version or host name
constexpr int NetMaxFrogs = 6;
constexpr int NetMaxKeyTicks = 32;     // ticks of keys one packet may carry
constexpr uint32_t NetMaxTick = 0x7FFFFFFF;
constexpr uint32_t NetHashInterval = 60; // the full-state hash is exchanged every this many ticks
// The pond's width a game may have: the play area is at most 816 units wide, and a recording
// holds no wider world (the recordings' reader takes this same limit), so a game a joiner takes
// is always one it can record and play back.
constexpr uint16_t NetMinWorldWidth = 160, NetMaxWorldWidth = 816;

enum class TNetType : uint8_t {
    Hello = 1,    // both sides, first: the fingerprint
    Refuse = 2,   // why this side will not play; the connection closes after it
    Start = 3,    // host: a new game with its seed and settings
    Keys = 4,     // each tick: the keys of the ticks the other side has not confirmed
    Pause = 5,    // the in-game menu opens at a tick
    Continue = 6, // the game resumes at a tick
    Abort = 7,    // the game ends at a tick; both sides return to the title
    Hash = 8,     // the full-state hash after a tick
    Ping = 9,
    Pong = 10,
    Leave = 11,   // this side is going away
    Probe = 12,   // discovery: is a host waiting here?
    Here = 13,    // discovery: the answer of a host
};

// What must match for two programs to play together. The fields are opaque here: the caller
// fills them (the data hash over data/, the run hash after a fixed short run from a fixed seed).
struct TNetFingerprint {
    std::string ProgramVersion;
    uint32_t RecordingFormat = 0;
    uint64_t DataHash = 0;
    uint64_t RunHash = 0;
    bool operator==(const TNetFingerprint&) const = default;
};

// The first part of two fingerprints that differs, in the order a player would check them.
enum class TNetMismatch : uint8_t { None = 0, ProgramVersion = 1, RecordingFormat = 2, Data = 3, Ticks = 4 };
TNetMismatch CompareFingerprints(const TNetFingerprint& mine, const TNetFingerprint& theirs);

enum class TNetRefuseReason : uint8_t {
    GameFull = 1,        // a game is already running with another player
    ProgramVersion = 2,  // the fingerprints differ in this part
    RecordingFormat = 3,
    Data = 4,
    Ticks = 5,
    Protocol = 6,        // the other side speaks another protocol version
};
TNetRefuseReason RefuseReasonFor(TNetMismatch mismatch); // mismatch != None

struct TNetFrog {
    uint8_t Control = 0; // 0 player 1, 1 player 2, 2..4 computer easy, medium, hard
    uint8_t Color = 0;   // 0..13
    bool operator==(const TNetFrog&) const = default;
};

// The host's settings that make the game. A network game has 2..6 frogs, at least one of them
// steered by player 2 (the joiner).
struct TNetSettings {
    uint8_t FrogCount = 2;
    std::array<TNetFrog, NetMaxFrogs> Frogs{};
    uint8_t StartingLevel = 1; // 1..39
    bool FrogsCollision = true;
    uint16_t WorldWidth = 640; // the pond's width in world units, NetMinWorldWidth..NetMaxWorldWidth
    bool operator==(const TNetSettings&) const = default;
};

struct TNetHello {
    TNetFingerprint Fingerprint;
    bool operator==(const TNetHello&) const = default;
};
struct TNetRefuse {
    TNetRefuseReason Reason = TNetRefuseReason::GameFull;
    bool operator==(const TNetRefuse&) const = default;
};
// Game numbers tell the packets of one game from those of the one before (a late key packet of
// an aborted game must not steer the next).
struct TNetStart {
    uint16_t Game = 0;
    uint64_t Seed = 0;
    TNetSettings Settings;
    bool operator==(const TNetStart&) const = default;
};
// Keys[i] holds the key bits of tick FirstTick + i (Count of them, 0 for a bare confirmation).
// Received: how many of the receiver's own ticks the sender holds, all from tick 0 on.
struct TNetKeys {
    uint16_t Game = 0;
    uint32_t Received = 0;
    uint32_t FirstTick = 0;
    uint8_t Count = 0;
    std::array<uint16_t, NetMaxKeyTicks> Keys{};
    bool operator==(const TNetKeys&) const = default;
};
struct TNetPause {
    uint16_t Game = 0;
    uint32_t Tick = 0;
    bool operator==(const TNetPause&) const = default;
};
struct TNetContinue {
    uint16_t Game = 0;
    uint32_t Tick = 0;
    bool operator==(const TNetContinue&) const = default;
};
struct TNetAbort {
    uint16_t Game = 0;
    uint32_t Tick = 0;
    bool operator==(const TNetAbort&) const = default;
};
// The full-state hash after Tick ticks (a positive multiple of NetHashInterval).
struct TNetHash {
    uint16_t Game = 0;
    uint32_t Tick = 0;
    uint64_t Hash = 0;
    bool operator==(const TNetHash&) const = default;
};
// Time sync: a Pong echoes the Ping's Seq and carries the answering side's current tick; with
// the round trip the asking side works out how many ticks it runs ahead.
struct TNetPing {
    uint32_t Seq = 0;
    uint32_t Tick = 0;
    bool operator==(const TNetPing&) const = default;
};
struct TNetPong {
    uint32_t Seq = 0;
    uint32_t Tick = 0;
    bool operator==(const TNetPong&) const = default;
};
struct TNetLeave {
    bool operator==(const TNetLeave&) const = default;
};
struct TNetProbe {
    uint32_t Nonce = 0;
    bool operator==(const TNetProbe&) const = default;
};
struct TNetHere {
    uint32_t Nonce = 0;   // the probe's
    uint16_t Port = 0;    // the game's port (nonzero)
    bool Waiting = false; // no second player yet
    std::string ProgramVersion;
    std::string Name;     // the host's name, may be empty
    uint32_t Ticket = 0;  // what a connection to the host must carry (sent after the nonce)
    bool operator==(const TNetHere&) const = default;
};

using TNetMessage = std::variant<TNetHello, TNetRefuse, TNetStart, TNetKeys, TNetPause, TNetContinue, TNetAbort,
                                 TNetHash, TNetPing, TNetPong, TNetLeave, TNetProbe, TNetHere>;

TNetType TypeOf(const TNetMessage& message);
// Keys, pings and pongs are sent unreliable and sequenced (a lost one is replaced by the next);
// everything else reliably and in order.
bool IsReliable(TNetType type);

enum class TNetError : uint8_t {
    None,
    TooShort,     // shorter than the header
    TooLong,      // longer than NetMaxPacket
    NotOurs,      // no magic bytes
    OtherVersion, // another protocol version, in a message whose layout may have changed
    UnknownType,
    BadLength,    // not the exact length of its type
    BadValue,     // a field out of range or without sense
};
const char* NetErrorName(TNetError error);

// The bytes of a message. Texts longer than NetMaxText are cut, other bytes than printable
// ASCII become '?'; every other field is written as it stands (the decoder judges it).
std::vector<uint8_t> EncodePacket(const TNetMessage& message);
// Reads a packet; `message` is set only when the result is None. `version` (when given)
// receives the sender's protocol version whenever the header was readable.
TNetError DecodePacket(std::span<const uint8_t> packet, TNetMessage& message, uint8_t* version = nullptr);
