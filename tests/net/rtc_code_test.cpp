// The codes that bring two pages together: what a browser's description holds comes back out of
// them, they stay short enough for a link and a chat line, and a code that was changed, cut, or
// made for another invite is refused.
#include "net/rtc_code.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A description as Chromium writes it once its candidates are in: a local address hidden behind
// a name, one shown, what a STUN server saw (IPv4 and IPv6), a second component's and a TCP
// candidate (neither of which a data channel uses), and one that names no address of ours.
const std::string ChromeOffer =
    "v=0\r\n"
    "o=- 2127155963672302851 2 IN IP4 127.0.0.1\r\n"
    "s=-\r\n"
    "t=0 0\r\n"
    "a=group:BUNDLE 0\r\n"
    "a=extmap-allow-mixed\r\n"
    "a=msid-semantic: WMS\r\n"
    "m=application 57965 UDP/DTLS/SCTP webrtc-datachannel\r\n"
    "c=IN IP4 10.9.0.1\r\n"
    "a=candidate:2405923842 1 udp 2113937151 47443ade-3ded-48cf-b8d5-426188713c60.local 57056 typ host generation 0 "
    "network-cost 999\r\n"
    "a=candidate:2515808819 1 udp 2113937151 10.9.0.1 57965 typ host generation 0 network-cost 999\r\n"
    "a=candidate:1 2 udp 2113937150 10.9.0.1 57966 typ host generation 0\r\n"
    "a=candidate:3 1 tcp 1518280447 10.9.0.1 9 typ host tcptype active generation 0\r\n"
    "a=candidate:4 1 udp 2113937151 somewhere.example 5000 typ host generation 0\r\n"
    "a=candidate:842163049 1 udp 1677729535 203.0.113.7 40001 typ srflx raddr 0.0.0.0 rport 0 generation 0 "
    "network-cost 999\r\n"
    "a=candidate:842163050 1 UDP 1677729279 2001:db8:0:12::a0 40002 typ srflx raddr :: rport 0 generation 0\r\n"
    "a=ice-ufrag:K3+z\r\n"
    "a=ice-pwd:heBmzGCjcXkg1riAKIOgFd6L\r\n"
    "a=ice-options:trickle\r\n"
    "a=fingerprint:sha-256 7B:89:03:28:AF:DF:07:01:94:9E:63:0D:77:0A:99:D0:CA:F3:E6:BE:64:2B:FB:BC:91:CB:6A:75:D1:32:8C:7F\r\n"
    "a=setup:actpass\r\n"
    "a=mid:0\r\n"
    "a=sctp-port:5000\r\n"
    "a=max-message-size:262144\r\n";

TRtcCandidate V4(TRtcCandidate::TType type, std::array<uint8_t, 4> a, uint16_t port)
{
    TRtcCandidate c;
    c.Type = type;
    c.Family = TRtcCandidate::V4;
    std::copy(a.begin(), a.end(), c.Address.begin());
    c.Port = port;
    return c;
}

TRtcDescription Offer()
{
    TRtcDescription d;
    std::string error;
    EXPECT_TRUE(ParseSdp(ChromeOffer, d, error)) << error;
    return d;
}

// An answer as a joiner's page makes it: other credentials, another certificate.
TRtcDescription Answer()
{
    TRtcDescription d;
    d.Answer = true;
    d.Setup = TRtcDescription::Active;
    d.Ufrag = "AfRt";
    d.Pwd = "NDmz6BERKUH1LU/96oVnQuqF";
    for (size_t i = 0; i < d.Fingerprint.size(); ++i)
        d.Fingerprint[i] = static_cast<uint8_t>(0xF0 - 7 * i);
    d.Candidates = {V4(TRtcCandidate::ServerReflexive, {198, 51, 100, 20}, 61000),
                    V4(TRtcCandidate::Host, {192, 168, 1, 33}, 61000)};
    return d;
}

uint32_t Crc(const std::vector<uint8_t>& bytes)
{
    uint32_t crc = 0xFFFFFFFF;
    for (const uint8_t b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0);
    }
    return ~crc;
}

