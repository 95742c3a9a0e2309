/*
 * Finds UPnP routers on the local network and calls actions on their connection service. Discovery
 * multicasts searches, collects the description URLs from the answers, then fetches each
 * description over HTTP to learn the control path and service type; UpnpCall posts a SOAP request
 * there and parses the answer. Every network wait takes a TUpnpBudget, so one deadline and one
 * abort flag bound the whole chain. What routers send is held to fixed sizes and checked before it
 * goes into a later request.
 */
#include "net/upnp.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif
#include <miniupnpc/igd_desc_parse.h>
#include <miniupnpc/miniupnpc.h>

namespace {

using Clock = std::chrono::steady_clock;

// A router that closes its end early must not end the program by SIGPIPE.
#ifdef MSG_NOSIGNAL
constexpr int SendFlags = MSG_NOSIGNAL;
#else
constexpr int SendFlags = 0;
#endif

// A wait is cut into slices this long, so that a call-off is seen soon.
constexpr int AbortCheckMs = 20;
// Discovery ends this long after the last answer once one has come (a router answers each
// kind of search at once, in a burst).
constexpr int QuietAfterAnswerMs = 200;
constexpr size_t MaxUrlLength = 256;
constexpr size_t MaxChunkLine = 80; // a chunk's size line, extensions and all
// An action's answer: the values kept, and the characters kept of each name and value.
constexpr size_t MaxAnswerValues = 32;
constexpr size_t MaxValueLength = 128;

#ifdef _WIN32
using TSocket = SOCKET;
const TSocket NoSocket = INVALID_SOCKET;
void CloseSocket(TSocket s) { closesocket(s); }
bool SetNonBlocking(TSocket s)
{
    u_long on = 1;
    return ioctlsocket(s, FIONBIO, &on) == 0;
}
// Must follow the failed call directly, before another socket call replaces the error. A connect
// still under way and an interrupted call count as well, since the remedy is the same: wait and
// try again.
bool WouldBlock()
{
    const int e = WSAGetLastError();
    return e == WSAEWOULDBLOCK || e == WSAEINPROGRESS || e == WSAEINTR;
}
#else
using TSocket = int;
const TSocket NoSocket = -1;
void CloseSocket(TSocket s) { close(s); }
bool SetNonBlocking(TSocket s)
{
    // The flags are read first so that setting the new one keeps the others.
    const int flags = fcntl(s, F_GETFL, 0);
    return flags >= 0 && fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}
bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS || errno == EINTR; }
#endif

// Owns a socket for the length of one exchange.
struct TSocketHolder {
    TSocket S = NoSocket;
    explicit TSocketHolder(TSocket s) : S(s) {}
    ~TSocketHolder()
    {
        if (S != NoSocket)
            CloseSocket(S);
    }
    // A copy would close the same socket a second time.
    TSocketHolder(const TSocketHolder&) = delete;
    TSocketHolder& operator=(const TSocketHolder&) = delete;
};

// Waits until the socket can be read (or written). 1: ready (or failed: the next call says
// which); 0: the budget is spent or called off.
int WaitSocket(TSocket s, bool write, const TUpnpBudget& budget)
{
    for (;;) {
        // Asked anew on each turn, so both the deadline and a call-off are noticed within one
        // slice.
        const int left = budget.LeftMs();
        if (left <= 0)
            return 0;
        const int slice = std::min(left, AbortCheckMs);
#ifdef _WIN32
        // select overwrites its sets, so they are filled again for each slice.
        fd_set ready, failed;
        FD_ZERO(&ready);
        FD_ZERO(&failed);
        FD_SET(s, &ready);
        FD_SET(s, &failed); // a refused connect shows here
        timeval wait{slice / 1000, (slice % 1000) * 1000};
        // Winsock ignores the first argument. An error gives a nonzero result too and counts as
        // ready, so that the next socket call reports it.
        const int r = select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &wait);
        if (r != 0)
            return 1;
#else
        pollfd p{s, static_cast<short>(write ? POLLOUT : POLLIN), 0};
        const int r = poll(&p, 1, slice);
        // A signal only ends the slice early; the loop goes round with what is left of the budget.
        if (r > 0 || (r < 0 && errno != EINTR))
            return 1;
#endif
    }
}

