/*
 * Reads and writes recordings of games. A file is a magic text and a format version, then blocks
 * of type, length, payload and checksum: one header, any number of tick blocks and, when the
 * recording was finished, an end block. ReadReplayFile loads the bytes and ParseReplay checks each
 * block before ReadHeader or ReadTicks fills the TReplay from it. TReplayWriter goes the other
 * way: Create, Start, then Tick and Check as the game runs, Flush to write out a block, and
 * Finish. It writes to a ".part" file that takes the real name only in Finish.
 */
#include "shell/replay_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "config/filesys.h"

namespace {

// Eight characters without a closing zero, so sizeof gives exactly the bytes that stand in the
// file.
constexpr char Magic[8] = {'Q', 'B', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr char HeaderBlock = 'H', TickBlock = 'K', EndBlock = 'E';
// Far more than any game lasts (about 580 years of ticks); keeps every sum in range.
constexpr uint64_t MaxTicks = uint64_t(1) << 40;
// The ten bits an action mask may use. The writer clears all others and the reader refuses a mask
// that has them, so a new action bit must be added here as well.
constexpr uint16_t ActionBits = 0x3FF;

// The common reflected CRC-32, a byte at a time through a table; the text "123456789" gives
// 0xCBF43926. Because the value is inverted on entry and on return, a result can be passed back as
// `crc` to continue over more bytes.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Lowest byte first on every machine: 0x01020304 is stored as 04 03 02 01. PutU64 does the same
// with eight bytes.
void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutU64(std::string& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Seven bits per byte, lowest first, with the top bit set while more follow. 300 becomes AC 02:
// its low seven bits are 2C, plus 80, and the rest is 2. Zero still takes one byte.
void PutVar(std::string& out, uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

// A cursor over bytes that fails (and stays failed) instead of reading past the end.
class TCursor {
public:
    TCursor(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool Ok() const { return ok_; }
    size_t Left() const { return static_cast<size_t>(end_ - p_); }
    bool AtEnd() const { return p_ == end_; }
    const uint8_t* Here() const { return p_; }
    void Skip(size_t n)
    {
        // A failed skip does not move the cursor, so Here and Left never go beyond the data.
        if (!ok_ || Left() < n) {
            ok_ = false;
            return;
        }
        p_ += n;
    }
    uint8_t U8()
    {
        // After a failure each read gives 0, so a caller may read several fields in a row and ask
        // Ok once, before it uses any of them.
        if (!ok_ || p_ == end_) {
            ok_ = false;
            return 0;
        }
        return *p_++;
    }
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(U8()) << (8 * i);
        return v;
    }
    uint64_t U64()
    {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<uint64_t>(U8()) << (8 * i);
        return v;
    }
    // At most 10 bytes; a longer or overlong number is damage.
    uint64_t Var()
    {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = U8();
            // The tenth byte has room only for bit 63, so it must be 0 or 1. A larger value,
            // including one with the "more follows" bit, would not fit in 64 bits.
            if (shift == 63 && b > 1)
                break;
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            // At the end of the data U8 gives 0, which has no "more follows" bit, so the loop
            // stops here and the failure shows in ok_.
            if (!(b & 0x80))
                return ok_ ? v : 0;
        }
        ok_ = false;
        return 0;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
    bool ok_ = true;
};

TReplayReadResult Bad(TReplayError error, const std::string& detail) { return {error, detail}; }
TReplayReadResult Damaged() { return Bad(TReplayError::NotAReplay, "it is damaged"); }

// The cursor is a copy limited to the block's payload. On false, `r` may be partly filled;
// ParseReplay then reports damage.
bool ReadHeader(TCursor c, TReplay& r)
{
    const uint64_t versionLength = c.Var();
    // The length is held against the bytes left before the text is copied, since assign itself
    // checks nothing.
    if (!c.Ok() || versionLength > 64 || versionLength > c.Left())
        return false;
    r.ProgramVersion.assign(reinterpret_cast<const char*>(c.Here()), static_cast<size_t>(versionLength));
    c.Skip(static_cast<size_t>(versionLength));
    r.Seed = c.U64();
    const uint64_t width = c.Var();
    const uint64_t level = c.Var();
    const uint8_t collision = c.U8();
    const uint64_t frogs = c.Var();
    // The ranges are tested on the 64-bit values, before the casts below could cut a large number
    // down to one that looks valid.
    if (!c.Ok() || width < 1 || width > static_cast<uint64_t>(ReplayMaxWorldWidth) || level < 1 || level > 39 || collision > 1 || frogs < 1 ||
        frogs > static_cast<uint64_t>(ReplayMaxFrogs))
        return false;
    r.Settings.WorldWidth = static_cast<int32_t>(width);
    r.Settings.StartingLevel = static_cast<int32_t>(level);
    r.Settings.FrogsCollision = collision == 1;
    r.Settings.Frogs.clear();
    for (uint64_t i = 0; i < frogs; ++i) {
        // The control value as the settings held it, zigzag-coded (a hand-edited file may hold
        // any number; the game reads it as it stands).
        const uint64_t control = c.Var();
        const uint64_t color = c.Var();
        if (!c.Ok() || control > 0xFFFFFFFFu || color > 13)
            return false;
        const auto zig = static_cast<uint32_t>(control);
        // Undoes the coding done in Start: 0, 1, 2, 3 stand for 0, -1, 1, -2. For 3, the shift
        // gives 1, and flipping all its bits because the lowest bit was set gives -2.
        const auto value = static_cast<int32_t>((zig >> 1) ^ (0u - (zig & 1)));
        r.Settings.Frogs.push_back({value, static_cast<int32_t>(color)});
    }
    // Bytes left over in the payload count as damage too.
    return c.Ok() && c.AtEnd();
}

// Adds one block's ticks to the end of `r`. `lastEvent` and `anyEvent` live in ParseReplay because
// the distances between events run on from one block to the next.
bool ReadTicks(TCursor c, TReplay& r, int64_t& lastEvent, bool& anyEvent)
{
    const uint64_t ticks = c.Var();
    const uint64_t events = c.Var();
    // `ticks` is limited first, so the sum after it cannot wrap. A tick has at most one event and
    // an event takes at least two bytes, so a false count is refused before the loop starts.
    if (!c.Ok() || ticks > MaxTicks || static_cast<uint64_t>(r.Ticks) + ticks > MaxTicks || events > ticks ||
        events > c.Left())
        return false;
    const int64_t start = r.Ticks, end = r.Ticks + static_cast<int64_t>(ticks);
    for (uint64_t i = 0; i < events; ++i) {
        const uint64_t delta = c.Var();
        const uint64_t mask = c.Var();
        // Each event lies in this block, after the one before (the very first may be at 0).
        if (!c.Ok() || mask > ActionBits || delta > MaxTicks)
            return false;
        // The distance counts from the event before: distances 5 and 3 at the start of a recording
        // mean changes at ticks 5 and 8.
        const int64_t tick = lastEvent + static_cast<int64_t>(delta);
        if (tick < start || tick >= end || (anyEvent && delta == 0))
            return false;
        r.Actions[tick] = static_cast<uint16_t>(mask);
        lastEvent = tick;
        anyEvent = true;
    }
    // One mark of hashes for every multiple of the interval the block reaches, no more, no
    // fewer: a block's ticks cost bytes, so a small file cannot claim a long game.
    const uint64_t checks = c.Var();
    // Counts the multiples after `start` up to and including `end`. Were the interval 100, a block
    // from 150 to 420 would reach 200, 300 and 400: 4 - 1 = 3.
    const uint64_t marks = static_cast<uint64_t>(end / ReplayCheckInterval - start / ReplayCheckInterval);
    // Dividing the bytes left avoids a product that could overflow, and makes sure all the hashes
    // are there before any entry is added.
    if (!c.Ok() || checks != marks || checks > c.Left() / (4 * ReplayHashGroups))
        return false;
    // A mark's key is the number of ticks played before the hashes were taken, so `end` itself
    // belongs to this block and `start` to the one before.
    for (int64_t at = (start / ReplayCheckInterval + 1) * ReplayCheckInterval; at <= end; at += ReplayCheckInterval) {
        TReplayHashes& hashes = r.Checks[at];
        for (uint32_t& h : hashes)
            h = c.U32();
    }
    r.Ticks = end;
    return c.Ok() && c.AtEnd();
}

} // namespace

uint16_t TReplay::ActionsAt(int64_t tick) const
{
    // Actions holds only the changes, so the one in force is the last at or before `tick`. With
    // changes at 0, 5 and 9, tick 7 finds 9 and steps back to 5.
    auto it = Actions.upper_bound(tick);
    if (it == Actions.begin())
        return 0;
    return (--it)->second;
}

TReplayReadResult ParseReplay(const uint8_t* data, size_t size, TReplay& replay)
{
    replay = TReplay{};
    // No action is held until the first change; an event at tick 0 replaces this entry.
    replay.Actions[0] = 0;
    TCursor c(data, size);
    // The size is tested first, so memcmp never reads beyond a short file. A short file that
    // agrees with the magic as far as it goes is reported as cut off; an empty one is not.
    if (size < sizeof Magic + 4 || std::memcmp(data, Magic, sizeof Magic) != 0)
        return Bad(TReplayError::NotAReplay, size < sizeof Magic + 4 && size > 0 &&
                                                     std::memcmp(data, Magic, std::min(size, sizeof Magic)) == 0
                                                 ? "it ends early"
                                                 : "it does not start as one");
    c.Skip(sizeof Magic);
    replay.FormatVersion = c.U32();
    // The version is settled before any block is read, so a recording in another format gets its
    // own message instead of being called damaged.
    if (replay.FormatVersion > ReplayFormatVersion)
        return Bad(TReplayError::Newer, "");
    if (replay.FormatVersion == 0)
        return Damaged();
    if (replay.FormatVersion < ReplayFormatVersion)
        return Bad(TReplayError::Older, "");

    bool header = false;
    int64_t lastEvent = 0;
    bool anyEvent = false;
    while (!c.AtEnd()) {
        const uint8_t* blockStart = c.Here();
        const char type = static_cast<char>(c.U8());
        const uint32_t length = c.U32();
        // The order matters: only once `length` is known to fit can the subtraction not wrap. The
        // 4 is the checksum after the payload.
        if (!c.Ok() || length > c.Left() || c.Left() - length < 4)
            return Bad(TReplayError::NotAReplay, "it ends early");
        const uint8_t* payload = c.Here();
        c.Skip(length);
        const uint32_t crc = c.U32();
        // The checksum covers the type (1 byte) and the length (4) as well as the payload, hence
        // the 5.
        if (crc != Crc32(blockStart, 5 + static_cast<size_t>(length)))
            return Damaged();
        TCursor block(payload, length);
        if (!header) {
            // The first block must be the header. A second one matches no branch below and is
            // damage.
            if (type != HeaderBlock || !ReadHeader(block, replay))
                return Damaged();
            header = true;
        } else if (type == TickBlock) {
            if (!ReadTicks(block, replay, lastEvent, anyEvent))
                return Damaged();
        } else if (type == EndBlock) {
            const uint64_t total = block.Var();
            // The end block must repeat the sum of all tick blocks and be the last thing in the
            // file.
            if (!block.Ok() || !block.AtEnd() || total != static_cast<uint64_t>(replay.Ticks) || !c.AtEnd())
                return Damaged();
            replay.Finished = true;
        } else {
            return Damaged();
        }
    }
    // Reached when nothing follows the version. A recording that stops after a whole block without
    // an end block is accepted, with Finished not set.
    if (!header)
        return Bad(TReplayError::NotAReplay, "it ends early");
    return {};
}

TReplayReadResult ReadReplayFile(const std::string& path, TReplay& replay)
{
    // Without blocking: a pipe with no writer must not hold the program before it is refused.
    const int fd = ::open(path.c_str(), O_RDONLY | O_BINARY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Bad(TReplayError::Unreadable, std::strerror(errno));
    // Closes the file on every way out of the function, including the early returns.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return Bad(TReplayError::ReadFailed, std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        return Bad(TReplayError::NotAReplay, "it is a folder");
    // Devices, pipes and sockets are refused before a read, as their size says nothing about what
    // they would deliver.
    if (!S_ISREG(st.st_mode))
        return Bad(TReplayError::NotAReplay, "it is not a regular file");
    if (static_cast<uint64_t>(st.st_size) > ReplayMaxFileSize)
        return Bad(TReplayError::NotAReplay, "it is larger than any recording");
    // Read to the end, never past the limit, however the file changes meanwhile.
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    size_t have = 0;
    for (;;) {
        // The buffer starts at the size fstat gave, so a full one does not yet prove the end. It
        // grows and read is asked again until it returns 0.
        if (have == bytes.size()) {
            if (bytes.size() > ReplayMaxFileSize)
                return Bad(TReplayError::NotAReplay, "it is larger than any recording");
            bytes.resize(bytes.size() + 4096);
        }
        const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Bad(TReplayError::ReadFailed, std::strerror(errno));
        if (n == 0)
            break;
        have += static_cast<size_t>(n);
    }
    // Cuts off the unused tail, which ParseReplay would otherwise take for the start of another
    // block.
    bytes.resize(have);
    return ParseReplay(bytes.data(), bytes.size(), replay);
}

std::string ReplayErrorMessage(const std::string& path, const TReplayReadResult& result)
{
    switch (result.Error) {
    case TReplayError::None:
        return "";
    case TReplayError::Newer:
        return path + " was recorded by a newer version of the game";
    case TReplayError::Older:
        return path + " was recorded by an older version of the game";
    case TReplayError::Unreadable:
        return "cannot open " + path + ": " + result.Detail;
    case TReplayError::ReadFailed:
        return "cannot read " + path + ": " + result.Detail;
    case TReplayError::NotAReplay:
        break;
    }
    return path + " is not a replay of this game (" + result.Detail + ")";
}

// Works through the assignment, so it needs file_ to be null in a new object: Close looks at it
// first.
TReplayWriter::TReplayWriter(TReplayWriter&& other) noexcept { *this = std::move(other); }

TReplayWriter& TReplayWriter::operator=(TReplayWriter&& other) noexcept
{
    // Moving a writer onto itself would otherwise close its own recording.
    if (this == &other)
        return *this;
    Close();
    // The source is left without a file, so its destructor neither writes to nor closes the one
    // taken over here.
    file_ = std::exchange(other.file_, nullptr);
    started_ = std::exchange(other.started_, false);
    path_ = std::move(other.path_);
    temp_ = std::move(other.temp_);
    ticks_ = other.ticks_;
    blockStart_ = other.blockStart_;
    lastEvent_ = other.lastEvent_;
    last_ = other.last_;
    eventCount_ = other.eventCount_;
    events_ = std::move(other.events_);
    checks_ = std::move(other.checks_);
    return *this;
}

TReplayWriter::~TReplayWriter() { Close(); }

void TReplayWriter::Close()
{
    if (!file_)
        return;
    // A writer dropped without Finish leaves its part file, as a crash would; one that never
    // started holds nothing worth keeping.
    if (!started_) {
        Discard();
        return;
    }
    // The ticks still held in memory are saved, but no end block is written and the file keeps its
    // ".part" name.
    Flush();
    std::fclose(file_);
    file_ = nullptr;
}

// Only the ".part" file is created, so an older recording under `path` stays untouched until
// Finish. Start may follow later, and Discard takes the file away if it never does.
bool TReplayWriter::Create(const std::string& path, std::string& error)
{
    Close();
    path_ = path;
    temp_ = path + ".part";
    started_ = false;
    file_ = std::fopen(temp_.c_str(), "wb");
    if (!file_) {
        error = temp_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void TReplayWriter::Discard()
{
    if (!file_ || started_)
        return;
    std::fclose(file_);
    file_ = nullptr;
    std::remove(temp_.c_str());
}

bool TReplayWriter::Open(const std::string& path, const TReplay& header, std::string& error)
{
    return Create(path, error) && Start(header);
}

bool TReplayWriter::Start(const TReplay& header)
{
    // The header is written once per file, and only after Create has opened one.
    if (!file_ || started_)
        return false;
    started_ = true;
    std::string head(Magic, sizeof Magic);
    PutU32(head, ReplayFormatVersion);
    std::fwrite(head.data(), 1, head.size(), file_);
    std::string h;
    PutVar(h, header.ProgramVersion.size());
    h += header.ProgramVersion;
    PutU64(h, header.Seed);
    PutVar(h, static_cast<uint64_t>(header.Settings.WorldWidth));
    PutVar(h, static_cast<uint64_t>(header.Settings.StartingLevel));
    h.push_back(header.Settings.FrogsCollision ? 1 : 0);
    PutVar(h, header.Settings.Frogs.size());
    for (const TReplayFrog& f : header.Settings.Frogs) {
        const auto v = static_cast<uint32_t>(f.Control);
        // Small values of either sign stay short: -1 becomes 1 and 1 becomes 2. The sum is done in
        // 32 bits, which keeps it within the limit ReadHeader sets.
        PutVar(h, (v << 1) ^ (0u - (v >> 31)));
        PutVar(h, static_cast<uint64_t>(f.Color));
    }
    WriteBlock(HeaderBlock, h);
    std::fflush(file_);
    return true;
}

// Call once for each world tick, in order. Only a change of actions costs bytes: after a change at
// tick 5, one at tick 9 is stored as distance 4 with the new mask.
void TReplayWriter::Tick(uint16_t actions)
{
    actions &= ActionBits;
    if (actions != last_) {
        PutVar(events_, static_cast<uint64_t>(ticks_ - lastEvent_));
        PutVar(events_, actions);
        lastEvent_ = ticks_;
        last_ = actions;
        ++eventCount_;
    }
    ++ticks_;
}

// Call right after the Tick that brings the count to a multiple of ReplayCheckInterval, before any
// Flush. Otherwise the hashes land in another block than their tick and ReadTicks refuses the
// file.
void TReplayWriter::Check(const TReplayHashes& hashes) { checks_.push_back(hashes); }

void TReplayWriter::Flush()
{
    if (!IsOpen() || (ticks_ == blockStart_ && checks_.empty()))
        return;
    std::string k;
    // The order of the fields must stay the one ReadTicks reads: ticks, number of events, events,
    // number of marks, hashes.
    PutVar(k, static_cast<uint64_t>(ticks_ - blockStart_));
    PutVar(k, eventCount_);
    k += events_;
    PutVar(k, checks_.size());
    for (const TReplayHashes& hashes : checks_)
        for (uint32_t v : hashes)
            PutU32(k, v);
    WriteBlock(TickBlock, k);
    std::fflush(file_);
    // Only what belongs to this block is cleared. lastEvent_ and last_ stay, since the next
    // block's first distance counts from them.
    events_.clear();
    checks_.clear();
    eventCount_ = 0;
    blockStart_ = ticks_;
}

bool TReplayWriter::Finish(std::string& error)
{
    if (!IsOpen())
        return false;
    // The waiting ticks must go out first, or the total in the end block would not match the
    // blocks before it.
    Flush();
    std::string e;
    PutVar(e, static_cast<uint64_t>(ticks_));
    WriteBlock(EndBlock, e);
    // The stream remembers any earlier failed write, so the writes need no check of their own. It
    // must be asked before fclose, which can itself fail on the last buffered bytes.
    const bool written = std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    // Cleared before any return, so the destructor does not close the stream again. After a failed
    // write the old file at path_ is left as it was.
    file_ = nullptr;
    started_ = false;
    if (!written || !closed) {
        error = temp_ + ": the recording could not be written";
        return false;
    }
    if (!MoveOver(temp_, path_)) {
        error = path_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void TReplayWriter::WriteBlock(char type, const std::string& payload)
{
    std::string b;
    b.push_back(type);
    PutU32(b, static_cast<uint32_t>(payload.size()));
    b += payload;
    // The checksum is computed before its own bytes are appended. An end block for 3 ticks is 10
    // bytes: type, 01 00 00 00, 03 and four of checksum.
    PutU32(b, Crc32(reinterpret_cast<const uint8_t*>(b.data()), b.size()));
    std::fwrite(b.data(), 1, b.size(), file_);
}

std::string ReplayTextUtf8(const std::string& text)
{
    // The bytes Windows-1250 shares with Latin-1 keep their code point; the game's texts use
    // no others, which would show as the replacement character.
    static constexpr const char* Shared = "\xA0\xA4\xA6\xA7\xA8\xA9\xAB\xAC\xAD\xAE\xB0\xB1\xB4\xB5\xB6\xB7\xB8\xBB"
                                          "\xC1\xC2\xC4\xC7\xC9\xCB\xCD\xCE\xD3\xD4\xD6\xD7\xDA\xDC\xDD\xDF"
                                          "\xE1\xE2\xE4\xE7\xE9\xEB\xED\xEE\xF3\xF4\xF6\xF7\xFA\xFC\xFD";
    std::string out;
    for (const char ch : text) {
        // Unsigned, because a plain char above 0x7F may be negative and would pass for ASCII
        // below. A zero byte is copied there too and so never reaches strchr, which would find the
        // list's closing zero.
        const auto b = static_cast<uint8_t>(ch);
        if (b < 0x80) {
            out.push_back(ch);
        } else if (std::strchr(Shared, ch) != nullptr) {
            // Code points from 0x80 to 0xFF take two bytes in UTF-8: 0xE9 becomes C3 A9.
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        } else {
            out += "\xEF\xBF\xBD";
        }
    }
    return out;
}

bool WriteReplayFile(const std::string& path, const TReplay& replay, std::string& error)
{
    // A reader refuses a block without its hashes: such a recording is not begun.
    for (int64_t t = ReplayCheckInterval; t <= replay.Ticks; t += ReplayCheckInterval)
        if (!replay.Checks.count(t)) {
            error = "no hashes for tick " + std::to_string(t);
            return false;
        }
    TReplayWriter writer;
    if (!writer.Open(path, replay, error))
        return false;
    // The whole game goes into one tick block, as nothing is flushed before Finish. The test above
    // ensures that at() finds each mark.
    for (int64_t t = 0; t < replay.Ticks; ++t) {
        writer.Tick(replay.ActionsAt(t));
        if ((t + 1) % ReplayCheckInterval == 0)
            writer.Check(replay.Checks.at(t + 1));
    }
    return writer.Finish(error);
}
