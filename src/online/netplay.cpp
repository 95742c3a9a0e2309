/*
 * Runs one side of a two-player network game: packets polled from the transport are decoded,
 * passed by the seat's gate and turned into changes of the rollback session or into notices for
 * the caller. Pump does the network's share and GameTick the play; GameTick, and Pump while
 * paused, go through AfterTicks, which finds pauses, compares hashes and sends pings. A non-null
 * session_ is what marks a running game, and messages of a game are matched by its number before
 * they touch it. StartGame only announces a game; BeginGame, on both sides, makes the session, and
 * EndGame clears what belongs to it.
 */
#include "online/netplay.h"

#include <algorithm>

namespace {

// Works on the letters a to z alone, without the locale, so digits, dots and bytes above 127 pass
// unchanged: "1.2b" becomes "1.2B".
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

} // namespace

// The header's extern declaration gives this constant external linkage; a const pointer at
// namespace scope would otherwise be private to its source file.
const char* const NoTicketText = "the host did not tell its ticket: a host tells it only to its own network; "
                                 "from another network, join by the host's invite code";

std::string RefuseText(TNetRefuseReason reason)
{
    switch (reason) {
    case TNetRefuseReason::GameFull: return "THE HOST ALREADY HAS A SECOND PLAYER";
    case TNetRefuseReason::ProgramVersion: return "THE PROGRAM VERSIONS DIFFER";
    case TNetRefuseReason::RecordingFormat: return "THE RECORDING FORMATS DIFFER";
    case TNetRefuseReason::Data: return "THE DATA FILES DIFFER";
    case TNetRefuseReason::Ticks: return "THE TICK RESULTS DIFFER";
    case TNetRefuseReason::Protocol: return "THE NETWORK PROTOCOLS DIFFER";
    }
    // A value that matches no case above ends here, so the caller still gets a text to show.
    return "THE OTHER SIDE REFUSED THE GAME";
}

// Only the program version and the recording format are spelled out for both sides, as in "THE
// RECORDING FORMATS DIFFER: 3 HERE, 4 THERE"; data and tick differences have no short value to
// show. None gives an empty text.
std::string MismatchText(TNetMismatch mismatch, const TNetFingerprint& mine, const TNetFingerprint& theirs)
{
    switch (mismatch) {
    case TNetMismatch::None: return {};
    case TNetMismatch::ProgramVersion:
        return RefuseText(TNetRefuseReason::ProgramVersion) + ": " + Upper(mine.ProgramVersion) + " HERE, " +
               Upper(theirs.ProgramVersion) + " THERE";
    case TNetMismatch::RecordingFormat:
        return RefuseText(TNetRefuseReason::RecordingFormat) + ": " + std::to_string(mine.RecordingFormat) +
               " HERE, " + std::to_string(theirs.RecordingFormat) + " THERE";
    case TNetMismatch::Data: return RefuseText(TNetRefuseReason::Data);
    case TNetMismatch::Ticks: return RefuseText(TNetRefuseReason::Ticks);
    }
    return {};
}

// The transport is kept by reference and must outlive this object. The delay is clamped to the
// range the key limit is built on: 5 becomes 3, -1 becomes 0.
TNetPlay::TNetPlay(TNetTransport& transport, bool host, const TNetFingerprint& fingerprint, int inputDelay)
    : transport_(transport), host_(host), fingerprint_(fingerprint), inputDelay_(std::clamp(inputDelay, 0, NetMaxInputDelay)),
      gate_(host)
{
}

// Sends no goodbye of its own; a caller that wants the other side told calls Leave first.
TNetPlay::~TNetPlay() = default;

void TNetPlay::Send(const TNetMessage& message) { SendMessage(transport_, message); }

void TNetPlay::Notice(TNetNotice::TKind kind, const std::string& text)
{
    TNetNotice n;
    n.Kind = kind;
    n.Text = text;
    notices_.push_back(std::move(n));
}

