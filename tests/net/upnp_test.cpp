// What a UPnP router sends, read without trusting it: HTTP answers however the reads cut them
// (by length, in chunks, up to the end; and the malformed and the overlong), and the ports and
// addresses routers write.
#include "net/upnp.h"

#include <gtest/gtest.h>

namespace {

// How one answer ended for the reader. Step starts at More because that value is what lets feeding
// go on; the first Done or Bad stops it and is the result the tests look at.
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
    // Once the reader has said Done or Bad, later pieces are dropped, so the reader isn't fed past
    // its verdict and a later step can't overwrite it. Empty pieces are skipped too.
    const auto feed = [&](size_t from, size_t size) {
        if (out.Step == THttpReader::TStep::More && size > 0)
            out.Step = reader.Feed(answer.data() + from, size);
    };
    // A cut of 0 would leave an empty first piece, so it stands for the hardest split instead: one
    // byte per call, with every header name, line break and chunk size broken up.
    if (cut == 0) {
        for (size_t i = 0; i < answer.size(); ++i)
            feed(i, 1);
    } else {
        feed(0, cut);
        feed(cut, answer.size() - cut);
    }
    // Still wanting more here means the connection closed first. For a body with neither length
    // nor chunks that close is the proper end, and End() gives Done; for "Content-Length: 9" with
    // 5 bytes received it gives Bad.
    if (out.Step == THttpReader::TStep::More)
        out.Step = reader.End();
    out.Status = reader.Status;
    out.Body = reader.Body;
    return out;
}

TEST(Upnp, HttpAnswers)
{
    // The status line alone, with the headers still open: each case adds its own headers and the
    // blank line that ends them.
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    struct TCase {
        const char* Name;
        std::string Answer;
        int Status;
        std::string Body;
    };
    // The framing decides the body, not the bytes that came: length 2 takes "he" from "hello".
    // Chunk sizes are hexadecimal, so "A" announces the ten digits, and what follows the semicolon
    // in "6;x=1" is no part of the size. Header names and the word "chunked" match in either case.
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
        // Every split position is tried, since a reader that keeps state between calls tends to
        // fail just where a piece ends inside a "\r\n", a header name or a chunk size. The result
        // must not depend on the cut.
        for (size_t cut = 0; cut < c.Answer.size(); ++cut) {
            const TRead r = Read(c.Answer, cut);
            ASSERT_EQ(r.Step, THttpReader::TStep::Done) << c.Name << ", cut at " << cut;
            EXPECT_EQ(r.Status, c.Status) << c.Name;
            EXPECT_EQ(r.Body, c.Body) << c.Name << ", cut at " << cut;
        }
    }
    const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    // Each of these must end in Bad, whether while feeding or at End(). The size line of "0;" and
    // 100 letters is refused for its length alone: its size is valid and its line is ended. "a
    // body over the cap" names no length, so the limit has to be applied while the bytes come in.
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
        {"a size line past its cap, ended", chunked + "0;" + std::string(100, 'x') + "\r\n\r\n"},
        {"headers without end", ok + std::string(70000, 'h')},
        {"a body over the cap", ok + "\r\n" + std::string(70000, 'x')},
        {"chunks over the cap", chunked + [] {
             // Each chunk is a modest 0x1000 = 4096 bytes, but twenty make 81920, more than the
             // 70000 refused above. The cap therefore has to hold for the sum of the chunks, not
             // for each one.
             std::string s;
             for (int i = 0; i < 20; ++i)
                 s += "1000\r\n" + std::string(0x1000, 'x') + "\r\n";
             return s;
         }()},
    };
    for (const auto& [name, answer] : bad) {
        // Byte by byte, after the first byte, and in the middle. Trying every position, as for the
        // good answers, would feed a 70000-byte answer 70000 times over.
        for (const size_t cut : {size_t(0), size_t(1), answer.size() / 2}) {
            EXPECT_EQ(Read(answer, cut).Step, THttpReader::TStep::Bad) << name << ", cut at " << cut;
        }
    }
}

