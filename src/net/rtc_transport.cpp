#include "net/rtc_transport.h"

#include "net/protocol.h"

#include <algorithm>
#include <chrono>

TRtcTransport::TRtcTransport(std::unique_ptr<TRtcPeer> peer, bool host, const TRtcOptions& options)
    : peer_(std::move(peer)), host_(host), options_(options)
{
    started_ = Now();
}

TRtcTransport::~TRtcTransport()
{
    if (state_ != TState::Over)
        peer_->Close();
}

std::unique_ptr<TRtcTransport> TRtcTransport::Host(std::function<std::unique_ptr<TRtcPeer>()> makePeer,
                                                   const TRtcOptions& options)
{
    std::unique_ptr<TRtcTransport> t(new TRtcTransport(makePeer(), true, options));
    t->makePeer_ = std::move(makePeer);
    t->peer_->Offer();
    return t;
}

std::unique_ptr<TRtcTransport> TRtcTransport::Join(std::unique_ptr<TRtcPeer> peer, std::string_view invite,
                                                   const TRtcOptions& options)
{
    const std::optional<TRtcDescription> offer = DecodeInvite(InviteInAddress(invite));
    if (!offer)
        return nullptr;
    std::unique_ptr<TRtcTransport> t(new TRtcTransport(std::move(peer), false, options));
    t->invite_ = *offer;
    t->peer_->Answer(WriteSdp(*offer));
    return t;
}

int64_t TRtcTransport::Now() const
{
    if (options_.Clock)
        return options_.Clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TRtcTransport::MakeCode()
{
    const std::string sdp = peer_->LocalSdp();
    if (sdp.empty())
        return;
    TRtcDescription mine;
    if (!ParseSdp(sdp, mine, error_)) {
        error_ = "the browser's description cannot be put in a code: " + error_;
        End(TNetEnd::NoAnswer);
        return;
    }
    // What the routers show the internet is what a player elsewhere needs; local addresses
    // alone serve only on one network. The first server-reflexive candidate comes one round
    // trip to the nearest STUN server after the description.
    const bool reflexive = std::any_of(mine.Candidates.begin(), mine.Candidates.end(), [](const TRtcCandidate& c) {
        return c.Type == TRtcCandidate::ServerReflexive;
    });
    if (!reflexive && !peer_->Gathered() && Now() - started_ < options_.CodeWaitMs)
        return;
    if (host_) {
        mine.Answer = false;
        invite_ = mine;
        code_ = EncodeInvite(mine);
    } else {
        mine.Answer = true;
        code_ = EncodeAnswer(mine, invite_);
        state_ = TState::Connecting;
        connectFrom_ = Now();
    }
}

TRtcLetIn TRtcTransport::LetIn(std::string_view text)
{
    if (!host_ || code_.empty())
        return TRtcLetIn::NotRight;
    const std::string code = AnswerInText(text, invite_);
    TRtcDescription answer;
    switch (DecodeAnswer(code, invite_, answer)) {
    case TRtcAnswerCheck::NotRight: return TRtcLetIn::NotRight;
    case TRtcAnswerCheck::OtherInvite: return TRtcLetIn::OtherInvite;
    case TRtcAnswerCheck::Right: break;
    }
    if (state_ != TState::Waiting)
        return TRtcLetIn::Busy;
    peer_->Accept(WriteSdp(answer));
    state_ = TState::Connecting;
    connectFrom_ = Now();
    return TRtcLetIn::Letting;
}

void TRtcTransport::End(TNetEnd end)
{
    if (state_ == TState::Over)
        return;
    peer_->Close();
    const TState was = state_;
    if (!host_ || was == TState::Connected) {
        TNetEvent e;
        e.Kind = TNetEventKind::Disconnected;
        e.End = end;
        events_.push_back(std::move(e));
    }
    // A host's browser that fails before anyone was let in (it makes no offer, or one that
    // cannot be put in an invite) would fail again: the host cannot go on.
    if (!host_ || was == TState::Waiting) {
        state_ = TState::Over;
        return;
    }
    if (was == TState::Connecting)
        ++failed_;
    // The next player needs a connection and an invite of their own.
    peer_ = makePeer_();
    peer_->Offer();
    code_.clear();
    state_ = TState::Waiting;
    started_ = Now();
    connectFrom_ = -1;
}

void TRtcTransport::Disconnect() { End(TNetEnd::Left); }

void TRtcTransport::Send(TNetChannel channel, std::span<const uint8_t> data)
{
    if (state_ != TState::Connected)
        return;
    peer_->Send(channel, data);
    lastSent_ = Now();
}

bool TRtcTransport::Poll(TNetEvent& event)
{
    if (state_ != TState::Over && code_.empty())
        MakeCode();
    TRtcPeerEvent p;
    while (state_ != TState::Over && peer_->Poll(p)) {
        const int64_t now = Now();
        switch (p.Kind) {
        case TRtcPeerEvent::Open:
            if (state_ == TState::Connecting) {
                state_ = TState::Connected;
                lastHeard_ = lastSent_ = now;
                events_.push_back({TNetEventKind::Connected, {}, {}, {}});
            }
            break;
        case TRtcPeerEvent::Message:
            if (state_ != TState::Connected)
                break;
            lastHeard_ = now;
            // The other side's sign of life; and no message of the game is longer than
            // NetMaxPacket, so a longer one is dropped before anything reads it.
            if ((p.Data.empty() && p.Channel == TNetChannel::Keys) || p.Data.size() > NetMaxPacket)
                break;
            events_.push_back({TNetEventKind::Received, p.Channel, std::move(p.Data), {}});
            break;
        case TRtcPeerEvent::Closed:
            // A channel closes before the connection is made only with the connection.
            if (state_ != TState::Connected)
                error_ = "the connection closed before it was made";
            End(state_ == TState::Connected ? TNetEnd::Left : TNetEnd::NoAnswer);
            break;
        case TRtcPeerEvent::Failed:
            error_ = p.Text;
            End(state_ == TState::Connected ? TNetEnd::TimedOut : TNetEnd::NoAnswer);
            break;
        }
    }
    const int64_t now = Now();
    if (state_ == TState::Connected) {
        if (now - lastHeard_ >= options_.TimeoutMs) {
            End(TNetEnd::TimedOut);
        } else if (now - lastSent_ >= options_.HeartbeatMs) {
            peer_->Send(TNetChannel::Keys, {});
            lastSent_ = now;
        }
    } else if (state_ == TState::Connecting && now - connectFrom_ >= options_.NoAnswerMs) {
        error_ = "no way between the two pages was found in " + std::to_string(options_.NoAnswerMs / 1000) + " s";
        End(TNetEnd::NoAnswer);
    }
    if (events_.empty())
        return false;
    event = std::move(events_.front());
    events_.pop_front();
    return true;
}