// The swap leaves an empty list behind, so a notice is handed out once, in the order it arose.
std::vector<TNetNotice> TNetPlay::TakeNotices()
{
    std::vector<TNetNotice> out;
    out.swap(notices_);
    return out;
}

// The reason goes to the other side, the text to this side's player. When the gate answers false,
// neither is sent.
void TNetPlay::Refuse(TNetRefuseReason reason, const std::string& text)
{
    if (!gate_.Refused(now_))
        return;
    Send(TNetRefuse{reason});
    Notice(TNetNotice::Refused, text);
}

void TNetPlay::Pump(int64_t nowMs)
{
    // Stored before the events are read, because Refuse, reached through Received, takes its time
    // from now_.
    now_ = nowMs;
    TNetEvent e;
    while (transport_.Poll(e)) {
        switch (e.Kind) {
        case TNetEventKind::Connected:
            gate_.Connected(nowMs);
            Send(TNetHello{fingerprint_});
            break;
        case TNetEventKind::Received: Received(e.Data, nowMs); break;
        case TNetEventKind::Disconnected: {
            // The gate is asked here because its answer decides below whether an end without a
            // special reason is told as PeerLeft or passes without a notice.
            const bool player = gate_.Ended();
            EndGame();
            // After this side's own Leave the end is expected, so the player is told nothing.
            if (leaving_)
                break;
            if (e.End == TNetEnd::NoAnswer)
                Notice(TNetNotice::NoAnswer);
            else if (e.End == TNetEnd::NoTicket)
                Notice(TNetNotice::NoAnswer, NoTicketText);
            else if (e.End == TNetEnd::GameFull)
                Notice(TNetNotice::GameFull, RefuseText(TNetRefuseReason::GameFull));
            else if (player)
                Notice(TNetNotice::PeerLeft);
            break;
        }
        }
    }
    // Runs after the events are drained, so a Hello that came in this same call is counted before
    // the gate judges its deadlines.
    GuardSeat(nowMs);
    if (session_ && paused_) {
        // Standing still, the game still learns the other side's keys up to the pause and
        // corrects its predictions, so both stand at the same state when play resumes.
        session_->Advance();
        AfterTicks(nowMs);
        SendKeys();
    }
}

void TNetPlay::GuardSeat(int64_t nowMs)
{
    switch (gate_.Check(nowMs, transport_.Connected())) {
    case TSeatGate::TAction::None: break;
    case TSeatGate::TAction::NeverGreeted:
        Notice(TNetNotice::Refused, "THE OTHER SIDE NEVER SAID HELLO");
        transport_.Disconnect();
        break;
    case TSeatGate::TAction::LetGo: transport_.Disconnect(); break;
    }
}

void TNetPlay::Received(const std::vector<uint8_t>& bytes, int64_t nowMs)
{
    TNetMessage message;
    uint8_t version = 0;
    const TNetError error = DecodePacket(bytes, message, &version);
    // A packet that cannot be decoded is dropped without an answer, unless the cause is another
    // protocol version.
    if (error != TNetError::None) {
        // Another protocol version reads our Hello; its own messages beyond that are refused.
        if (error == TNetError::OtherVersion)
            Refuse(TNetRefuseReason::Protocol, RefuseText(TNetRefuseReason::Protocol));
        return;
    }
    // A Hello can decode without error and still carry another version number, so the number is
    // checked here, before its fingerprint is compared.
    if (TypeOf(message) == TNetType::Hello && version != NetProtocolVersion) {
        Refuse(TNetRefuseReason::Protocol, RefuseText(TNetRefuseReason::Protocol));
        return;
    }
    Handle(message, nowMs);
}

