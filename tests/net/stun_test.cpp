// STUN: the request's bytes, the answers a server may send (and the ones that must not be
// believed), and the client's repeats and choice of answer on a virtual clock.
#include "net/stun.h"

#include <gtest/gtest.h>

namespace {

const TStunTransactionId Id = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// A binding answer with the given attributes (type, value) after the header.
std::vector<uint8_t> Answer(const TStunTransactionId& id, std::vector<std::pair<uint16_t, std::vector<uint8_t>>> attributes,
                            uint16_t type = 0x0101)
{
    std::vector<uint8_t> out(20);
    out[0] = static_cast<uint8_t>(type >> 8);
    out[1] = static_cast<uint8_t>(type);
    out[4] = 0x21;
    out[5] = 0x12;
    out[6] = 0xA4;
    out[7] = 0x42;
    std::copy(id.begin(), id.end(), out.begin() + 8);
    for (const auto& [t, v] : attributes) {
        out.push_back(static_cast<uint8_t>(t >> 8));
        out.push_back(static_cast<uint8_t>(t));
        out.push_back(static_cast<uint8_t>(v.size() >> 8));
        out.push_back(static_cast<uint8_t>(v.size()));
        out.insert(out.end(), v.begin(), v.end());
        while (out.size() % 4)
            out.push_back(0);
    }
    const size_t length = out.size() - 20;
    out[2] = static_cast<uint8_t>(length >> 8);
    out[3] = static_cast<uint8_t>(length);
    return out;
}

// XOR-MAPPED-ADDRESS of 198.51.100.7:24750 as RFC 5389 writes it.
std::vector<uint8_t> XorMapped(uint32_t address = 0xC6336407, uint16_t port = 24750)
{
    const uint16_t p = static_cast<uint16_t>(port ^ 0x2112);
    const uint32_t a = address ^ 0x2112A442;
    return {0, 1, static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p), static_cast<uint8_t>(a >> 24),
            static_cast<uint8_t>(a >> 16), static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a)};
}