// Takes the address and port in host order.
sockaddr_in SocketAddress(uint32_t address, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return a;
}

bool StartsWithNoCase(std::string_view text, std::string_view start)
{
    if (text.size() < start.size())
        return false;
    // The casts matter: tolower is undefined for negative values, which a plain char above 127 may
    // have.
    for (size_t i = 0; i < start.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(start[i])))
            return false;
    return true;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // Lines are split at the line feed alone, so a carriage return may remain at the end.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A number of at most `maxDigits` decimal digits and nothing else.
bool ParseDecimal(std::string_view text, size_t maxDigits, uint64_t& value)
{
    // The limit on digits also keeps the sum from overflowing. On failure `value` may already have
    // been changed.
    if (text.empty() || text.size() > maxDigits)
        return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

struct TUrl {
    uint32_t Address = 0;
    uint16_t Port = 80;
    std::string Path = "/";
};

// "http://A.B.C.D[:PORT][/PATH]": routers name themselves by address; a name would need a
// lookup, which has no deadline. A path of printable characters only (it goes into a request
// line as it is).
bool ParseHttpUrl(std::string_view url, TUrl& out)
{
    if (url.size() > MaxUrlLength || !StartsWithNoCase(url, "http://"))
        return false;
    url.remove_prefix(7);
    const size_t slash = url.find('/');
    std::string_view host = url.substr(0, slash);
    out.Path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
    // A space or line end in the path would let it add to the request line or start a header of
    // its own.
    for (const char c : out.Path)
        if (c <= ' ' || c > '~')
            return false;
    out.Port = 80;
    if (const size_t colon = host.find(':'); colon != std::string_view::npos) {
        uint64_t port = 0;
        // A colon with nothing after it is refused, not read as port 80.
        if (!ParseDecimal(host.substr(colon + 1), 5, port) || port == 0 || port > 65535)
            return false;
        out.Port = static_cast<uint16_t>(port);
        host = host.substr(0, colon);
    }
    const std::string dotted(host);
    in_addr a{};
    if (host.empty() || host.find_first_not_of("0123456789.") != std::string_view::npos ||
        inet_pton(AF_INET, dotted.c_str(), &a) != 1)
        return false;
    out.Address = ntohl(a.s_addr);
    return out.Address != 0;
}

// One request and its answer over a connection of its own. `local`: this machine's address
// on that connection.
bool HttpExchange(const TUrl& url, const std::string& request, const TUpnpBudget& budget, THttpReader& answer,
                  uint32_t* local = nullptr)
{
    TSocketHolder s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    // Set before connecting, so that the connect itself waits on the budget and not on the
    // system's own timeout.
    if (s.S == NoSocket || !SetNonBlocking(s.S))
        return false;
    const sockaddr_in to = SocketAddress(url.Address, url.Port);
    if (connect(s.S, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        if (!WouldBlock() || WaitSocket(s.S, true, budget) != 1)
            return false;
        // A socket also turns writable when its connect fails; only SO_ERROR tells the two apart.
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(s.S, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 || error != 0)
            return false;
    }
    // Asked once connected, because the system picks the local address while connecting.
    if (local) {
        sockaddr_in me{};
        socklen_t size = sizeof me;
        if (getsockname(s.S, reinterpret_cast<sockaddr*>(&me), &size) != 0)
            return false;
        *local = ntohl(me.sin_addr.s_addr);
    }
    // send may take only part of the request, so the loop goes on from the first byte not yet
    // taken.
    for (size_t sent = 0; sent < request.size();) {
        const auto n = send(s.S, request.data() + sent, static_cast<int>(request.size() - sent), SendFlags);
        if (n > 0)
            sent += static_cast<size_t>(n);
        else if (!WouldBlock() || WaitSocket(s.S, true, budget) != 1)
            return false;
    }
    char buffer[4096];
    for (;;) {
        if (WaitSocket(s.S, false, budget) != 1)
            return false;
        const auto n = recv(s.S, buffer, sizeof buffer, 0);
        // Stays More when the read had nothing to give after all, and the loop then waits again.
        THttpReader::TStep step = THttpReader::TStep::More;
        if (n > 0)
            step = answer.Feed(buffer, static_cast<size_t>(n));
        else if (n == 0)
            step = answer.End();
        else if (!WouldBlock())
            return false;
        if (step != THttpReader::TStep::More)
            return step == THttpReader::TStep::Done;
    }
}

// The port is written even when it is 80.
std::string HostHeader(const TUrl& url)
{
    in_addr a{};
    a.s_addr = htonl(url.Address);
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, dotted, sizeof dotted);
    return std::string(dotted) + ":" + std::to_string(url.Port);
}

// A service type goes into a header and the request's XML as it is: letters, digits and
// the few marks of "urn:schemas-upnp-org:service:WANIPConnection:1" only.
bool PlainServiceType(const char* type)
{
    // An empty type would pass the loop below without a single check.
    if (!*type)
        return false;
    for (const char* c = type; *c; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c)) && !std::strchr(":.-_", *c))
            return false;
    return true;
}