void TNetPlay::Handle(const TNetMessage& message, int64_t nowMs)
{
    if (const auto* hello = std::get_if<TNetHello>(&message)) {
        const TNetMismatch mismatch = CompareFingerprints(fingerprint_, hello->Fingerprint);
        if (mismatch != TNetMismatch::None) {
            Refuse(RefuseReasonFor(mismatch), MismatchText(mismatch, fingerprint_, hello->Fingerprint));
        } else if (gate_.Greeted()) {
            Notice(TNetNotice::Ready);
        }
    } else if (const auto* refuse = std::get_if<TNetRefuse>(&message)) {
        if (gate_.Refused(nowMs)) {
            Notice(TNetNotice::Refused, RefuseText(refuse->Reason));
        }
    } else if (const auto* start = std::get_if<TNetStart>(&message)) {
        // Only a joiner whose greeting is complete takes a Start; a host ignores one.
        if (host_ || !gate_.Ready())
            return;
        // A game still running gives way to the new one. Until the caller has built the pond and
        // called BeginGame there is no session, so key packets arriving meanwhile are dropped;
        // later packets repeat the ticks not yet confirmed.
        EndGame();
        TNetNotice n;
        n.Kind = TNetNotice::GameStarted;
        n.Start = *start;
        notices_.push_back(n);
    } else if (const auto* keys = std::get_if<TNetKeys>(&message)) {
        TakeKeys(*keys);
    } else if (const auto* cont = std::get_if<TNetContinue>(&message)) {
        if (session_ && cont->Game == game_)
            TakeContinue(*cont);
    } else if (const auto* abort = std::get_if<TNetAbort>(&message)) {
        if (!session_ || abort->Game != game_)
            return;
        // Ending the game leaves notices_ alone, so notices queued earlier still reach the caller
        // along with this one.
        EndGame();
        Notice(TNetNotice::Aborted);
    } else if (const auto* hash = std::get_if<TNetHash>(&message)) {
        if (session_ && hash->Game == game_)
            TakeHash(*hash);
    } else if (const auto* ping = std::get_if<TNetPing>(&message)) {
        // Answered without a game too; the tick is then 0.
        Send(TNetTimeSync::Answer(*ping, static_cast<uint32_t>(CurrentTick())));
    } else if (const auto* pong = std::get_if<TNetPong>(&message)) {
        sync_.Pong(*pong, nowMs, static_cast<uint32_t>(CurrentTick()));
    } else if (std::holds_alternative<TNetLeave>(message)) {
        // The goodbye follows from the transport.
    }
    // Probe and Here belong to discovery; Pause travels in the keys.
}

void TNetPlay::TakeContinue(const TNetContinue& cont)
{
    const int64_t tick = cont.Tick;
    // This side already stands at that pause, so play resumes at once; otherwise the tick is
    // remembered for AfterTicks.
    if (paused_ && pausedAt_ == tick) {
        paused_ = false;
        Notice(TNetNotice::Continued);
        return;
    }
    // A pause this side has passed cannot come again; and the other side cannot have stood at
    // a tick more than MaxLead past our keys. Neither is kept.
    if (tick <= CurrentTick() || tick > static_cast<int64_t>(localKeys_.size()) + MaxLead)
        return;
    // A set, so the same pause told twice counts once. The fifth different tick pending ends the
    // game.
    continued_.insert(tick);
    if (continued_.size() > NetMaxPending)
        Broken(std::to_string(continued_.size()) + " pauses ahead left");
}

void TNetPlay::TakeHash(const TNetHash& hash)
{
    const int64_t tick = hash.Tick;
    // A tick confirmed here is compared at once, and one for which this side has no hash is passed
    // over. Later ticks wait in theirs_ for CheckHashes.
    if (tick <= session_->ConfirmedTicks()) {
        const auto& ours = session_->ConfirmedHashes();
        const auto it = ours.find(tick);
        if (it != ours.end() && it->second != hash.Hash)
            WentApart(tick);
        return;
    }
    // The other side confirms only ticks it has our keys for: a hash beyond them is not kept.
    if (tick > static_cast<int64_t>(localKeys_.size()))
        return;
    theirs_[tick] = hash.Hash;
    if (theirs_.size() > NetMaxPending)
        Broken(std::to_string(theirs_.size()) + " hashes ahead");
}