TEST(Stun, RequestBytes)
{
    const std::vector<uint8_t> r = EncodeStunRequest(Id);
    const std::vector<uint8_t> expected = {0, 1, 0, 0, 0x21, 0x12, 0xA4, 0x42, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(r, expected);
    EXPECT_TRUE(IsStunMessage(r));
}

TEST(Stun, Answers)
{
    const TStunEndpoint expected{0xC6336407, 24750};
    // A server of RFC 3489's time: the plain MAPPED-ADDRESS.
    const std::vector<uint8_t> plainMapped = {0, 1, 0x60, 0xAE, 198, 51, 100, 7};
    const std::vector<uint8_t> software = {'c', 'o', 't', 'u', 'r', 'n', '!'}; // 7 bytes: padded
    const std::vector<uint8_t> ipv6 = {0, 2, 0x41, 0xBC, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Data;
        std::optional<TStunEndpoint> Expected;
    };
    TStunTransactionId other = Id;
    other[11] ^= 1;
    std::vector<uint8_t> truncated = Answer(Id, {{0x0020, XorMapped()}});
    truncated.pop_back();
    std::vector<uint8_t> overlong = Answer(Id, {{0x0020, XorMapped()}});
    overlong[23] = 40; // the attribute says it runs past the end
    std::vector<uint8_t> noCookie = Answer(Id, {{0x0020, XorMapped()}});
    noCookie[4] = 0;
    const TCase cases[] = {
        {"xor-mapped", Answer(Id, {{0x0020, XorMapped()}}), expected},
        {"after an odd-sized attribute", Answer(Id, {{0x8022, software}, {0x0020, XorMapped()}}), expected},
        {"plain mapped only", Answer(Id, {{0x0001, plainMapped}}), expected},
        {"xor-mapped wins over plain", Answer(Id, {{0x0001, {0, 1, 0, 9, 10, 0, 0, 1}}, {0x0020, XorMapped()}}), expected},
        {"another transaction", Answer(other, {{0x0020, XorMapped()}}), std::nullopt},
        {"an error answer", Answer(Id, {{0x0020, XorMapped()}}, 0x0111), std::nullopt},
        {"a request, not an answer", Answer(Id, {{0x0020, XorMapped()}}, 0x0001), std::nullopt},
        {"no address", Answer(Id, {{0x8022, software}}), std::nullopt},
        {"IPv6 only", Answer(Id, {{0x0020, ipv6}}), std::nullopt},
        {"address too short", Answer(Id, {{0x0020, {0, 1, 0, 0}}}), std::nullopt},
        {"port 0", Answer(Id, {{0x0020, XorMapped(0xC6336407, 0)}}), std::nullopt},
        // Addresses no machine has: a code made of them would send to many or to none.
        {"0/8", Answer(Id, {{0x0020, XorMapped(0x00010203)}}), std::nullopt},
        {"multicast", Answer(Id, {{0x0020, XorMapped(0xE0000001)}}), std::nullopt},
        {"reserved", Answer(Id, {{0x0020, XorMapped(0xF0000001)}}), std::nullopt},
        {"broadcast", Answer(Id, {{0x0020, XorMapped(0xFFFFFFFF)}}), std::nullopt},
        {"the last unicast address", Answer(Id, {{0x0020, XorMapped(0xDFFFFFFF)}}), TStunEndpoint{0xDFFFFFFF, 24750}},
        {"cut short", truncated, std::nullopt},
        {"an attribute past the end", overlong, std::nullopt},
        {"no magic cookie", noCookie, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DecodeStunAnswer(c.Data, Id), c.Expected);
    }
    // The game's own datagrams are never taken for STUN: an ENet header, a discovery probe.
    const std::vector<uint8_t> enet = {0x80, 0x00, 0x12, 0x34, 0x82, 0xFF, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> probe = {'Q', 'V', 1, 1, 0, 0, 0, 7};
    EXPECT_FALSE(IsStunMessage(enet));
    EXPECT_FALSE(IsStunMessage(probe));
}

TEST(Stun, ClientRepeatsThenGivesUp)
{
    TStunClient client;
    const TStunEndpoint a{0x0A000001, 3478}, b{0x0A000002, 3479};
    client.Start({a, b}, 1000);
    std::vector<uint64_t> sentAt;
    for (uint64_t now = 1000; now < 40000 && client.State() == TStunClient::TState::Asking; now += 10) {
        const auto due = client.Due(now);
        if (!due.empty()) {
            ASSERT_EQ(due.size(), 2u);
            EXPECT_EQ(due[0].To, a);
            EXPECT_EQ(due[1].To, b);
            EXPECT_NE(due[0].Data, due[1].Data); // a transaction of its own per server
            sentAt.push_back(now);
        }
    }
    EXPECT_EQ(sentAt, (std::vector<uint64_t>{1000, 1500, 2500, 4500, 8500}));
    EXPECT_EQ(client.State(), TStunClient::TState::Failed);
    TStunClient none;
    none.Start({}, 0);
    EXPECT_EQ(none.State(), TStunClient::TState::Failed);
}

TEST(Stun, ClientBelievesOnlyTheServerItAsked)
{
    TStunClient client;
    const TStunEndpoint server{0x0A000001, 3478}, stranger{0x0A000009, 3478};
    client.Start({server}, 0);
    const auto due = client.Due(0);
    ASSERT_EQ(due.size(), 1u);
    TStunTransactionId id{};
    std::copy(due[0].Data.begin() + 8, due[0].Data.end(), id.begin());
    const std::vector<uint8_t> good = Answer(id, {{0x0020, XorMapped()}});
    // The right answer from another address, or from the server's address on another port,
    // is swallowed (it is STUN) but not believed.
    EXPECT_TRUE(client.Take(good, stranger));
    EXPECT_TRUE(client.Take(good, {server.Address, 3479}));
    EXPECT_EQ(client.State(), TStunClient::TState::Asking);
    // Another transaction from the server itself: the same.
    TStunTransactionId other = id;
    other[0] ^= 0xFF;
    EXPECT_TRUE(client.Take(Answer(other, {{0x0020, XorMapped()}}), server));
    EXPECT_EQ(client.State(), TStunClient::TState::Asking);
    // Not STUN at all: left to the caller.
    EXPECT_FALSE(client.Take(std::vector<uint8_t>{'Q', 'V', 1, 1, 0, 0, 0, 7}, server));
    EXPECT_TRUE(client.Take(good, server));
    ASSERT_EQ(client.State(), TStunClient::TState::Learned);
    EXPECT_EQ(client.Mapped(), (TStunEndpoint{0xC6336407, 24750}));
    EXPECT_TRUE(client.Due(100000).empty()); // nothing more is sent
}

TEST(Stun, ServerNames)
{
    std::vector<TStunEndpoint> out;
    std::string error;
    ASSERT_TRUE(ResolveStunServer("127.0.0.1", out, error)) << error;
    ASSERT_TRUE(ResolveStunServer("127.0.0.2:19302", out, error)) << error;
    ASSERT_TRUE(ResolveStunServer("127.0.0.1", out, error)) << error; // a repeat is kept once
    EXPECT_EQ(out, (std::vector<TStunEndpoint>{{0x7F000001, 3478}, {0x7F000002, 19302}}));
    for (const char* bad : {"127.0.0.1:", "127.0.0.1:0", "127.0.0.1:65536", "127.0.0.1:x", ":3478"})
        EXPECT_FALSE(ResolveStunServer(bad, out, error)) << bad;
    EXPECT_EQ(out.size(), 2u);
}

TEST(Stun, AddressesOfAName)
{
    // A name with many addresses gives two; ones that cannot be asked, and ones known
    // already, do not count.
    struct TCase {
        const char* Name;
        std::vector<uint32_t> Found;
        std::vector<TStunEndpoint> Known, Expected;
    };
    const TStunEndpoint a{0x0A000001, 3478}, b{0x0A000002, 3478}, c{0x0A000003, 3478};
    const TCase cases[] = {
        {"many", {0x0A000001, 0x0A000002, 0x0A000003, 0x0A000004}, {}, {a, b}},
        {"one", {0x0A000003}, {}, {c}},
        {"not askable first", {0xFFFFFFFF, 0xE0000001, 0x00000001, 0xF0000000, 0x0A000001, 0x0A000002, 0x0A000003}, {}, {a, b}},
        {"known first", {0x0A000001, 0x0A000001, 0x0A000002, 0x0A000003}, {a}, {a, b, c}},
        {"none", {}, {c}, {c}},
    };
    for (const TCase& t : cases) {
        std::vector<TStunEndpoint> out = t.Known;
        AddStunEndpoints(t.Found, 3478, out);
        EXPECT_EQ(out, t.Expected) << t.Name;
    }
}

TEST(Stun, ClientAsksAFewServersAtMost)
{
    std::vector<TStunEndpoint> servers;
    for (uint32_t i = 1; i <= 40; ++i)
        servers.push_back({0x0A000000 + i, 3478});
    TStunClient client;
    client.Start(servers, 0);
    const auto due = client.Due(0);
    ASSERT_EQ(due.size(), TStunClient::MaxServers);
    EXPECT_EQ(due.front().To, servers.front());
}

} // namespace