// A router's description with the given URLBase (none when empty) and connection service.
std::string Description(const std::string& base, const std::string& service, const std::string& control)
{
    // WANCommonInterfaceConfig comes first with a control address of its own, /cif, so a parser
    // that takes the first controlURL it meets fails; the address must come from the same service
    // element as the matching type, two device lists down. The arguments go in unescaped, which
    // lets a caller pass a character reference such as "&#10;".
    return "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">" +
           (base.empty() ? std::string() : "<URLBase>" + base + "</URLBase>") +
           "<device><deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType><deviceList>"
           "<device><deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType><serviceList><service>"
           "<serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType>"
           "<controlURL>/cif</controlURL></service></serviceList><deviceList><device>"
           "<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType><serviceList><service>"
           "<serviceType>" + service + "</serviceType><controlURL>" + control +
           "</controlURL></service></serviceList></device></deviceList></device></deviceList></device></root>";
}

TEST(Upnp, Descriptions)
{
    const std::string ip = "urn:schemas-upnp-org:service:WANIPConnection:1";
    const std::string at = "http://192.168.1.1:5000/rootDesc.xml";
    TUpnpRouter r;
    // Without a URLBase the relative control path is resolved against the place the description
    // came from, hence port 5000.
    ASSERT_TRUE(ParseUpnpDescription(Description("", ip, "/ctl/IPConn"), at, r));
    EXPECT_EQ(r.Address, 0xC0A80101u);
    EXPECT_EQ(r.Port, 5000);
    EXPECT_EQ(r.ControlPath, "/ctl/IPConn");
    EXPECT_EQ(r.ServiceType, ip);
    // A URLBase on the same machine may move control to another port, here 49000 instead of 5000.
    // The PPP connection service is accepted as well as the IP one.
    ASSERT_TRUE(ParseUpnpDescription(Description("http://192.168.1.1:49000/", "urn:schemas-upnp-org:service:WANPPPConnection:1", "/upnp/control"), at, r));
    EXPECT_EQ(r.Port, 49000);
    EXPECT_EQ(r.ControlPath, "/upnp/control");
    // Control elsewhere than on the device that answered: never followed.
    const std::pair<const char*, std::string> refused[] = {
        {"a base on another machine", Description("http://10.9.9.9:5000/", ip, "/ctl")},
        {"a control address on another machine", Description("", ip, "http://10.9.9.9:5000/ctl")},
        {"a control address by name", Description("", ip, "http://router.example:5000/ctl")},
        {"a service type that is no name", Description("", ip + "\"#x", "/ctl")},
        {"no WAN connection service", Description("", "urn:schemas-upnp-org:service:Layer3Forwarding:1", "/ctl")},
        {"a path with a line break", Description("", ip, "/ctl&#10;Host: x")},
        {"not XML", "HTTP/1.1 200 OK"},
        {"nothing", ""},
    };
    for (const auto& [name, body] : refused)
        EXPECT_FALSE(ParseUpnpDescription(body, at, r)) << name;
    // The description is a good one; the https address it came from is enough to refuse it.
    EXPECT_FALSE(ParseUpnpDescription(Description("", ip, "/ctl"), "https://192.168.1.1/rootDesc.xml", r));
}

TEST(Upnp, DiscoveryAnswers)
{
    // The address the datagram came from. The location must name this same machine in numbers, or
    // the answer is refused.
    const uint32_t router = 0xC0A80101;
    const std::string ok = "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: upnp:rootdevice\r\n";
    std::string location;
    // The header name is matched in any case, and the blanks on both sides of the value are
    // trimmed.
    ASSERT_TRUE(ParseSsdpAnswer(ok + "Location:  http://192.168.1.1:5000/rootDesc.xml \r\n\r\n", router, location));
    EXPECT_EQ(location, "http://192.168.1.1:5000/rootDesc.xml");
    // The case with zero bytes gives its length, 46, because a string built from the bare literal
    // would end at the first zero and lose the text after it.
    const std::pair<const char*, std::string> refused[] = {
        {"another machine's description", ok + "LOCATION: http://192.168.1.7:5000/rootDesc.xml\r\n\r\n"},
        {"a machine by name", ok + "LOCATION: http://router.example/rootDesc.xml\r\n\r\n"},
        {"an address with more after it", ok + std::string("LOCATION: http://192.168.1.1\0\0rootDesc.xml\r\n\r\n", 46)},
        {"not http", ok + "LOCATION: file:///etc/passwd\r\n\r\n"},
        {"no location", ok + "\r\n"},
        {"not a success", "HTTP/1.1 404 Not Found\r\nLOCATION: http://192.168.1.1:5000/d.xml\r\n\r\n"},
        {"a search, not an answer", "M-SEARCH * HTTP/1.1\r\nLOCATION: http://192.168.1.1:5000/d.xml\r\n\r\n"},
    };
    for (const auto& [name, datagram] : refused)
        EXPECT_FALSE(ParseSsdpAnswer(datagram, router, location)) << name;
}