void TNetPlay::TakeKeys(const TNetKeys& keys)
{
    if (!session_ || keys.Game != game_)
        return;
    // One stray bit drops the whole packet, before the inbox or the outbox has changed.
    for (uint8_t i = 0; i < keys.Count; ++i)
        if (keys.Keys[i] & ~NetKeyMask)
            return; // bits no sender sets
    if (!inbox_.Take(keys)) {
        // Summed in 64 bits, so that a very large first tick cannot wrap round and look like a
        // small one.
        const uint64_t end = static_cast<uint64_t>(keys.FirstTick) + keys.Count;
        Broken(end > inbox_.Limit() ? "keys up to tick " + std::to_string(end) + ", at most " +
                                          std::to_string(inbox_.Limit()) + " possible"
                                    : "other keys for a tick it sent before");
        return;
    }
    // Tells the outbox how many of our ticks have arrived, which need not be repeated.
    outbox_.Confirm(keys.Received);
    // How far each side runs ahead of the other's keys: this side's now, the other's as its
    // packet says (its keys, less ours it holds). Half the difference is how far this side is
    // ahead in time; smoothed, as single packets come early or late.
    const double theirs = static_cast<double>(keys.FirstTick + keys.Count) - static_cast<double>(keys.Received);
    // Read after the inbox took the packet, so its new keys already count.
    const double mine = static_cast<double>(localKeys_.size()) - static_cast<double>(inbox_.Received());
    // Each packet moves the value a twentieth of the way. With mine 10 and theirs 4 the target is
    // 3: from 0 it goes to 0.15, then to 0.2925.
    ahead_ += 0.05 * ((mine - theirs) / 2 - ahead_);
    const int64_t received = inbox_.Received();
    // Only the run without gaps is fed, in tick order, so an index in remoteKeys_ is always the
    // tick itself.
    for (int64_t t = fedRemote_; t < received; ++t) {
        const uint16_t word = inbox_.At(static_cast<uint32_t>(t));
        remoteKeys_.push_back(word);
        if (word & NetEscapeBit)
            NoteEscape(t);
        // The session gets the five action bits; Escape was noted above. On failure Broken has
        // destroyed the session and reset the counters, so the return must come before fedRemote_
        // is written again.
        if (!session_->AddRemoteKeys(t, static_cast<uint8_t>(word & 0x1F))) {
            Broken("keys for tick " + std::to_string(t) + ", far beyond the game");
            return;
        }
    }
    fedRemote_ = received;
    // Forgotten only now, when the words have been copied to remoteKeys_, which ConfirmedActions
    // reads later.
    inbox_.Forget(static_cast<uint32_t>(received));
}

// The stored words, the outbox and the inbox limit must grow together. With 10 words here, the
// other side's keys may reach tick 14 + MaxLead.
void TNetPlay::AddLocalWord(uint16_t word)
{
    localKeys_.push_back(word);
    outbox_.Add(word);
    inbox_.Limit(static_cast<uint32_t>(localKeys_.size() + NetMaxKeysAhead));
}

void TNetPlay::Broken(const std::string& detail)
{
    if (!session_)
        return;
    // Read before EndGame, after which CurrentTick gives 0. In the message below, a pausedAt_ of
    // -1 is sent as 0, since it would become a huge unsigned tick.
    const int64_t tick = CurrentTick();
    // A working program that got here by a fault of ours returns to its title too.
    Send(TNetAbort{game_, static_cast<uint32_t>(std::max<int64_t>(pausedAt_, 0))});
    EndGame();
    TNetNotice n;
    n.Kind = TNetNotice::WentApart;
    n.Text = std::string(host_ ? "PLAYER 2" : "PLAYER 1") + " SENT BROKEN MESSAGES";
    n.Tick = tick;
    n.Detail = detail;
    notices_.push_back(std::move(n));
}

void TNetPlay::NoteEscape(int64_t keyTick)
{
    if (keyTick >= pauseFloor_)
        escapes_.insert(keyTick);
}

