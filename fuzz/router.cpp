// What a UPnP router may send, from a device on the LAN that lies: a discovery answer, an HTTP
// answer read as the reads cut it, and the description or action answer it carries. Nothing may
// fault, an answer read in pieces must read as it does whole, and nothing kept passes the cap.
//
// Input: [what][cut seed] then the bytes the router sends.
#include "net/upnp.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "router: %s\n", what);
    std::abort();
}

struct TRead {
    THttpReader::TStep Step = THttpReader::TStep::More;
    int Status = 0;
    std::string Body;
    bool operator==(const TRead&) const = default;
};

// The answer in pieces of 1 to 64 bytes, their sizes drawn from the seed (0: all at once).
TRead Read(std::string_view answer, uint32_t seed)
{
    THttpReader reader;
    TRead out;
    for (size_t at = 0; at < answer.size() && out.Step == THttpReader::TStep::More;) {
        size_t size = answer.size() - at;
        if (seed) {
            seed = seed * 1103515245u + 12345u;
            size = std::min<size_t>(size, 1 + (seed >> 16) % 64);
        }
        out.Step = reader.Feed(answer.data() + at, size);
        at += size;
    }
    if (out.Step == THttpReader::TStep::More)
        out.Step = reader.End();
    out.Status = reader.Status;
    out.Body = out.Step == THttpReader::TStep::Done ? reader.Body : std::string();
    if (reader.Body.size() > UpnpMaxAnswerBytes)
        Fail("a body past the cap");
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    switch (data[0] % 3) {
    case 0: {
        const TRead whole = Read(bytes, 0);
        if (!(Read(bytes, data[1] + 1u) == whole))
            Fail("an answer read in pieces reads otherwise than whole");
        if (whole.Step == THttpReader::TStep::Done) {
            const TUpnpAnswer answer = ParseUpnpAnswer(whole.Status, whole.Body);
            if (answer.Ok && answer.ErrorCode != 0)
                Fail("a success with an error code");
            ParseUpnpPort(answer.Value("NewReservedPort"));
            ParseUpnpAddress(answer.Value("NewExternalIPAddress"));
            TUpnpRouter router;
            if (ParseUpnpDescription(whole.Body, "http://192.168.1.1:5000/rootDesc.xml", router) &&
                router.Address != 0xC0A80101u)
                Fail("a description's control on another machine was taken");
        }
        break;
    }
    case 1: {
        std::string location;
        if (ParseSsdpAnswer(bytes, 0xC0A80101u, location)) {
            for (char& c : location)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const std::string self = "http://192.168.1.1";
            if (location.rfind(self, 0) != 0 || (location.size() > self.size() && location[self.size()] != ':' &&
                                                 location[self.size()] != '/'))
                Fail("a discovery answer naming another machine was taken");
        }
        break;
    }
    default: {
        // What a router writes for a port or an address.
        if (ParseUpnpPort(bytes) != 0 && bytes.find_first_not_of(" \t\r0123456789") != std::string_view::npos)
            Fail("a port taken from more than digits");
        ParseUpnpAddress(bytes);
        break;
    }
    }
    return 0;
}