// The description at `location`: the router's connection service, reached at the same
// address (a description naming another machine is not followed).
bool ReadDescription(const TUrl& location, const std::string& locationText, const TUpnpBudget& budget,
                     TUpnpRouter& router)
{
    // Asking for the connection to be closed gives an end to answers that state no length.
    const std::string request = "GET " + location.Path + " HTTP/1.1\r\nHost: " + HostHeader(location) +
                                "\r\nConnection: close\r\n\r\n";
    THttpReader answer;
    uint32_t local = 0;
    if (!HttpExchange(location, request, budget, answer, &local) || answer.Status != 200 ||
        !ParseUpnpDescription(answer.Body, locationText, router))
        return false;
    // This is the address used towards this router; on a machine with several networks it can
    // differ from one router to the next.
    router.LanAddress = local;
    return true;
}

// The elements of an answer that hold only text, by name without the namespace's prefix:
// "<u:X><NewPort>24750</NewPort></u:X>" gives NewPort, 24750. Values are not unescaped (the
// ones read are numbers and addresses), and only the first few of them are kept, each cut short.
std::vector<std::pair<std::string, std::string>> LeafElements(std::string_view xml)
{
    std::vector<std::pair<std::string, std::string>> out;
    // For "<a><b>1</b></a>", a is passed over because the next tag is not its end, b gives the
    // value 1, and both end tags are skipped.
    for (size_t at = xml.find('<'); at != std::string_view::npos && out.size() < MaxAnswerValues;) {
        const size_t close = xml.find('>', at);
        if (close == std::string_view::npos)
            break;
        std::string_view tag = xml.substr(at + 1, close - at - 1);
        const size_t next = xml.find('<', close);
        if (tag.empty() || tag.front() == '/' || tag.front() == '?' || tag.front() == '!' || tag.back() == '/' ||
            next == std::string_view::npos) {
            // With no further tag this is npos, which ends the loop.
            at = next;
            continue;
        }
        // Attributes are cut off, as the end tag repeats only the name.
        tag = tag.substr(0, std::min(tag.find_first_of(" \t\r\n"), tag.size()));
        const std::string_view text = xml.substr(close + 1, next - close - 1);
        // Text up to the element's own end tag: a leaf.
        const size_t end = xml.find('>', next);
        // The end tag is compared with the prefix still on; the prefix is removed only for the
        // name that is kept.
        if (end != std::string_view::npos && xml.substr(next + 1, end - next - 1) == "/" + std::string(tag)) {
            const size_t colon = tag.find(':');
            const std::string_view name = colon == std::string_view::npos ? tag : tag.substr(colon + 1);
            out.emplace_back(std::string(name.substr(0, MaxValueLength)), std::string(text.substr(0, MaxValueLength)));
        }
        at = next;
    }
    return out;
}

