// The transport of the browser build: WebRTC data channels between two pages, brought together
// by two codes (rtc_code.h) that the players pass by chat; no server of ours is involved.
//
// The host's page makes an offer and shows it as an invite; the joiner's page takes the invite,
// makes its answer and shows that as an answer code; the host lets it in. The browser's ICE then
// finds a way between the two (through home routers, with the STUN servers it was given), DTLS
// makes sure each side talks to the page whose fingerprint its code carried, and two channels
// carry the game: keys unordered and never sent again, the rest ordered and reliable.
//
// Events as ENet's transport gives them: Connected once both channels are open; Disconnected with
// Left when the other side closed (or its page did), TimedOut when it fell silent for TimeoutMs,
// NoAnswer when no connection came NoAnswerMs after the joiner's answer code was ready: the
// routers let nothing through.
//
// A browser's connection serves one other side, once. So a host, like ENet's host that keeps its
// port, starts over with a new connection and a new invite whenever one ends: after a player
// leaves (whose Disconnected the game sees), and after an answer let in that never came through
// (which the game does not see: nobody was connected; FailedAttempts() counts them). Only a
// host that says goodbye while nobody was let in (the program's end) stops.
#pragma once

#include "net/rtc_code.h"
#include "net/transport.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the browser reports of its connection.
struct TRtcPeerEvent {
    enum TKind : uint8_t {
        Open,    // both channels are open
        Message, // a message arrived on Channel
        Closed,  // a channel closed: the other side closed it, or its page went
        Failed,  // the connection cannot go on (Text says why)
    } Kind = Message;
    TNetChannel Channel = TNetChannel::Reliable;
    std::vector<uint8_t> Data;
    std::string Text;
};

// One browser connection with its two data channels (in the page, BrowserRtcPeer; in a unit
// test, the test's own). It never blocks: what the browser does comes back through Poll.
class TRtcPeer {
public:
    virtual ~TRtcPeer() = default;
    // The host: makes the offer.
    virtual void Offer() = 0;
    // The joiner: takes the host's offer and makes an answer.
    virtual void Answer(const std::string& offerSdp) = 0;
    // The host: takes the joiner's answer.
    virtual void Accept(const std::string& answerSdp) = 0;
    // This side's description with the candidates found so far; "" before there is one.
    virtual std::string LocalSdp() = 0;
    // Whether the browser has looked everywhere it will for candidates.
    virtual bool Gathered() = 0;
    virtual bool Poll(TRtcPeerEvent& event) = 0;
    virtual void Send(TNetChannel channel, std::span<const uint8_t> data) = 0;
    // Closes the channels once what was sent has gone, then the connection; nothing more is reported.
    virtual void Close() = 0;
};

// The page's RTCPeerConnection asking these STUN servers ("name[:port]"); null outside a browser.
std::unique_ptr<TRtcPeer> BrowserRtcPeer(const std::vector<std::string>& stunServers);

struct TRtcOptions {
    // How long the other side may be silent before the connection counts as lost; each side
    // says something at least every HeartbeatMs.
    uint32_t TimeoutMs = 2500;
    uint32_t HeartbeatMs = 500;
    // How long a connection may take to come once both codes are given.
    uint32_t NoAnswerMs = 30000;
    // How long a code may wait for the address a router shows the internet (the first
    // server-reflexive candidate): a code never waits for the slowest of the STUN servers.
    uint32_t CodeWaitMs = 3000;
    // The clock in milliseconds (null: the steady clock).
    std::function<int64_t()> Clock;
};

enum class TRtcLetIn : uint8_t {
    Letting,     // the answer is taken: the connection follows, or NoAnswer
    NotRight,    // not a whole, correct answer code
    OtherInvite, // an answer to another invite of this page's (or another page's)
    Busy,        // an answer was let in already
};

class TRtcTransport final : public TNetTransport {
public:
    // The host's side, each of its connections made by `makePeer`: its invite follows (Code()).
    static std::unique_ptr<TRtcTransport> Host(std::function<std::unique_ptr<TRtcPeer>()> makePeer,
                                               const TRtcOptions& options);
    // The joiner's side for an invite (the code alone, or a link holding it): its answer code
    // follows. Null when the invite is not whole and correct.
    static std::unique_ptr<TRtcTransport> Join(std::unique_ptr<TRtcPeer> peer, std::string_view invite,
                                               const TRtcOptions& options);
    ~TRtcTransport() override;

    bool Poll(TNetEvent& event) override;
    // An empty packet on the keys channel is the transport's own sign of life, never delivered.
    void Send(TNetChannel channel, std::span<const uint8_t> data) override;
    bool Connected() const override { return state_ == TState::Connected; }
    // A joiner's Disconnected (Left) follows; a host's only when someone was connected.
    void Disconnect() override;

    // The host's invite or the joiner's answer code; "" until it is ready (Poll makes it).
    const std::string& Code() const { return code_; }
    // The host: an answer code (or a text holding one, as pasted).
    TRtcLetIn LetIn(std::string_view text);
    // An answer was let in (or a joiner's code made) and the connection is not there yet.
    bool Connecting() const { return state_ == TState::Connecting; }
    // A joiner's connection has ended; a host's browser failed before anyone was let in (a host
    // otherwise starts over). Error() says why.
    bool Over() const { return state_ == TState::Over; }
    // The host's answers let in that never came through.
    uint32_t FailedAttempts() const { return failed_; }
    // Why the last connection could not be made or ended, for the log ("" when nothing went wrong).
    const std::string& Error() const { return error_; }

private:
    enum class TState : uint8_t { Waiting, Connecting, Connected, Over };
    TRtcTransport(std::unique_ptr<TRtcPeer> peer, bool host, const TRtcOptions& options);
    int64_t Now() const;
    void MakeCode();
    void End(TNetEnd end);

    std::unique_ptr<TRtcPeer> peer_;
    std::function<std::unique_ptr<TRtcPeer>()> makePeer_; // the host's
    uint32_t failed_ = 0;
    bool host_;
    TRtcOptions options_;
    TState state_ = TState::Waiting;
    TRtcDescription invite_; // the host's offer (on both sides, once known)
    std::string code_;
    std::string error_;
    int64_t started_ = 0;         // when the description was asked for
    int64_t connectFrom_ = -1;    // when both codes were given (NoAnswer counts from there)
    int64_t lastHeard_ = 0, lastSent_ = 0;
    std::deque<TNetEvent> events_;
};
