// The data-channel transport's own rules, over a browser of the test's (TFakePeer) on a virtual
// clock: when a code is ready, what the other browser is given of it, which events the game
// sees, and when a silent, absent or closing other side ends the connection. The browser's
// real connection is tried by the page tests (tests/web).
#include "net/rtc_transport.h"

#include "net/protocol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string Description(const std::string& ufrag, const std::string& pwd, const std::string& setup,
                        const std::vector<std::string>& candidates)
{
    std::string sdp = "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n";
    for (const std::string& c : candidates)
        sdp += "a=" + c + "\r\n";
    sdp += "a=ice-ufrag:" + ufrag + "\r\na=ice-pwd:" + pwd +
           "\r\na=fingerprint:sha-256 "
           "11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:0" +
           setup.substr(0, 1) + "\r\na=setup:" + setup + "\r\na=mid:0\r\n";
    return sdp;
}

const std::string HostCandidate = "candidate:1 1 udp 2113937151 192.168.1.2 50000 typ host";
const std::string Reflexive = "candidate:2 1 udp 1677729535 203.0.113.7 50000 typ srflx raddr 0.0.0.0 rport 0";

// What the transport asked of the browser, and what the browser will report.
struct TFakePeer final : TRtcPeer {
    struct TState {
        std::string Offered, Answered, Accepted; // "+" for Offer(), else the description given
        std::string Local;
        bool Gathered = false;
        std::vector<TRtcPeerEvent> Reports;
        std::vector<std::pair<TNetChannel, std::vector<uint8_t>>> Sent;
        bool Closed = false;
    };
    explicit TFakePeer(TState& s) : s_(s) {}
    void Offer() override { s_.Offered = "+"; }
    void Answer(const std::string& sdp) override { s_.Answered = sdp; }
    void Accept(const std::string& sdp) override { s_.Accepted = sdp; }
    std::string LocalSdp() override { return s_.Local; }
    bool Gathered() override { return s_.Gathered; }
    bool Poll(TRtcPeerEvent& e) override
    {
        if (s_.Reports.empty())
            return false;
        e = s_.Reports.front();
        s_.Reports.erase(s_.Reports.begin());
        return true;
    }
    void Send(TNetChannel channel, std::span<const uint8_t> data) override
    {
        s_.Sent.emplace_back(channel, std::vector<uint8_t>(data.begin(), data.end()));
    }
    void Close() override { s_.Closed = true; }
    TState& s_;
};

class RtcTransportTest : public ::testing::Test {
protected:
    TRtcOptions Options()
    {
        TRtcOptions o;
        o.Clock = [this] { return now_; };
        return o;
    }
    // A host whose browser connections report to the states in `peers`, the newest last.
    std::unique_ptr<TRtcTransport> NewHost(std::vector<std::unique_ptr<TFakePeer::TState>>& peers)
    {
        return TRtcTransport::Host(
            [&peers] {
                peers.push_back(std::make_unique<TFakePeer::TState>());
                return std::make_unique<TFakePeer>(*peers.back());
            },
            Options());
    }
    TFakePeer::TState& Hs() { return *hostPeers_.back(); }
    // Polls until nothing is waiting; the events seen.
    std::vector<TNetEvent> Drain(TRtcTransport& t)
    {
        std::vector<TNetEvent> out;
        TNetEvent e;
        while (t.Poll(e))
            out.push_back(e);
        return out;
    }
    // A host with its invite made, and a joiner that took it and made its answer code.
    void Pair()
    {
        // The last pair's browsers are closed first: they report to the states.
        host_.reset();
        joiner_.reset();
        hostPeers_.clear();
        js_ = {};
        host_ = NewHost(hostPeers_);
        Hs().Local = Description("hOsT", "hostpasswordhostpassword", "actpass", {HostCandidate, Reflexive});
        Drain(*host_);
        ASSERT_FALSE(host_->Code().empty());
        joiner_ = TRtcTransport::Join(std::make_unique<TFakePeer>(js_), "https://x.example/qv/#join=" + host_->Code(),
                                      Options());
        ASSERT_NE(joiner_, nullptr);
        js_.Local = Description("jOiN", "joinerpasswordjoinerpas", "active", {Reflexive});
        Drain(*joiner_);
        ASSERT_FALSE(joiner_->Code().empty());
    }
    void Open(TFakePeer::TState& s) { s.Reports.push_back({TRtcPeerEvent::Open, {}, {}, {}}); }

