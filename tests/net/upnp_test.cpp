// What a UPnP router sends, read without trusting it: HTTP answers however the reads cut them
// (by length, in chunks, up to the end; and the malformed and the overlong), and the ports and
// addresses routers write.
#include "net/upnp.h"

#include <gtest/gtest.h>

namespace {

struct TRead {
    THttpReader::TStep Step = THttpReader::TStep::More;
    int Status = 0;
    std::string Body;
};

// Feeds the answer in pieces: at `cut` and the rest, or byte by byte (cut 0), then the end of
// the connection if it is still wanted.
TRead Read(const std::string& answer, size_t cut)
{
    THttpReader reader;
    TRead out;
    const auto feed = [&](size_t from, size_t size) {
        if (out.Step == THttpReader::TStep::More && size > 0)
            out.Step = reader.Feed(answer.data() + from, size);
    };
    if (cut == 0) {
        for (size_t i = 0; i < answer.size(); ++i)
            feed(i, 1);
    } else {
        feed(0, cut);
        feed(cut, answer.size() - cut);
    }
    if (out.Step == THttpReader::TStep::More)
        out.Step = reader.End();
    out.Status = reader.Status;
    out.Body = reader.Body;
    return out;
}

TEST(Upnp, HttpAnswers)
{
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    struct TCase {
        const char* Name;
        std::string Answer;
        int Status;
        std::string Body;
    };
    const TCase good[] = {
        {"by length", ok + "Content-Length: 5\r\nServer: x\r\n\r\nhello", 200, "hello"},
        {"by length, more sent", ok + "content-length: 2\r\n\r\nhello", 200, "he"},
        {"bare line feeds", "HTTP/1.0 500 Internal\nContent-Length: 2\n\nab", 500, "ab"},
        {"chunked", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;x=1\r\n world\r\n0\r\n\r\n", 200, "hello world"},
        {"chunked, bare line feeds", "HTTP/1.1 200 OK\nTransfer-Encoding: Chunked\n\nA\n0123456789\n0\n\n", 200, "0123456789"},
        {"to the end", ok + "Connection: close\r\n\r\nto the end", 200, "to the end"},
        {"empty", ok + "Content-Length: 0\r\n\r\n", 200, ""},
    };
    for (const TCase& c : good) {
        for (size_t cut = 0; cut < c.Answer.size(); ++cut) {
            const TRead r = Read(c.Answer, cut);
            ASSERT_EQ(r.Step, THttpReader::TStep::Done) << c.Name << ", cut at " << cut;
            EXPECT_EQ(r.Status, c.Status) << c.Name;
            EXPECT_EQ(r.Body, c.Body) << c.Name << ", cut at " << cut;
        }
    }
    const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    const std::pair<const char*, std::string> bad[] = {
        {"no status", "HTTP/1.1\r\n\r\n"},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n"},
        {"a word for a status", "HTTP/1.1 OK\r\n\r\n"},
        {"a word for a length", ok + "Content-Length: many\r\n\r\nx"},
        {"a length over the cap", ok + "Content-Length: 70000\r\n\r\nx"},
        {"cut short by length", ok + "Content-Length: 9\r\n\r\nhello"},
        {"cut short in chunks", chunked + "5\r\nhel"},
        {"no last chunk", chunked + "5\r\nhello\r\n"},
        {"a chunk over the cap", chunked + "FFFFFFFF\r\nx"},
        {"a chunk longer than it says", chunked + "3\r\nhello\r\n0\r\n\r\n"},
        {"a size that is no number", chunked + "zz\r\nhello\r\n0\r\n\r\n"},
        {"a size line without end", chunked + std::string(200, '1')},
        {"headers without end", ok + std::string(70000, 'h')},
        {"a body over the cap", ok + "\r\n" + std::string(70000, 'x')},
        {"chunks over the cap", chunked + [] {
             std::string s;
             for (int i = 0; i < 20; ++i)
                 s += "1000\r\n" + std::string(0x1000, 'x') + "\r\n";
             return s;
         }()},
    };
    for (const auto& [name, answer] : bad) {
        for (const size_t cut : {size_t(0), size_t(1), answer.size() / 2}) {
            EXPECT_EQ(Read(answer, cut).Step, THttpReader::TStep::Bad) << name << ", cut at " << cut;
        }
    }
}

TEST(Upnp, RoutersPorts)
{
    const std::pair<const char*, uint16_t> cases[] = {
        {"24750", 24750}, {" 24750 ", 24750}, {"1", 1}, {"65535", 65535}, // as routers write them
        {"", 0},          {"abc", 0},         {"0", 0}, {"65536", 0},     {"99999", 0},
        {"-1", 0},        {"+5", 0},          {"0x10", 0}, {"24750x", 0}, {"1e3", 0},
        {"99999999999999999999", 0},
    };
    for (const auto& [text, port] : cases)
        EXPECT_EQ(ParseUpnpPort(text), port) << '"' << text << '"';
}

TEST(Upnp, RoutersAddresses)
{
    const std::pair<const char*, uint32_t> cases[] = {
        {"203.0.113.9", 0xCB007109u}, {"11.22.33.1", 0x0B162101u}, {"192.168.1.1", 0xC0A80101u},
        {"", 0}, {"none", 0}, {"1.2.3", 0}, {"1.2.3.4.5", 0}, {"256.1.1.1", 0},
        {"0.0.0.0", 0}, {"0.1.2.3", 0}, {"127.0.0.1", 0}, {"224.0.0.1", 0}, {"239.255.255.250", 0},
        {"240.0.0.1", 0}, {"255.255.255.255", 0},
    };
    for (const auto& [text, address] : cases)
        EXPECT_EQ(ParseUpnpAddress(text), address) << '"' << text << '"';
}

} // namespace