const std::string Link = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::vector<uint8_t> LinkBytes(const std::string& text)
{
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0;
    for (const char c : text) {
        acc = acc << 6 | static_cast<uint32_t>(Link.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(acc >> bits));
        }
    }
    return out;
}

std::string LinkText(const std::vector<uint8_t>& bytes)
{
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (const uint8_t b : bytes) {
        acc = acc << 8 | b;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += Link[acc >> bits & 63];
        }
    }
    if (bits)
        out += Link[acc << (6 - bits) & 63];
    return out;
}

TEST(RtcCode, ReadsWhatABrowserDescribes)
{
    const TRtcDescription d = Offer();
    EXPECT_EQ(d.Ufrag, "K3+z");
    EXPECT_EQ(d.Pwd, "heBmzGCjcXkg1riAKIOgFd6L");
    EXPECT_EQ(d.Setup, TRtcDescription::ActPass);
    EXPECT_EQ(d.Fingerprint[0], 0x7B);
    EXPECT_EQ(d.Fingerprint[31], 0x7F);
    // The second component's, the TCP one and the name that is not a browser's own are left out.
    ASSERT_EQ(d.Candidates.size(), 4u);
    EXPECT_EQ(d.Candidates[0].Family, TRtcCandidate::Mdns);
    EXPECT_EQ(d.Candidates[0].Address[0], 0x47);
    EXPECT_EQ(d.Candidates[0].Address[15], 0x60);
    EXPECT_EQ(d.Candidates[1], V4(TRtcCandidate::Host, {10, 9, 0, 1}, 57965));
    EXPECT_EQ(d.Candidates[2], V4(TRtcCandidate::ServerReflexive, {203, 0, 113, 7}, 40001));
    EXPECT_EQ(d.Candidates[3].Family, TRtcCandidate::V6);
    const std::array<uint8_t, 16> v6{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0x12, 0, 0, 0, 0, 0, 0, 0, 0xa0};
    EXPECT_EQ(d.Candidates[3].Address, v6);

    // What a description must have.
    struct Case {
        const char* Name;
        std::string From, To;
    };
    const Case broken[] = {
        {"no user fragment", "a=ice-ufrag:K3+z\r\n", ""},
        {"no fingerprint", "a=fingerprint:sha-256", "a=fingerprint-not:sha-256"},
        {"a SHA-1 fingerprint", "sha-256 7B:89:03:28:AF:DF:07:01:94:9E:63:0D:77:0A:99:D0:CA:F3:E6:BE:64:2B:FB:BC:91:CB:6A:75:D1:32:8C:7F",
         "sha-1 7B:89:03:28:AF:DF:07:01:94:9E:63:0D:77:0A:99:D0:CA:F3:E6:BE"},
        {"a password too short for a code", "heBmzGCjcXkg1riAKIOgFd6L", "heBmzGCjcXkg"},
        {"a character no ICE password has", "heBmzGCjcXkg1riAKIOgFd6L", "heBmzGCjcXkg1riAKIOgFd6="},
    };
    for (const Case& c : broken) {
        SCOPED_TRACE(c.Name);
        std::string sdp = ChromeOffer;
        sdp.replace(sdp.find(c.From), c.From.size(), c.To);
        TRtcDescription out;
        std::string error;
        EXPECT_FALSE(ParseSdp(sdp, out, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(RtcCode, CodesCarryTheDescriptionAndStayShort)
{
    const TRtcDescription offer = Offer();
    const std::string invite = EncodeInvite(offer);
    SCOPED_TRACE(invite);
    EXPECT_EQ(invite.find_first_not_of(Link), std::string::npos);
    // A link of a page at a long address, with the invite, stays under about 200 characters.
    const std::string link = "https://html-classic.itch.zone/html/12345678/index.html#join=" + invite;
    EXPECT_LE(link.size(), 200u);
    const std::optional<TRtcDescription> back = DecodeInvite(invite);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Ufrag, offer.Ufrag);
    EXPECT_EQ(back->Pwd, offer.Pwd);
    EXPECT_EQ(back->Fingerprint, offer.Fingerprint);
    EXPECT_EQ(back->Setup, TRtcDescription::ActPass);
    EXPECT_FALSE(back->Answer);
    // What the routers show comes first; the local address and the name follow while they fit.
    ASSERT_GE(back->Candidates.size(), 2u);
    EXPECT_EQ(back->Candidates[0], offer.Candidates[2]);
    EXPECT_EQ(back->Candidates[1], offer.Candidates[3]);
    EXPECT_EQ(DecodeInvite(std::string(InviteInAddress(link + ").")))->Candidates, back->Candidates);

    // The description written back for the other browser says the same.
    TRtcDescription reread;
    std::string error;
    const std::string sdp = WriteSdp(*back);
    ASSERT_TRUE(ParseSdp(sdp, reread, error)) << error;
    reread.Answer = back->Answer;
    EXPECT_EQ(reread, *back);
    EXPECT_NE(sdp.find("a=setup:actpass\r\n"), std::string::npos);
    EXPECT_NE(sdp.find("m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n"), std::string::npos);

    const TRtcDescription answer = Answer();
    const std::string code = EncodeAnswer(answer, *back);
    SCOPED_TRACE(code);
    EXPECT_LE(code.size(), 150u);
    EXPECT_EQ(code.find_first_not_of("0123456789ABCDEFGHJKMNPQRSTVWXYZ"), std::string::npos);
    TRtcDescription got;
    ASSERT_EQ(DecodeAnswer(code, offer, got), TRtcAnswerCheck::Right);
    EXPECT_EQ(got, answer);
    EXPECT_NE(WriteSdp(got).find("a=setup:active\r\n"), std::string::npos);
    // Read as a person or a chat program may pass it on.
    std::string lower = code;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(DecodeAnswer(lower.substr(0, 40) + "-" + lower.substr(40, 40) + " " + lower.substr(80), offer, got),
              TRtcAnswerCheck::Right);
    // Each code is refused as the other.
    EXPECT_FALSE(DecodeInvite(code).has_value());
    EXPECT_EQ(DecodeAnswer(invite, offer, got), TRtcAnswerCheck::NotRight);
}

TEST(RtcCode, ChangedCutOrForeignCodesAreRefused)
{
    const TRtcDescription offer = Offer();
    const std::string invite = EncodeInvite(offer);
    const std::string answer = EncodeAnswer(Answer(), offer);
    TRtcDescription got;
    const std::string answerChars = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    // Every character changed to every other, every one left out, every two neighbours swapped.
    for (size_t at = 0; at < invite.size(); ++at) {
        for (const char c : Link)
            if (c != invite[at]) {
                std::string bad = invite;
                bad[at] = c;
                EXPECT_FALSE(DecodeInvite(bad).has_value()) << bad;
            }
        EXPECT_FALSE(DecodeInvite(invite.substr(0, at) + invite.substr(at + 1)).has_value()) << at;
        if (at + 1 < invite.size() && invite[at] != invite[at + 1]) {
            std::string swapped = invite;
            std::swap(swapped[at], swapped[at + 1]);
            EXPECT_FALSE(DecodeInvite(swapped).has_value()) << swapped;
        }
    }
    for (size_t at = 0; at < answer.size(); ++at) {
        for (const char c : answerChars)
            if (c != answer[at]) {
                std::string bad = answer;
                bad[at] = c;
                EXPECT_EQ(DecodeAnswer(bad, offer, got), TRtcAnswerCheck::NotRight) << bad;
            }
        EXPECT_EQ(DecodeAnswer(answer.substr(0, at) + answer.substr(at + 1), offer, got), TRtcAnswerCheck::NotRight);
    }
    EXPECT_EQ(DecodeAnswer(answer + "2", offer, got), TRtcAnswerCheck::NotRight);
    EXPECT_FALSE(DecodeInvite(invite + "A").has_value());
    EXPECT_FALSE(DecodeInvite("").has_value());

    // A whole answer made for another invite: the page that made it was reloaded, or it is
    // another host's.
    TRtcDescription other = offer;
    other.Pwd[3] = other.Pwd[3] == 'a' ? 'b' : 'a';
    EXPECT_EQ(DecodeAnswer(EncodeAnswer(Answer(), other), offer, got), TRtcAnswerCheck::OtherInvite);
    other = offer;
    other.Fingerprint[31] ^= 1;
    EXPECT_EQ(DecodeAnswer(EncodeAnswer(Answer(), other), offer, got), TRtcAnswerCheck::OtherInvite);
}

TEST(RtcCode, AnInviteNamingAnAddressNobodyShouldBeSentToIsRefused)
{
    // Made by hand with a right CRC: a code that names its candidate's address anew.
    TRtcDescription one = Offer();
    one.Candidates = {V4(TRtcCandidate::ServerReflexive, {203, 0, 113, 7}, 40001)};
    const std::vector<uint8_t> good = LinkBytes(EncodeInvite(one));
    // The candidate's address starts 7 bytes before the end (address, port, CRC after it).
    const size_t at = good.size() - 4 - 2 - 4;
    ASSERT_EQ(good[at], 203);
    auto with = [&](std::array<uint8_t, 4> address, uint16_t port) {
        std::vector<uint8_t> bytes(good.begin(), good.end() - 4);
        std::copy(address.begin(), address.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        bytes[at + 4] = static_cast<uint8_t>(port >> 8);
        bytes[at + 5] = static_cast<uint8_t>(port);
        const uint32_t crc = Crc(bytes);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<uint8_t>(crc >> shift));
        return DecodeInvite(LinkText(bytes)).has_value();
    };
    EXPECT_TRUE(with({198, 51, 100, 1}, 3478)); // the forging itself is right
    const std::array<uint8_t, 4> refused[] = {{0, 0, 0, 0}, {0, 1, 2, 3}, {127, 0, 0, 1}, {224, 0, 0, 251},
                                              {239, 255, 255, 250}, {240, 0, 0, 1}, {255, 255, 255, 255}};
    for (const auto& a : refused)
        EXPECT_FALSE(with(a, 3478)) << int(a[0]) << "." << int(a[1]) << "." << int(a[2]) << "." << int(a[3]);
    EXPECT_FALSE(with({198, 51, 100, 1}, 0));
}

TEST(RtcCode, CandidatesAreChosenForThoseElsewhereFirst)
{
    std::vector<TRtcCandidate> all;
    for (uint8_t i = 1; i <= 4; ++i)
        all.push_back(V4(TRtcCandidate::Host, {192, 168, 1, i}, 5000));
    for (uint8_t i = 1; i <= 3; ++i)
        all.push_back(V4(TRtcCandidate::ServerReflexive, {203, 0, 113, i}, 6000));
    // The same address twice, as a router that keeps the port shows it.
    all.push_back(V4(TRtcCandidate::ServerReflexive, {203, 0, 113, 1}, 6000));
    const std::vector<TRtcCandidate> chosen = ChooseCandidates(all);
    ASSERT_EQ(chosen.size(), 3u);
    EXPECT_EQ(chosen[0], all[4]);
    EXPECT_EQ(chosen[1], all[5]);
    EXPECT_EQ(chosen[2], all[0]);
    EXPECT_TRUE(ChooseCandidates({}).empty());
}

TEST(RtcCode, AnAnswerIsPickedOutOfAChatLine)
{
    const TRtcDescription offer = Offer();
    const std::string code = EncodeAnswer(Answer(), offer);
    const std::string other = EncodeAnswer(Answer(), Answer());
    struct Case {
        std::string Text, Want;
    };
    const Case cases[] = {
        {code, code},
        {"Here it is: " + code + ". Hurry!", code},
        {"\"" + code + "\"", code},
        {"  " + code.substr(0, 50) + "\n" + code.substr(50) + "  ", code},
        {"old one " + other + " new one " + code, code},
        {"the one from before: " + other, other}, // to be refused as another invite's
        // Nothing right in it: the longest word of code symbols, to be refused as not right.
        {"my code is " + code.substr(1), code.substr(1)},
        {"hello there", "hello"},
        {"!!! ... ???", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(AnswerInText(c.Text, offer), c.Want);
    }
}

} // namespace