// The earliest Escape that counts decides, whichever side pressed it. One at key tick 20 gives 21
// + MaxLead; others before that point fall under the floor AfterTicks then sets, so together they
// make one pause.
int64_t TNetPlay::PausePoint() const
{
    const auto it = escapes_.lower_bound(pauseFloor_);
    return it == escapes_.end() ? INT64_MAX : *it + MaxLead + 1;
}

std::optional<TNetStart> TNetPlay::StartGame(uint64_t seed, const TNetSettings& settings)
{
    if (!host_ || !gate_.Ready() || session_)
        return std::nullopt;
    TNetStart start;
    // A new number for each game lets late messages of the previous one be recognised and ignored.
    start.Game = ++game_;
    start.Seed = seed;
    start.Settings = settings;
    Send(start);
    return start;
}

// The session plays through `game`, which must live until EndGame. Old state is cleared first, as
// the words added below have to start at tick 0.
void TNetPlay::BeginGame(TRollbackGame& game, const TNetStart& start)
{
    EndGame();
    game_ = start.Game;
    session_ = std::make_unique<TRollbackSession>(game, LocalPlayer(), TRollbackSession::TSoundMode::WhenPlayed);
    // The first ticks of the input delay are played with no key down.
    inbox_.Limit(NetMaxKeysAhead);
    // With a delay of 2, ticks 0 and 1 are empty and the first GameTick reads keys for tick 2
    // while tick 0 is played. With a delay of 0 the loop adds nothing, which is why the limit is
    // also set above.
    for (int i = 0; i < inputDelay_; ++i)
        AddLocalWord(0);
}

// May be called with no game running. The game number, statistics and notices stay. Callers must
// not use the session, or references to its hashes, afterwards.
void TNetPlay::EndGame()
{
    session_.reset();
    outbox_ = TKeyOutbox{};
    inbox_ = TKeyInbox{};
    localKeys_.clear();
    remoteKeys_.clear();
    givenToSession_ = 0;
    fedRemote_ = 0;
    escapes_.clear();
    pauseFloor_ = 0;
    paused_ = false;
    pausedAt_ = -1;
    continued_.clear();
    pendingEscape_ = false;
    pendingKeys_ = lastReadKeys_ = 0;
    ahead_ = 0;
    theirs_.clear();
    hashesSent_ = 0;
    waitingSince_ = -1;
}

// Checks for a session itself, because Pump calls it after AfterTicks, which may have ended the
// game over differing hashes. The packet also tells how many of the other side's ticks have
// arrived.
void TNetPlay::SendKeys()
{
    if (session_)
        Send(outbox_.Packet(game_, inbox_.Received()));
}