    int64_t now_ = 1000;
    std::vector<std::unique_ptr<TFakePeer::TState>> hostPeers_;
    TFakePeer::TState js_;
    std::unique_ptr<TRtcTransport> host_, joiner_;
};

TEST_F(RtcTransportTest, ACodeWaitsOnlyForWhatTheRoutersShow)
{
    struct Case {
        const char* Name;
        std::vector<std::string> Candidates;
        bool Gathered;
        int64_t ReadyAfterMs;
    };
    const Case cases[] = {
        {"a server-reflexive address: at once", {HostCandidate, Reflexive}, false, 0},
        {"gathering over with local addresses alone: at once", {HostCandidate}, true, 0},
        {"local addresses, STUN servers still asked: after 3 s", {HostCandidate}, false, 3000},
        {"nothing found, gathering still on: after 3 s", {}, false, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::unique_ptr<TFakePeer::TState>> peers;
        auto host = NewHost(peers);
        TFakePeer::TState& s = *peers.back();
        EXPECT_EQ(s.Offered, "+");
        Drain(*host);
        EXPECT_TRUE(host->Code().empty()); // no description yet
        s.Local = Description("hOsT", "hostpasswordhostpassword", "actpass", c.Candidates);
        s.Gathered = c.Gathered;
        if (c.ReadyAfterMs > 0) {
            now_ += c.ReadyAfterMs - 1;
            Drain(*host);
            EXPECT_TRUE(host->Code().empty());
            now_ += 1;
        }
        Drain(*host);
        ASSERT_FALSE(host->Code().empty());
        const std::optional<TRtcDescription> invite = DecodeInvite(host->Code());
        ASSERT_TRUE(invite.has_value());
        EXPECT_EQ(invite->Ufrag, "hOsT");
        EXPECT_EQ(invite->Candidates.size(), c.Candidates.size());
        now_ += 10000;
    }
}

TEST_F(RtcTransportTest, EachBrowserIsGivenTheOthersDescription)
{
    Pair();
    // The joiner's browser got the host's offer back from the link.
    TRtcDescription offer, answer;
    std::string error;
    ASSERT_TRUE(ParseSdp(js_.Answered, offer, error)) << error;
    EXPECT_EQ(offer.Ufrag, "hOsT");
    EXPECT_EQ(offer.Setup, TRtcDescription::ActPass);
    EXPECT_EQ(offer.Candidates.size(), 2u);
    EXPECT_TRUE(Hs().Accepted.empty());

    // Letting in: refused codes change nothing; the right one reaches the host's browser.
    std::string wrong = joiner_->Code();
    wrong[5] = wrong[5] == 'A' ? 'B' : 'A';
    EXPECT_EQ(host_->LetIn(wrong), TRtcLetIn::NotRight);
    std::vector<std::unique_ptr<TFakePeer::TState>> other;
    auto otherHost = NewHost(other);
    other.back()->Local = Description("oThR", "otherpasswordotherpassw", "actpass", {Reflexive});
    Drain(*otherHost);
    EXPECT_EQ(otherHost->LetIn(joiner_->Code()), TRtcLetIn::OtherInvite);
    EXPECT_TRUE(other.back()->Accepted.empty());
    EXPECT_TRUE(Hs().Accepted.empty());
    EXPECT_EQ(host_->LetIn("here: " + joiner_->Code() + " !"), TRtcLetIn::Letting);
    EXPECT_TRUE(host_->Connecting());
    ASSERT_TRUE(ParseSdp(Hs().Accepted, answer, error)) << error;
    EXPECT_EQ(answer.Ufrag, "jOiN");
    EXPECT_EQ(answer.Pwd, "joinerpasswordjoinerpas");
    EXPECT_EQ(answer.Setup, TRtcDescription::Active);
    EXPECT_EQ(answer.Fingerprint[31], 0x0a);
    EXPECT_EQ(host_->LetIn(joiner_->Code()), TRtcLetIn::Busy);

    // A broken link is no invite; a joiner cannot let anyone in.
    TFakePeer::TState s;
    std::string link = host_->Code();
    link[link.size() / 2] = link[link.size() / 2] == 'x' ? 'y' : 'x';
    EXPECT_EQ(TRtcTransport::Join(std::make_unique<TFakePeer>(s), link, Options()), nullptr);
    EXPECT_EQ(joiner_->LetIn(joiner_->Code()), TRtcLetIn::NotRight);
}

TEST_F(RtcTransportTest, TheGameSeesWhatENetWouldShowIt)
{
    Pair();
    ASSERT_EQ(host_->LetIn(joiner_->Code()), TRtcLetIn::Letting);
    const std::vector<uint8_t> early{1, 2, 3};
    host_->Send(TNetChannel::Reliable, early); // nobody to send to yet
    EXPECT_TRUE(Hs().Sent.empty());
    Open(Hs());
    std::vector<TNetEvent> seen = Drain(*host_);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Kind, TNetEventKind::Connected);
    EXPECT_TRUE(host_->Connected());

    TFakePeer::TState& hs = Hs();
    hs.Reports.push_back({TRtcPeerEvent::Message, TNetChannel::Keys, {}, {}}); // a sign of life
    hs.Reports.push_back({TRtcPeerEvent::Message, TNetChannel::Keys, {7, 8}, {}});
    hs.Reports.push_back({TRtcPeerEvent::Message, TNetChannel::Reliable, std::vector<uint8_t>(NetMaxPacket + 1, 1), {}});
    hs.Reports.push_back({TRtcPeerEvent::Message, TNetChannel::Reliable, std::vector<uint8_t>(NetMaxPacket, 2), {}});
    seen = Drain(*host_);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Kind, TNetEventKind::Received);
    EXPECT_EQ(seen[0].Channel, TNetChannel::Keys);
    EXPECT_EQ(seen[0].Data, (std::vector<uint8_t>{7, 8}));
    EXPECT_EQ(seen[1].Channel, TNetChannel::Reliable);
    EXPECT_EQ(seen[1].Data.size(), NetMaxPacket);

    host_->Send(TNetChannel::Keys, early);
    ASSERT_EQ(hs.Sent.size(), 1u);
    EXPECT_EQ(hs.Sent[0].first, TNetChannel::Keys);

    // The other side closes: Left, the browser's connection closed, nothing more from it; the
    // host starts over with a new connection and, once it is described, a new invite.
    hs.Reports.push_back({TRtcPeerEvent::Closed, {}, {}, {}});
    hs.Reports.push_back({TRtcPeerEvent::Message, TNetChannel::Reliable, {1}, {}});
    const std::string firstInvite = host_->Code();
    seen = Drain(*host_);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Kind, TNetEventKind::Disconnected);
    EXPECT_EQ(seen[0].End, TNetEnd::Left);
    EXPECT_TRUE(hs.Closed);
    EXPECT_FALSE(host_->Connected());
    ASSERT_EQ(hostPeers_.size(), 2u);
    EXPECT_EQ(Hs().Offered, "+");
    EXPECT_TRUE(host_->Code().empty());
    Hs().Local = Description("nExT", "nextpasswordnextpassword", "actpass", {Reflexive});
    Drain(*host_);
    EXPECT_FALSE(host_->Code().empty());
    EXPECT_NE(host_->Code(), firstInvite);
    EXPECT_EQ(host_->LetIn(joiner_->Code()), TRtcLetIn::OtherInvite);
    EXPECT_EQ(host_->FailedAttempts(), 0u);

    // This side leaves: Left follows, and the browser closes.
    Open(js_);
    ASSERT_EQ(Drain(*joiner_).size(), 1u);
    joiner_->Disconnect();
    seen = Drain(*joiner_);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].End, TNetEnd::Left);
    EXPECT_TRUE(js_.Closed);
}