// Quotes stay as they are: the values are placed between tags, not inside attributes.
std::string EscapeXml(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

} // namespace

THttpReader::TStep THttpReader::Feed(const char* data, size_t size)
{
    // Checked before appending, so the buffer does not grow past the limit however much the router
    // sends.
    if (raw_.size() + size > UpnpMaxAnswerBytes)
        return TStep::Bad;
    raw_.append(data, size);
    return Advance();
}

THttpReader::TStep THttpReader::End()
{
    // Only a body with neither a length nor chunks may end with the connection. With either of
    // them, a complete answer would already have given Done.
    if (bodyAt_ == std::string::npos || chunked_ || length_ >= 0)
        return TStep::Bad; // cut short
    // Everything after the headers is the body.
    Body.assign(raw_, bodyAt_, std::string::npos);
    return TStep::Done;
}

THttpReader::TStep THttpReader::Advance()
{
    if (bodyAt_ == std::string::npos) {
        // The headers end at an empty line (some routers end lines with a bare LF).
        for (; scan_ < raw_.size(); ++scan_) {
            if (raw_[scan_] != '\n')
                continue;
            // raw_ holds all that has come so far, so looking back works when an empty line is
            // split between two reads.
            if (scan_ >= 1 && raw_[scan_ - 1] == '\n') {
                bodyAt_ = scan_ + 1;
                break;
            }
            if (scan_ >= 2 && raw_[scan_ - 1] == '\r' && raw_[scan_ - 2] == '\n') {
                bodyAt_ = scan_ + 1;
                break;
            }
        }
        if (bodyAt_ == std::string::npos)
            return TStep::More;
        if (!ReadHeaders())
            return TStep::Bad;
        // Chunk reading starts right after the headers, and at_ moves on from there.
        at_ = bodyAt_;
    }
    // Chunks go first: when the headers give a length as well, it is not used.
    if (chunked_)
        return Unchunk();
    // Bytes after the stated length are left out of the body. Without a length this asks for more
    // until End is called.
    if (length_ >= 0 && raw_.size() - bodyAt_ >= static_cast<size_t>(length_)) {
        Body.assign(raw_, bodyAt_, static_cast<size_t>(length_));
        return TStep::Done;
    }
    return TStep::More;
}

bool THttpReader::ReadHeaders()
{
    const std::string_view head(raw_.data(), bodyAt_);
    // "HTTP/1.x NNN ..."
    if (!StartsWithNoCase(head, "HTTP/1.") || head.size() < 12 || head[8] != ' ')
        return false;
    // In "HTTP/1.1 200" the space is at index 8 and the status at 9 to 11, which is why at least
    // 12 characters are required.
    uint64_t status = 0;
    if (!ParseDecimal(head.substr(9, 3), 3, status))
        return false;
    Status = static_cast<int>(status);
    // Starts at the end of the status line; each turn then reads the line that follows.
    size_t line = head.find('\n');
    while (line != std::string_view::npos && line + 1 < head.size()) {
        const size_t next = head.find('\n', line + 1);
        const std::string_view h =
            head.substr(line + 1, (next == std::string_view::npos ? head.size() : next) - line - 1);
        if (StartsWithNoCase(h, "content-length:")) {
            uint64_t length = 0;
            // Nine digits fit easily, and a body larger than the reader would hold is refused
            // before it is read.
            if (!ParseDecimal(Trim(h.substr(15)), 9, length) || length > UpnpMaxAnswerBytes)
                return false;
            length_ = static_cast<long long>(length);
        } else if (StartsWithNoCase(h, "transfer-encoding:")) {
            chunked_ = StartsWithNoCase(Trim(h.substr(18)), "chunked");
        }
        line = next;
    }
    return true;
}

