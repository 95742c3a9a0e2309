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
    std::unique_ptr<TRtcTransport> NewHost(TFakePeer::TState& s)
    {
        return TRtcTransport::Host(std::make_unique<TFakePeer>(s), Options());
    }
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
        host_ = NewHost(hs_);
        hs_.Local = Description("hOsT", "hostpasswordhostpassword", "actpass", {HostCandidate, Reflexive});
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
    TFakePeer::TState hs_, js_;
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
        TFakePeer::TState s;
        auto host = NewHost(s);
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
    EXPECT_TRUE(hs_.Accepted.empty());

    // Letting in: refused codes change nothing; the right one reaches the host's browser.
    std::string wrong = joiner_->Code();
    wrong[5] = wrong[5] == 'A' ? 'B' : 'A';
    EXPECT_EQ(host_->LetIn(wrong), TRtcLetIn::NotRight);
    TFakePeer::TState other;
    auto otherHost = NewHost(other);
    other.Local = Description("oThR", "otherpasswordotherpassw", "actpass", {Reflexive});
    Drain(*otherHost);
    EXPECT_EQ(otherHost->LetIn(joiner_->Code()), TRtcLetIn::OtherInvite);
    EXPECT_TRUE(other.Accepted.empty());
    EXPECT_TRUE(hs_.Accepted.empty());
    EXPECT_EQ(host_->LetIn("here: " + joiner_->Code() + " !"), TRtcLetIn::Letting);
    ASSERT_TRUE(ParseSdp(hs_.Accepted, answer, error)) << error;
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
    EXPECT_TRUE(hs_.Sent.empty());
    Open(hs_);
    std::vector<TNetEvent> seen = Drain(*host_);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Kind, TNetEventKind::Connected);
    EXPECT_TRUE(host_->Connected());

    hs_.Reports.push_back({TRtcPeerEvent::Message, TNetChannel::Keys, {}, {}});                  // a sign of life
    hs_.Reports.push_back({TRtcPeerEvent::Message, TNetChannel::Keys, {7, 8}, {}});
    hs_.Reports.push_back({TRtcPeerEvent::Message, TNetChannel::Reliable, std::vector<uint8_t>(NetMaxPacket + 1, 1), {}});
    hs_.Reports.push_back({TRtcPeerEvent::Message, TNetChannel::Reliable, std::vector<uint8_t>(NetMaxPacket, 2), {}});
    seen = Drain(*host_);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Kind, TNetEventKind::Received);
    EXPECT_EQ(seen[0].Channel, TNetChannel::Keys);
    EXPECT_EQ(seen[0].Data, (std::vector<uint8_t>{7, 8}));
    EXPECT_EQ(seen[1].Channel, TNetChannel::Reliable);
    EXPECT_EQ(seen[1].Data.size(), NetMaxPacket);

    host_->Send(TNetChannel::Keys, early);
    ASSERT_EQ(hs_.Sent.size(), 1u);
    EXPECT_EQ(hs_.Sent[0].first, TNetChannel::Keys);

    // The other side closes: Left, the browser's connection closed, nothing more.
    hs_.Reports.push_back({TRtcPeerEvent::Closed, {}, {}, {}});
    hs_.Reports.push_back({TRtcPeerEvent::Message, TNetChannel::Reliable, {1}, {}});
    seen = Drain(*host_);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Kind, TNetEventKind::Disconnected);
    EXPECT_EQ(seen[0].End, TNetEnd::Left);
    EXPECT_TRUE(hs_.Closed);
    EXPECT_FALSE(host_->Connected());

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
        bool Host;          // the host's side (after letting in), else the joiner's
        bool Connect;       // the channels open first
        bool Heard;         // the other side says something every 400 ms
        int64_t EndsAfterMs; // -1: goes on
        TNetEnd End;
    };
    const Case cases[] = {
        {"a joiner never reached", false, false, false, 30000, TNetEnd::NoAnswer},
        {"a host whose answer never came through", true, false, false, 30000, TNetEnd::NoAnswer},
        {"a silent other side", true, true, false, 2500, TNetEnd::TimedOut},
        {"a silent host", false, true, false, 2500, TNetEnd::TimedOut},
        {"a quiet game", true, true, true, -1, TNetEnd::Left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        hs_ = {};
        js_ = {};
        Pair();
        ASSERT_EQ(host_->LetIn(joiner_->Code()), TRtcLetIn::Letting);
        TRtcTransport& side = c.Host ? *host_ : *joiner_;
        TFakePeer::TState& s = c.Host ? hs_ : js_;
        if (c.Connect) {
            Open(s);
            ASSERT_EQ(Drain(side).size(), 1u);
        }
        const int64_t from = now_;
        int64_t ended = -1;
        TNetEnd end = TNetEnd::Left;
        for (int64_t t = 0; t <= 40000 && ended < 0; t += 100) {
            now_ = from + t;
            if (c.Heard && t % 400 == 0)
                s.Reports.push_back({TRtcPeerEvent::Message, TNetChannel::Keys, {}, {}});
            for (const TNetEvent& e : Drain(side))
                if (e.Kind == TNetEventKind::Disconnected) {
                    ended = t;
                    end = e.End;
                }
        }
        EXPECT_EQ(ended, c.EndsAfterMs);
        if (c.EndsAfterMs >= 0) {
            EXPECT_EQ(end, c.End);
            EXPECT_TRUE(s.Closed);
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
        hs_ = {};
        js_ = {};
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