void TNetPlay::GameTick(uint8_t keys, bool escape, int64_t nowMs)
{
    now_ = nowMs;
    if (!session_ || paused_)
        return;
    // An Escape from a tick that read no keys is carried over here, so it is not lost.
    escape = escape || pendingEscape_;
    pendingEscape_ = false;
    // Keys that went down on ticks whose keys were not read (given up, or waiting beyond the
    // delay) count on the next tick that reads them, as a short press counts once at a
    // keyboard; keys held across such ticks read as they stand.
    keys = static_cast<uint8_t>(keys | pendingKeys_);
    pendingKeys_ = 0;
    // Running ahead of the other side: a tick now and then is given up until both are even.
    if (ahead_ > 1.0 && ++slowCounter_ % 4 == 0) {
        // The counter moves only while ahead_ is above 1, so every fourth such tick is given up.
        pendingEscape_ = escape;
        // Only keys not down in the last word read are carried over: with 0x01 read last and 0x03
        // now, 0x02 is kept.
        pendingKeys_ = static_cast<uint8_t>(keys & ~lastReadKeys_ & 0x1F);
        ++stats_.Slowed;
        SendKeys();
        AfterTicks(nowMs);
        return;
    }
    const int64_t tick = session_->CurrentTick();
    // A side that waits reads no keys beyond its delay: they would lag ever further behind.
    if (static_cast<int64_t>(localKeys_.size()) <= tick + inputDelay_) {
        // Taken before AddLocalWord grows the list. With a delay of 2 at tick 10, a list of 12
        // words gets the word for tick 12; if the session is still at tick 10 next time, 13 words
        // are enough and the keys are held back.
        const int64_t keyTick = static_cast<int64_t>(localKeys_.size());
        const uint16_t word = static_cast<uint16_t>((keys & 0x1F) | (escape ? NetEscapeBit : 0));
        AddLocalWord(word);
        lastReadKeys_ = static_cast<uint8_t>(keys & 0x1F);
        if (escape)
            NoteEscape(keyTick);
    } else {
        pendingEscape_ = escape;
        pendingKeys_ = static_cast<uint8_t>(keys & ~lastReadKeys_ & 0x1F);
    }
    // Sent before the tick is played, so this tick's word leaves at once, and also when the
    // session has to wait.
    SendKeys();
    // No keys are handed over from the pause point on, which is what stops the game there. The
    // comparison with givenToSession_ keeps a waiting session from getting the same tick twice.
    if (tick < PausePoint() && givenToSession_ == tick && tick < static_cast<int64_t>(localKeys_.size())) {
        session_->AddLocalKeys(static_cast<uint8_t>(localKeys_[static_cast<size_t>(tick)] & 0x1F));
        ++givenToSession_;
    }
    // Kept from before Advance, so the difference is what this one call replayed; several
    // rollbacks in it count as one length.
    const int64_t replayedBefore = session_->TicksReplayed(), rollbacksBefore = session_->Rollbacks();
    session_->Advance();
    if (session_->Rollbacks() > rollbacksBefore)
        stats_.LongestRollback = std::max(stats_.LongestRollback, session_->TicksReplayed() - replayedBefore);
    AfterTicks(nowMs);
}

void TNetPlay::AfterTicks(int64_t nowMs)
{
    if (!session_)
        return;
    stats_.Rollbacks = session_->Rollbacks();
    stats_.TicksReplayed = session_->TicksReplayed();
    // Events are taken in order, so the last one decides whether the wait still runs.
    for (const TSessionEvent& e : session_->TakeSessionEvents()) {
        if (e.Kind == TSessionEvent::Waiting)
            waitingSince_ = nowMs;
        else if (e.Kind == TSessionEvent::Resumed || e.Kind == TSessionEvent::Running)
            waitingSince_ = -1;
    }
    const int64_t point = PausePoint();
    if (!paused_ && session_->CurrentTick() == point) {
        // Raising the floor to the point spends this Escape and those before it; without that, the
        // same pause would be found again.
        pauseFloor_ = point;
        escapes_.erase(escapes_.begin(), escapes_.lower_bound(pauseFloor_));
        // The other side has already chosen CONTINUE here, so this side runs through without
        // standing still.
        if (continued_.count(point)) {
            continued_.erase(point);
        } else {
            paused_ = true;
            pausedAt_ = point;
            // Standing at a pause is not waiting for keys, so WaitingLong must not report it.
            waitingSince_ = -1;
            Notice(TNetNotice::Paused);
        }
    }
    // Pauses the other side left that this side has passed cannot come again.
    continued_.erase(continued_.begin(), continued_.upper_bound(session_->CurrentTick()));
    CheckHashes();
    // lastPing_ starts far in the past, so the first ping goes out without delay. If CheckHashes
    // has just ended the game, the tick sent is 0.
    if (nowMs - lastPing_ >= NetPingEveryMs && transport_.Connected()) {
        lastPing_ = nowMs;
        Send(sync_.Ping(nowMs, static_cast<uint32_t>(CurrentTick())));
    }
}