// Chunks: a hexadecimal size line, that many bytes and a line end; a size of 0 ends. A chunk
// is taken once its line end has come, wherever the reads cut it.
THttpReader::TStep THttpReader::Unchunk()
{
    for (;;) {
        const size_t end = raw_.find('\n', at_);
        // Applies to an unfinished line too, so a router cannot keep the reader waiting for a size
        // line that never ends.
        if ((end == std::string::npos ? raw_.size() : end) - at_ > MaxChunkLine)
            return TStep::Bad;
        if (end == std::string::npos)
            return TStep::More;
        size_t size = 0;
        size_t i = at_;
        // Stops at the first character that is no hexadecimal digit, so extensions are passed
        // over: "1a;x=1" gives 1 * 16 + 10 = 26.
        for (; i < end && std::isxdigit(static_cast<unsigned char>(raw_[i])); ++i) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(raw_[i])));
            size = size * 16 + static_cast<size_t>(c <= '9' ? c - '0' : c - 'a' + 10);
            // Checked after each digit, before a long row of them could overflow the size.
            if (size > UpnpMaxAnswerBytes)
                return TStep::Bad;
        }
        if (i == at_)
            return TStep::Bad;
        // The body is complete here; trailing headers are not waited for.
        if (size == 0)
            return TStep::Done;
        const size_t data = end + 1, after = data + size;
        // At least one byte past the data is needed to judge the line end.
        if (raw_.size() <= after)
            return TStep::More;
        const size_t lineEnd = raw_.find('\n', after);
        // A single byte may be a carriage return whose line feed is still to come; two or more
        // without a line feed cannot be a line end.
        if (lineEnd == std::string::npos)
            return raw_.size() - after > 1 ? TStep::Bad : TStep::More;
        if (lineEnd - after > 1 || (lineEnd - after == 1 && raw_[after] != '\r'))
            return TStep::Bad;
        // Appending and moving at_ happen together and only for a whole chunk, so a later call
        // neither repeats nor skips data.
        Body.append(raw_, data, size);
        at_ = lineEnd + 1;
    }
}

// A negative time counts as none. The flag is held by pointer, so it has to outlive the budget and
// every budget made from it.
TUpnpBudget TUpnpBudget::For(int ms, const std::atomic<bool>* abort)
{
    return {Clock::now() + std::chrono::milliseconds(std::max(ms, 0)), abort};
}

// Takes the earlier of the two deadlines, so a step's own limit can shorten the whole budget but
// not extend it. The abort flag is passed on.
TUpnpBudget TUpnpBudget::Within(int ms) const
{
    return {std::min(Until, Clock::now() + std::chrono::milliseconds(std::max(ms, 0))), Abort};
}

int TUpnpBudget::LeftMs() const
{
    // A call-off looks the same as a spent budget, so callers need only one check.
    if (Abort && Abort->load())
        return 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Until - Clock::now()).count();
    // The cap keeps a far deadline within an int. Less than a whole millisecond counts as nothing
    // left.
    return left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
}

// The first element of that name wins. An absent name and an empty value both give an empty
// string.
std::string TUpnpAnswer::Value(std::string_view name) const
{
    for (const auto& [n, v] : Values)
        if (n == name)
            return v;
    return {};
}

// Returns 0 for anything that is not a usable port, including "0" itself.
uint16_t ParseUpnpPort(std::string_view text)
{
    uint64_t port = 0;
    if (!ParseDecimal(Trim(text), 5, port) || port == 0 || port > 65535)
        return 0;
    return static_cast<uint16_t>(port);
}