TEST(Upnp, ActionAnswers)
{
    const std::string envelope = "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"x\"><s:Body>";
    const TUpnpAnswer any = ParseUpnpAnswer(
        200, envelope + "<u:AddAnyPortMappingResponse xmlns:u=\"y\"><NewReservedPort>24751</NewReservedPort>"
                        "<NewX></NewX></u:AddAnyPortMappingResponse></s:Body></s:Envelope>");
    EXPECT_TRUE(any.Ok);
    EXPECT_EQ(any.Value("NewReservedPort"), "24751");
    EXPECT_EQ(any.Value("NewX"), "");
    // A missing value reads the same as an empty one, so a caller can't tell NewY from NewX by
    // Value() alone.
    EXPECT_EQ(any.Value("NewY"), "");
    // Values as routers write them: with a prefix, with attributes; an element that holds
    // others is no value; a long value is cut short; only the first values are kept.
    std::string many = envelope + "<u:GetExternalIPAddressResponse xmlns:u=\"y\"><m:NewExternalIPAddress>"
                                  "11.22.33.44</m:NewExternalIPAddress><NewPort dt:dt=\"ui2\">5</NewPort>"
                                  "<Outer><Inner>1</Inner></Outer><NewLong>" + std::string(1000, '7') + "</NewLong>";
    // A hundred more values after the handful above: V10 falls within the first 32 and is kept,
    // V99 is far beyond them and reads as empty.
    for (int i = 0; i < 100; ++i)
        many += "<V" + std::to_string(i) + ">x</V" + std::to_string(i) + ">";
    const TUpnpAnswer values = ParseUpnpAnswer(200, many + "</u:GetExternalIPAddressResponse></s:Body></s:Envelope>");
    EXPECT_EQ(values.Value("NewExternalIPAddress"), "11.22.33.44");
    EXPECT_EQ(values.Value("NewPort"), "5");
    EXPECT_EQ(values.Value("Inner"), "1");
    EXPECT_EQ(values.Value("Outer"), "");
    EXPECT_EQ(values.Value("NewLong"), std::string(128, '7'));
    EXPECT_EQ(values.Value("V10"), "x");
    EXPECT_LE(values.Values.size(), 32u);
    EXPECT_EQ(values.Value("V99"), "");
    const std::string fault = envelope + "<s:Fault><detail><UPnPError><errorCode>718</errorCode>"
                                         "</UPnPError></detail></s:Fault></s:Body></s:Envelope>";
    // The code sits several elements deep in the fault and is still found.
    const TUpnpAnswer refused = ParseUpnpAnswer(500, fault);
    EXPECT_FALSE(refused.Ok);
    EXPECT_EQ(refused.ErrorCode, 718);
    // An error code in a success, or a failure without one, is no success either.
    EXPECT_FALSE(ParseUpnpAnswer(200, fault).Ok);
    // No error code is present here, so the status of 500 alone must keep Ok false.
    EXPECT_FALSE(ParseUpnpAnswer(500, envelope + "</s:Body></s:Envelope>").Ok);
}

TEST(Upnp, RoutersPorts)
{
    // 0 stands for "no port", so a written "0" and unreadable text come out alike. The range has
    // to be checked before narrowing to 16 bits: 99999 would otherwise wrap to 34463 and look like
    // a real port. The twenty-digit number doesn't fit even 64 bits, so it also tests overflow
    // while reading.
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
        {"", 0}, {"none", 0}, {"1.2.3", 0}, {"1.2.3.4.5", 0}, {"256.1.1.1", 0}, {"1.2.3.4x", 0},
        {"0.0.0.0", 0}, {"0.1.2.3", 0}, {"127.0.0.1", 0}, {"224.0.0.1", 0}, {"239.255.255.250", 0},
        {"240.0.0.1", 0}, {"255.255.255.255", 0},
    };
    for (const auto& [text, address] : cases)
        EXPECT_EQ(ParseUpnpAddress(text), address) << '"' << text << '"';
}

} // namespace