void TNetPlay::CheckHashes()
{
    if (!session_)
        return;
    const auto& confirmed = session_->ConfirmedHashes();
    // hashesSent_ is a position in the session's ordered hashes: with 3 hashes and 2 sent, only
    // the third goes out. This holds as long as new hashes join at the end and none are removed.
    if (confirmed.size() > hashesSent_) {
        auto it = confirmed.begin();
        std::advance(it, static_cast<std::ptrdiff_t>(hashesSent_));
        for (; it != confirmed.end(); ++it)
            Send(TNetHash{game_, static_cast<uint32_t>(it->first), it->second});
        hashesSent_ = confirmed.size();
    }
    // The other side's hashes of ticks confirmed here since they came.
    const int64_t upTo = session_->ConfirmedTicks();
    // The map is ordered by tick, so the loop can stop at the first tick not confirmed here.
    for (auto it = theirs_.begin(); it != theirs_.end() && it->first <= upTo;) {
        const auto m = confirmed.find(it->first);
        if (m != confirmed.end() && m->second != it->second) {
            // This destroys the session and clears theirs_, so neither the iterators nor
            // `confirmed` may be touched again; hence the return.
            WentApart(it->first);
            return;
        }
        it = theirs_.erase(it);
    }
}

// Unlike Broken, it sends the other side nothing. The tick comes by value, as the map entry it was
// read from is cleared by EndGame.
void TNetPlay::WentApart(int64_t tick)
{
    EndGame();
    TNetNotice n;
    n.Kind = TNetNotice::WentApart;
    n.Text = "THE GAMES WENT APART";
    n.Tick = tick;
    notices_.push_back(std::move(n));
}

void TNetPlay::Continue()
{
    if (!session_ || !paused_)
        return;
    // pausedAt_ keeps its tick for the message below. If both players continue at once, the
    // other's message finds no pause here and a tick already reached, and is dropped.
    paused_ = false;
    Send(TNetContinue{game_, static_cast<uint32_t>(pausedAt_)});
}

void TNetPlay::Abort()
{
    if (!session_)
        return;
    // Sent before EndGame, which resets pausedAt_.
    Send(TNetAbort{game_, static_cast<uint32_t>(std::max<int64_t>(pausedAt_, 0))});
    EndGame();
}

void TNetPlay::Leave()
{
    // Set before the disconnect, so Pump stays silent about the end it causes. Nothing clears it
    // again: after Leave this object reports no disconnection.
    leaving_ = true;
    EndGame();
    if (transport_.Connected())
        Send(TNetLeave{});
    transport_.Disconnect();
}

// Effects not taken before the game ends go with the session.
std::vector<TTickEvent> TNetPlay::TakeEffects() { return session_ ? session_->TakeEffects() : std::vector<TTickEvent>{}; }

TNetPlayHeld TNetPlay::Held() const
{
    TNetPlayHeld h;
    h.InboxTicks = inbox_.Held();
    h.EarlyKeys = session_ ? session_->EarlyKeys() : 0;
    h.Escapes = escapes_.size();
    h.Continues = continued_.size();
    h.TheirHashes = theirs_.size();
    h.Notices = notices_.size();
    return h;
}

int64_t TNetPlay::CurrentTick() const { return session_ ? session_->CurrentTick() : 0; }

int64_t TNetPlay::ConfirmedTicks() const { return session_ ? session_->ConfirmedTicks() : 0; }

uint16_t TNetPlay::ConfirmedActions(int64_t tick) const
{
    // The range check also guards both lists, as a confirmed tick has keys from both sides.
    if (tick < 0 || tick >= ConfirmedTicks())
        return 0;
    const uint16_t local = localKeys_[static_cast<size_t>(tick)] & 0x1F;
    const uint16_t remote = remoteKeys_[static_cast<size_t>(tick)] & 0x1F;
    // The host's actions take the low five bits on both sides, so the records agree: host 0x03 and
    // joiner 0x04 give 0x83 on either machine.
    return host_ ? static_cast<uint16_t>(local | (remote << 5)) : static_cast<uint16_t>(remote | (local << 5));
}

// Empty without a game, and for ticks at which the session holds no hash.
std::optional<uint32_t> TNetPlay::ConfirmedHash(int64_t tick) const
{
    if (!session_)
        return std::nullopt;
    const auto& h = session_->ConfirmedHashes();
    const auto it = h.find(tick);
    if (it == h.end())
        return std::nullopt;
    return it->second;
}