uint32_t ParseUpnpAddress(std::string_view text)
{
    const std::string dotted(Trim(text));
    in_addr a{};
    if (dotted.size() > 15 || dotted.find_first_not_of("0123456789.") != std::string::npos ||
        inet_pton(AF_INET, dotted.c_str(), &a) != 1)
        return 0;
    const uint32_t address = ntohl(a.s_addr);
    return IsPublicCandidate(address) ? address : 0;
}

// Looks only at the top byte, refusing 0/8, loopback and everything from multicast up. Private
// ranges such as 192.168/16 pass, so true does not mean that the internet can reach the address.
bool IsPublicCandidate(uint32_t address)
{
    const uint32_t top = address >> 24;
    return top != 0 && top != 127 && top < 224;
}

std::vector<TUpnpRouter> DiscoverUpnpRouters(const TUpnpDiscovery& how, const TUpnpBudget& budget)
{
    std::vector<TUpnpRouter> routers;
    std::vector<std::pair<std::string, TUrl>> locations;
    {
        // The inner block closes the search socket before the descriptions are fetched.
        TSocketHolder s(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
        if (s.S == NoSocket || !SetNonBlocking(s.S))
            return routers;
        // A router is at most a hop or two away.
        const int ttl = 2;
        setsockopt(s.S, IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char*>(&ttl), sizeof ttl);
        const sockaddr_in to = SocketAddress(how.Address, how.Port);
        const std::string group = HostHeader({how.Address, how.Port, "/"});
        // One router may answer several of these searches with the same location; the list below
        // keeps it once.
        for (const char* kind : {"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                                 "urn:schemas-upnp-org:service:WANIPConnection:1",
                                 "urn:schemas-upnp-org:service:WANPPPConnection:1"}) {
            const std::string search = "M-SEARCH * HTTP/1.1\r\nHOST: " + group +
                                       "\r\nMAN: \"ssdp:discover\"\r\nMX: 1\r\nST: " + kind + "\r\n\r\n";
            sendto(s.S, search.data(), static_cast<int>(search.size()), 0, reinterpret_cast<const sockaddr*>(&to),
                   sizeof to);
        }
        // The search gets a share of its own, so that time can remain for the descriptions.
        TUpnpBudget wait = budget.Within(how.WaitMs);
        char datagram[1536];
        while (WaitSocket(s.S, false, wait) == 1) {
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const auto n = recvfrom(s.S, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (n <= 0)
                continue; // nothing after all, or an error datagram (port unreachable): go on waiting
            std::string location;
            TUrl url;
            // Checks the sender as well as the form: a location is taken only when it points back
            // to the address that answered.
            if (!ParseSsdpAnswer({datagram, static_cast<size_t>(n)}, ntohl(from.sin_addr.s_addr), location) ||
                !ParseHttpUrl(location, url))
                continue;
            const bool known = std::any_of(locations.begin(), locations.end(),
                                           [&](const auto& l) { return l.first == location; });
            // The limit also bounds how many descriptions are fetched afterwards.
            if (!known && locations.size() < UpnpMaxRouters)
                locations.emplace_back(location, url);
            wait = wait.Within(QuietAfterAnswerMs);
        }
    }
    for (const auto& [text, url] : locations) {
        TUpnpRouter router;
        // Each router gets at most ExchangeWaitMs, so a silent one does not use up the time of the
        // rest by itself. One whose description fails is left out.
        if (budget.LeftMs() > 0 && ReadDescription(url, text, budget.Within(how.ExchangeWaitMs), router))
            routers.push_back(router);
    }
    return routers;
}

TUpnpAnswer UpnpCall(const TUpnpRouter& router, const char* action,
                     const std::vector<std::pair<const char*, std::string>>& arguments, const TUpnpBudget& budget)
{
    TUpnpAnswer out;
    std::string body = "<?xml version=\"1.0\"?>\r\n"
                       "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:";
    // The action and the argument names go in as they are and must be plain XML names; only the
    // values are escaped. ServiceType passed PlainServiceType when the description was parsed.
    body += std::string(action) + " xmlns:u=\"" + router.ServiceType + "\">";
    for (const auto& [name, value] : arguments)
        body += std::string("<") + name + ">" + EscapeXml(value) + "</" + name + ">";
    body += std::string("</u:") + action + "></s:Body></s:Envelope>\r\n";
    const TUrl url{router.Address, router.Port, router.ControlPath};
    // The body is built first because its size in bytes goes into the headers.
    const std::string request = "POST " + router.ControlPath + " HTTP/1.1\r\nHost: " + HostHeader(url) +
                                "\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nSOAPAction: \"" +
                                router.ServiceType + "#" + action + "\"\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    THttpReader answer;
    if (!HttpExchange(url, request, budget, answer))
        return out;
    return ParseUpnpAnswer(answer.Status, answer.Body);
}

TUpnpAnswer ParseUpnpAnswer(int status, std::string_view body)
{
    TUpnpAnswer out;
    // Values are gathered whatever the status, since a failed action carries its error code in the
    // body.
    out.Values = LeafElements(body);
    uint64_t code = 0;
    // An answer holding "<errorCode>718</errorCode>" gives 718. A code that is not a number of up
    // to four digits leaves ErrorCode at its default.
    if (const std::string error = out.Value("errorCode"); !error.empty() && ParseDecimal(Trim(error), 4, code))
        out.ErrorCode = static_cast<int>(code);
    // An error code with status 200 still counts as a failure, even when the code cannot be read
    // as a number.
    out.Ok = status == 200 && out.Value("errorCode").empty();
    return out;
}

bool ParseUpnpDescription(std::string_view body, const std::string& location, TUpnpRouter& router)
{
    TUrl from;
    // The location is parsed again for its address, which the control URL has to match.
    if (body.empty() || !ParseHttpUrl(location, from))
        return false;
    IGDdatas data{};
    parserootdesc(body.data(), static_cast<int>(body.size()), &data);
    // Without a service type or a control URL there is nothing to call.
    if (!PlainServiceType(data.first.servicetype) || !data.first.controlurl[0])
        return false;
    UPNPUrls urls{};
    // Completes a relative control URL from the description's own location and allocates the
    // strings, which FreeUPNPUrls releases.
    GetUPNPUrls(&urls, &data, location.c_str(), 0);
    TUrl control;
    // Only the address has to match; the control service may listen on another port.
    const bool usable = urls.controlURL && ParseHttpUrl(urls.controlURL, control) && control.Address == from.Address;
    // Freed before either return; `control` holds its own copy of the path.
    FreeUPNPUrls(&urls);
    if (!usable)
        return false;
    // Filled in only after all checks, so a refused description leaves `router` as it was.
    router.Address = control.Address;
    router.Port = control.Port;
    router.ControlPath = control.Path;
    router.ServiceType = data.first.servicetype;
    return true;
}

bool ParseSsdpAnswer(std::string_view datagram, uint32_t from, std::string& location)
{
    if (!StartsWithNoCase(datagram, "HTTP/1.1 200") && !StartsWithNoCase(datagram, "HTTP/1.0 200"))
        return false;
    // The search for headers begins after the status line.
    size_t line = datagram.find('\n');
    while (line != std::string_view::npos) {
        const size_t next = datagram.find('\n', line + 1);
        const std::string_view h =
            datagram.substr(line + 1, next == std::string_view::npos ? std::string_view::npos : next - line - 1);
        if (StartsWithNoCase(h, "location:")) {
            // `location` is written before it is checked, so it means something only when the
            // result is true.
            location = std::string(Trim(h.substr(9)));
            TUrl url;
            return ParseHttpUrl(location, url) && url.Address == from;
        }
        line = next;
    }
    return false;
}