TEST_F(RtcTransportTest, SilenceAndAbsenceEndTheConnectionInTime)
{
    struct Case {
        const char* Name;
        bool Host;           // the host's side (after letting in), else the joiner's
        bool Connect;        // the channels open first
        bool Heard;          // the other side says something every 400 ms
        int64_t EndsAfterMs; // -1: goes on
        bool Seen;           // the game sees the end (a host's failed attempt it does not)
        TNetEnd End;
    };
    const Case cases[] = {
        {"a joiner never reached", false, false, false, 30000, true, TNetEnd::NoAnswer},
        {"a host whose answer never came through", true, false, false, 30000, false, TNetEnd::NoAnswer},
        {"a silent joiner", true, true, false, 2500, true, TNetEnd::TimedOut},
        {"a silent host", false, true, false, 2500, true, TNetEnd::TimedOut},
        {"a quiet game", true, true, true, -1, true, TNetEnd::Left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Pair();
        ASSERT_EQ(host_->LetIn(joiner_->Code()), TRtcLetIn::Letting);
        TRtcTransport& side = c.Host ? *host_ : *joiner_;
        TFakePeer::TState& s = c.Host ? Hs() : js_;
        if (c.Connect) {
            Open(s);
            ASSERT_EQ(Drain(side).size(), 1u);
        }
        const int64_t from = now_;
        int64_t ended = -1, seen = -1;
        TNetEnd end = TNetEnd::Left;
        for (int64_t t = 0; t <= 40000 && ended < 0; t += 100) {
            now_ = from + t;
            if (c.Heard && t % 400 == 0)
                s.Reports.push_back({TRtcPeerEvent::Message, TNetChannel::Keys, {}, {}});
            for (const TNetEvent& e : Drain(side))
                if (e.Kind == TNetEventKind::Disconnected) {
                    seen = t;
                    end = e.End;
                }
            if (s.Closed)
                ended = t;
        }
        EXPECT_EQ(ended, c.EndsAfterMs);
        EXPECT_EQ(seen, c.Seen ? c.EndsAfterMs : -1);
        if (c.Seen && c.EndsAfterMs >= 0) {
            EXPECT_EQ(end, c.End);
        }
        if (c.Host && c.EndsAfterMs >= 0) {
            // A host starts over at once, counting an attempt that never came through.
            EXPECT_EQ(hostPeers_.size(), 2u);
            EXPECT_EQ(host_->FailedAttempts(), c.Connect ? 0u : 1u);
            EXPECT_FALSE(host_->Over());
        }
        if (c.Connect) {
            // A side says something every 500 ms while it has nothing else to say: an empty
            // key message, which the other side's transport keeps to itself.
            size_t beats = 0;
            for (const auto& [channel, data] : s.Sent)
                beats += channel == TNetChannel::Keys && data.empty();
            const int64_t lived = ended < 0 ? 40000 : ended;
            EXPECT_GE(beats, static_cast<size_t>(lived / 500 - 1));
            EXPECT_LE(beats, static_cast<size_t>(lived / 500 + 1));
        }
    }
}

TEST_F(RtcTransportTest, AHostThatCannotMakeAnInviteStops)
{
    // A browser whose description cannot be put in an invite would give the same again: the host
    // says why and stops, instead of making connection after connection.
    host_ = NewHost(hostPeers_);
    Hs().Local = "v=0\r\na=ice-ufrag:abcd\r\n";
    EXPECT_TRUE(Drain(*host_).empty());
    EXPECT_TRUE(host_->Over());
    EXPECT_TRUE(Hs().Closed);
    EXPECT_EQ(hostPeers_.size(), 1u);
    EXPECT_NE(host_->Error().find("cannot be put in a code"), std::string::npos);
    EXPECT_TRUE(host_->Code().empty());
    // And one that says goodbye before anyone came.
    Pair();
    host_->Disconnect();
    EXPECT_TRUE(Drain(*host_).empty());
    EXPECT_TRUE(host_->Over());
    EXPECT_EQ(hostPeers_.size(), 1u);
}

TEST_F(RtcTransportTest, ABrowserThatFailsEndsTheAttempt)
{
    struct Case {
        const char* Name;
        TRtcPeerEvent Report;
        bool Connected;
        TNetEnd End;
    };
    const Case cases[] = {
        {"the invite's description refused", {TRtcPeerEvent::Failed, {}, {}, "no"}, false, TNetEnd::NoAnswer},
        {"the other side closed before the channels opened", {TRtcPeerEvent::Closed, {}, {}, {}}, false,
         TNetEnd::NoAnswer},
        {"the connection failed in play", {TRtcPeerEvent::Failed, {}, {}, "gone"}, true, TNetEnd::TimedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Pair();
        if (c.Connected) {
            Open(js_);
            Drain(*joiner_);
        }
        js_.Reports.push_back(c.Report);
        const std::vector<TNetEvent> seen = Drain(*joiner_);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].Kind, TNetEventKind::Disconnected);
        EXPECT_EQ(seen[0].End, c.End);
        EXPECT_FALSE(joiner_->Error().empty());
    }
}

} // namespace
