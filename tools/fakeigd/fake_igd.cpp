/*
 * Plays the router with one background thread. Start binds the sockets and then launches Serve, a
 * poll loop that replies to discovery datagrams, accepts HTTP connections and takes each one from
 * reading to sending. When a request is complete, Answer builds the reply and Soap works on the
 * mapping table; the options decide whether Serve then sends that reply whole, byte by byte,
 * without end or not at all. Mappings, requests, deletions and log are shared with the caller
 * under one mutex, the flags and the byte counter are atomics, and the options stay fixed while
 * the thread runs. Stop joins the thread before it closes the sockets.
 */
#include "fake_igd.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Used both in the description and as the namespace of SOAP replies, so the two agree.
// AddAnyPortMapping belongs to version 2 of this service.
constexpr const char* Service = "urn:schemas-upnp-org:service:WANIPConnection:2";
// Advertised to clients but not checked on arrival: a GET for another path gets the description
// too.
constexpr const char* DescriptionPath = "/rootDesc.xml";
// Likewise only advertised: a request that is not a GET is handled as SOAP whatever its path.
constexpr const char* ControlPath = "/ctl/IPConn";
constexpr uint16_t SsdpPort = 1900;

// Takes numeric IPv4 only, so a host name such as "localhost" fails.
bool Dotted(const std::string& text, in_addr& out) { return inet_pton(AF_INET, text.c_str(), &out) == 1; }

// Returns a non-blocking IPv4 socket that the caller must close, or -1 with `error` set. An empty
// address binds every interface, and port 0 lets the system choose one, which LocalPort then reads
// back.
int BoundSocket(int type, const std::string& address, uint16_t port, std::string& error)
{
    const int s = socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    const int on = 1;
    // Lets a port be bound again soon after an earlier run, and lets the SSDP port be shared with
    // another listener that sets the same option.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (!address.empty() && !Dotted(address, a.sin_addr)) {
        error = "not an address: " + address;
        close(s);
        return -1;
    }
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        // The message is built before close(), which could overwrite errno.
        error = "bind " + (address.empty() ? "*" : address) + ":" + std::to_string(port) + ": " + std::strerror(errno);
        close(s);
        return -1;
    }
    return s;
}

uint16_t LocalPort(int s)
{
    sockaddr_in a{};
    socklen_t size = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    return ntohs(a.sin_port);
}

// The text of an argument of a SOAP request ("" when absent).
std::string Argument(const std::string& body, const std::string& name)
{
    // Matches the bare tag only, without prefix or attributes. For NewExternalPort the text starts
    // 15 + 2 characters after the "<", and it ends at the next "</". Entities are not decoded.
    const size_t open = body.find("<" + name + ">");
    if (open == std::string::npos)
        return {};
    const size_t from = open + name.size() + 2;
    const size_t close = body.find("</", from);
    return close == std::string::npos ? std::string() : body.substr(from, close - from);
}

// Zero stands for "no usable port": "", "abc" and "99999" all give 0, the last one being rejected
// rather than cut to 16 bits. Trailing text is ignored, so "24750x" gives 24750.
uint16_t PortOf(const std::string& text)
{
    const long v = std::strtol(text.c_str(), nullptr, 10);
    return v > 0 && v < 65536 ? static_cast<uint16_t>(v) : 0;
}

// Chunked relies on this layout: a Content-Length header and one blank line before the body.
std::string HttpAnswer(int status, const std::string& body)
{
    return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Internal Server Error") +
           "\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// The same answer with its body in chunks of a few bytes.
std::string Chunked(const std::string& answer)
{
    const size_t headEnd = answer.find("\r\n\r\n");
    std::string head = answer.substr(0, headEnd);
    const std::string body = answer.substr(headEnd + 4);
    // The length header is replaced, not kept beside the new one, because a message is framed by
    // one or the other.
    const size_t length = head.find("Content-Length:");
    head.replace(length, head.find("\r\n", length) - length, "Transfer-Encoding: chunked");
    std::string out = head + "\r\n\r\n";
    // A body of 100 bytes becomes pieces of 37, 37 and 26 bytes, with the hexadecimal sizes 25, 25
    // and 1a. The zero-sized chunk after the loop marks the end.
    for (size_t at = 0; at < body.size(); at += 37) {
        const std::string piece = body.substr(at, 37);
        char size[16];
        std::snprintf(size, sizeof size, "%zx", piece.size());
        out += std::string(size) + "\r\n" + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// One valid chunk of 65536 bytes. No zero-sized chunk ever follows it, so the reader is never told
// that the body is over.
std::string EndlessChunk() { return "10000\r\n" + std::string(0x10000, 'x') + "\r\n"; }

std::string Envelope(const std::string& inner)
{
    return "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>" +
           inner + "</s:Body></s:Envelope>\r\n";
}

// Values are put in unescaped and in the order given, so they must not contain markup characters.
std::string SoapOk(const std::string& action, const std::vector<std::pair<std::string, std::string>>& values)
{
    std::string inner = "<u:" + action + "Response xmlns:u=\"" + Service + "\">";
    for (const auto& [n, v] : values)
        inner += "<" + n + ">" + v + "</" + n + ">";
    inner += "</u:" + action + "Response>";
    return HttpAnswer(200, Envelope(inner));
}

// SOAP sends faults with HTTP status 500; the UPnP code that tells the client what happened sits
// in the detail element.
std::string SoapError(int code, const char* description)
{
    return HttpAnswer(500, Envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring>"
                                    "<detail><UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
                                    std::to_string(code) + "</errorCode><errorDescription>" + description +
                                    "</errorDescription></UPnPError></detail></s:Fault>"));
}

// The connection service lies three devices deep, as UPnP lays out a gateway: gateway, WAN device,
// WAN connection device. A client walks down to it by service type and takes the control URL from
// there.
std::string DescriptionXml()
{
    return std::string("<?xml version=\"1.0\"?>\r\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
                       "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
                       "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:2</deviceType>"
                       "<friendlyName>test router</friendlyName><deviceList><device>"
                       "<deviceType>urn:schemas-upnp-org:device:WANDevice:2</deviceType><serviceList><service>"
                       "<serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType>"
                       "<serviceId>urn:upnp-org:serviceId:WANCommonIFC1</serviceId>"
                       "<controlURL>/ctl/CmnIfCfg</controlURL><eventSubURL>/evt/CmnIfCfg</eventSubURL>"
                       "<SCPDURL>/WANCfg.xml</SCPDURL></service></serviceList><deviceList><device>"
                       "<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:2</deviceType>"
                       "<serviceList><service><serviceType>") +
           Service +
           "</serviceType><serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId>"
           "<controlURL>" +
           ControlPath +
           "</controlURL><eventSubURL>/evt/IPConn</eventSubURL><SCPDURL>/WANIPCn.xml</SCPDURL>"
           "</service></serviceList></device></deviceList></device></deviceList></device></root>\r\n";
}

} // namespace

// One HTTP connection, which carries a single request. The struct does not close its descriptor
// itself; Serve does, and this lets the vector move entries freely.
struct TFakeIgd::TConnection {
    // -1 marks a closed connection, to be erased at the end of the pass.
    int Fd = -1;
    std::string In;
    // Switches the connection from reading into `In` to sending from `Out`.
    bool Answered = false;
    TIgdAnswer How = TIgdAnswer::Honest;
    std::string Out;
    // How much of the current `Out` has gone. An endless answer sets it back to 0 with each new
    // chunk.
    size_t Sent = 0;
    // When the next dribbled byte is due. The default lies in the past, so the first byte goes out
    // without a wait.
    Clock::time_point Next{};
};

// Changes only the fields a preset needs, so start from default options to get the plain preset.
// An unknown name leaves them untouched.
bool FakeIgdPreset(const std::string& name, TFakeIgdOptions& o)
{
    const TIgdMapping other{"10.0.0.77", 24750}; // another machine's mapping
    if (name == "honest") {
    } else if (name == "chunked") {
        o.Chunked = true;
    } else if (name == "taken") {
        // Asking for 24750 now meets a conflict, while AddAnyPortMapping moves on to 24751.
        o.Mappings[24750] = other;
    } else if (name == "empty-port" || name == "text-port" || name == "port-99999" || name == "others-port") {
        // Refusing the plain request drives the client to AddAnyPortMapping, whose reply carries
        // the odd port text.
        o.AddPortMapping = TIgdAnswer::Refuse;
        o.ReservedPort = name == "empty-port" ? "" : name == "text-port" ? "abc" : name == "port-99999" ? "99999" : "34463";
        o.Mappings[34463] = other; // 99999 cut to 16 bits is 34463
    } else if (name == "dribble" || name == "endless" || name == "silent") {
        const TIgdAnswer how = name == "dribble" ? TIgdAnswer::Dribble
                               : name == "endless" ? TIgdAnswer::Endless
                                                   : TIgdAnswer::Silent;
        o.AddPortMapping = how;
        o.AddAnyPortMapping = how;
    } else if (name == "endless-description") {
        o.Description = TIgdAnswer::Endless;
    } else if (name == "dribble-renewal") {
        o.Renewal = TIgdAnswer::Dribble;
    } else if (name == "dribble-delete") {
        o.DeletePortMapping = TIgdAnswer::Dribble;
    } else if (name == "elsewhere") {
        // Still a loopback address on Linux, so it can be bound without setup, yet it differs from
        // the HTTP address in the reply.
        o.DiscoveryFrom = "127.0.0.2";
    } else {
        return false;
    }
    return true;
}

// Nothing ties this list to the branches above: a new preset has to be added in both places.
std::vector<std::string> FakeIgdPresetNames()
{
    return {"honest",  "chunked", "taken",   "empty-port", "text-port",           "port-99999",      "others-port",
            "dribble", "endless", "silent",     "endless-description", "dribble-renewal", "dribble-delete", "elsewhere"};
}

// A std::thread destroyed while joinable ends the program, so the join in Stop is needed here as
// well.
TFakeIgd::~TFakeIgd() { Stop(); }

// After a failure, the sockets opened so far stay in the members until Stop or the destructor
// closes them.
bool TFakeIgd::Start(const TFakeIgdOptions& options, std::string& error)
{
    options_ = options;
    mappings_ = options.Mappings;
    http_ = BoundSocket(SOCK_STREAM, options.Address, 0, error);
    if (http_ < 0 || listen(http_, 16) != 0)
        return false;
    httpPort_ = LocalPort(http_);
    const std::string from = options.DiscoveryFrom.empty() ? options.Address : options.DiscoveryFrom;
    discovery_ = BoundSocket(SOCK_DGRAM, from, options.DiscoveryPort, error);
    if (discovery_ < 0)
        return false;
    discoveryPort_ = LocalPort(discovery_);
    if (options.Multicast) {
        // Bound to every interface, but the group is joined only on the one that holds
        // options.Address.
        multicast_ = BoundSocket(SOCK_DGRAM, "", SsdpPort, error);
        ip_mreq group{};
        Dotted("239.255.255.250", group.imr_multiaddr);
        Dotted(options.Address, group.imr_interface);
        if (multicast_ < 0 || setsockopt(multicast_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) != 0) {
            if (error.empty())
                error = std::string("joining SSDP's group: ") + std::strerror(errno);
            return false;
        }
    }
    // Started last, when sockets, ports and options are in place, so Serve can read them without
    // the lock.
    thread_ = std::thread([this] { Serve(); });
    return true;
}

// May be called again: a joined thread is not joinable, and closed sockets are set to -1. The wait
// is short because Serve looks at the flag after each poll, which lasts 10 ms at most.
void TFakeIgd::Stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    for (int* s : {&http_, &discovery_, &multicast_})
        if (*s >= 0) {
            // Only after the join, or the loop could poll a descriptor number that has been closed
            // and given to something else.
            close(*s);
            *s = -1;
        }
}

// This and the next three return copies made under the lock, so the caller can look at them while
// the router keeps running.
std::vector<std::string> TFakeIgd::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

// Includes ports that had no mapping, and 0 for a request whose port could not be read.
std::vector<uint16_t> TFakeIgd::Deleted() const
{
    std::lock_guard lock(mutex_);
    return deleted_;
}

// Holds the mappings given in the options as well as those made since.
std::map<uint16_t, TIgdMapping> TFakeIgd::Mappings() const
{
    std::lock_guard lock(mutex_);
    return mappings_;
}

std::vector<std::string> TFakeIgd::Log() const
{
    std::lock_guard lock(mutex_);
    return log_;
}

void TFakeIgd::Serve()
{
    // Local to the serving thread, so it needs no lock.
    std::vector<TConnection> connections;
    while (!stop_) {
        std::vector<pollfd> polls;
        // The order is fixed: HTTP at 0, discovery at 1, multicast at 2, and connection i at 3 +
        // i. The code below indexes by these positions.
        polls.push_back({http_, POLLIN, 0});
        polls.push_back({discovery_, POLLIN, 0});
        polls.push_back({multicast_, POLLIN, 0}); // -1 is ignored
        for (const TConnection& c : connections) {
            // A dribbled answer asks for no events. Its socket is nearly always writable, so
            // polling for that would wake the loop at once; the clock decides instead.
            short events = 0;
            if (!c.Answered)
                events = POLLIN;
            else if (c.How == TIgdAnswer::Endless || (c.How != TIgdAnswer::Dribble && c.Sent < c.Out.size()))
                events = POLLOUT;
            polls.push_back({c.Fd, events, 0});
        }
        // The timeout bounds how late a dribbled byte or a stop request is noticed when no socket
        // has anything to report.
        poll(polls.data(), polls.size(), 10);
        // Such a connection has no entry in `polls`, so 3 + i would run past the end for it.
        const size_t polled = connections.size(); // a connection accepted now waits for the next poll
        if (polls[0].revents & POLLIN) {
            // The non-blocking flag is asked for again because Linux does not pass it on from the
            // listening socket.
            const int fd = accept4(http_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                connections.emplace_back();
                connections.back().Fd = fd;
            }
        }
        for (const int s : {discovery_, multicast_}) {
            const pollfd& p = s == discovery_ ? polls[1] : polls[2];
            if (s < 0 || !(p.revents & POLLIN))
                continue;
            char datagram[1536];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t n = recvfrom(s, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from), &size);
            // The search target is not looked at: any M-SEARCH gets the gateway answer. The check
            // of n comes first, as a negative count must not become a string length.
            if (n <= 0 || std::string(datagram, static_cast<size_t>(n)).find("M-SEARCH") == std::string::npos)
                continue;
            const std::string answer = "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\n"
                                       "ST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n"
                                       "USN: uuid:3a2f7c10-0000-4000-8000-000000000099::"
                                       "urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\nEXT:\r\n"
                                       "SERVER: Linux UPnP/1.1 test/1\r\nLOCATION: http://" +
                                       options_.Address + ":" + std::to_string(httpPort_) + DescriptionPath + "\r\n\r\n";
            // Sent through the socket that received the search, so a discovery_ bound to
            // DiscoveryFrom answers from there while LOCATION names options_.Address.
            sendto(s, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
        }
        const auto now = Clock::now();
        for (size_t i = 0; i < polled; ++i) {
            TConnection& c = connections[i];
            const short revents = polls[3 + i].revents;
            // Closing waits until the end of the step and erasing until after the loop, so that i
            // keeps matching 3 + i in `polls`.
            bool drop = false;
            if (!c.Answered && (revents & (POLLIN | POLLHUP | POLLERR))) {
                char buffer[4096];
                const ssize_t n = recv(c.Fd, buffer, sizeof buffer, 0);
                // Zero means the client closed before its request was complete. EAGAIN only means
                // nothing is there yet, and the connection is kept.
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                    drop = true;
                } else if (n > 0) {
                    c.In.append(buffer, static_cast<size_t>(n));
                    // Called after every piece received; it does nothing until the whole request
                    // is in.
                    Answer(c);
                }
            } else if (c.Answered) {
                const char* data = nullptr;
                size_t size = 0;
                if (c.How == TIgdAnswer::Endless && (revents & POLLOUT)) {
                    // The first `Out` is just the HTTP head; once that or a chunk is used up, a
                    // new chunk takes its place.
                    if (c.Sent == c.Out.size()) {
                        c.Out = EndlessChunk();
                        c.Sent = 0;
                    }
                    data = c.Out.data() + c.Sent;
                    size = c.Out.size() - c.Sent;
                } else if (c.How == TIgdAnswer::Dribble && now >= c.Next && c.Sent < c.Out.size()) {
                    data = c.Out.data() + c.Sent;
                    size = 1;
                    // Counted from now and not from the last due time, so a delayed loop does not
                    // catch up with a burst of bytes.
                    c.Next = now + std::chrono::milliseconds(options_.DribbleEveryMs);
                } else if ((c.How == TIgdAnswer::Honest || c.How == TIgdAnswer::Refuse) && (revents & POLLOUT)) {
                    data = c.Out.data() + c.Sent;
                    size = c.Out.size() - c.Sent;
                } else if (revents & (POLLHUP | POLLERR)) {
                    drop = true;
                }
                // An endless answer is sent as fast as the other side takes it.
                for (int burst = 0; size > 0 && burst < 64; ++burst) {
                    // Without MSG_NOSIGNAL, sending to a client that has hung up would raise
                    // SIGPIPE and by default end the process.
                    const ssize_t n = send(c.Fd, data, size, MSG_NOSIGNAL);
                    if (n > 0) {
                        c.Sent += static_cast<size_t>(n);
                        if (c.How == TIgdAnswer::Endless)
                            endlessBytes_ += static_cast<uint64_t>(n);
                    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
                        if (c.How == TIgdAnswer::Endless)
                            endlessCut_ = true;
                        drop = true;
                    }
                    // Other answers get one send per pass: a dribble must stop after its byte, and
                    // the rest of a long honest answer waits for the next POLLOUT. The limit of 64
                    // sends, about 4 MB, keeps an endless answer from starving the other
                    // connections and the stop flag.
                    if (n <= 0 || c.How != TIgdAnswer::Endless)
                        break;
                    if (c.Sent == c.Out.size()) {
                        c.Out = EndlessChunk();
                        c.Sent = 0;
                    }
                    data = c.Out.data() + c.Sent;
                    size = c.Out.size() - c.Sent;
                }
                // An honest answer is sent whole and the connection closed; a silent one is
                // held until the other side gives up.
                if ((c.How == TIgdAnswer::Honest || c.How == TIgdAnswer::Refuse) && c.Sent == c.Out.size())
                    drop = true;
                // These are not polled for input, so a hang-up is looked for by hand. Peeking
                // takes nothing from the socket, and 0 means the client closed. A dribbled answer
                // stays open even after its last byte until that happens.
                if (c.How == TIgdAnswer::Silent || c.How == TIgdAnswer::Dribble) {
                    char probe;
                    if (recv(c.Fd, &probe, 1, MSG_PEEK) == 0)
                        drop = true; // the other side hung up
                }
            }
            if (drop) {
                close(c.Fd);
                c.Fd = -1;
            }
        }
        connections.erase(std::remove_if(connections.begin(), connections.end(), [](const TConnection& c) { return c.Fd < 0; }),
                          connections.end());
    }
    // Connections still open when the router stops, such as silent ones, are closed here.
    for (TConnection& c : connections)
        close(c.Fd);
}

// Parses from the start on each call and returns without effect while the head or body is
// incomplete.
void TFakeIgd::Answer(TConnection& c)
{
    const size_t headEnd = c.In.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return;
    const std::string head = c.In.substr(0, headEnd);
    // Stays 0 without a Content-Length header, so such a request is complete at the blank line.
    size_t length = 0;
    std::string action;
    for (size_t at = 0; at < head.size();) {
        // The last header has no line break left in `head`; the minimum turns "not found" into the
        // end, and end + 2 then stops the loop.
        const size_t end = std::min(head.find("\r\n", at), head.size());
        std::string line = head.substr(at, end - at);
        std::string lower = line;
        // Header names are compared in lower case, but `line` keeps its case because action names
        // are case-sensitive. The 15 below is the length of "content-length:".
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
        if (lower.rfind("content-length:", 0) == 0)
            length = static_cast<size_t>(std::strtoul(line.c_str() + 15, nullptr, 10));
        if (lower.rfind("soapaction:", 0) == 0) {
            // A value ending in WANIPConnection:2#AddPortMapping" leaves AddPortMapping once the
            // quote is removed. Without a '#' the action stays empty and Soap answers with error
            // 401.
            const size_t hash = line.find('#');
            if (hash != std::string::npos)
                action = line.substr(hash + 1);
            action.erase(std::remove(action.begin(), action.end(), '"'), action.end());
        }
        at = end + 2;
    }
    if (c.In.size() < headEnd + 4 + length)
        return;
    const std::string body = c.In.substr(headEnd + 4, length);
    c.Answered = true;
    if (head.rfind("GET ", 0) == 0) {
        c.How = options_.Description;
        c.Out = HttpAnswer(200, DescriptionXml());
        // Locked only in this branch: Soap takes the same non-recursive mutex itself, so holding
        // it around that call would deadlock.
        std::lock_guard lock(mutex_);
        requests_.push_back("GET");
        log_.push_back(head.substr(0, head.find(" HTTP")));
    } else {
        c.Out = Soap(action, body, c.How);
    }
    // Replaces whatever was built above, so a refusal works for the description as well as for
    // actions.
    if (c.How == TIgdAnswer::Refuse)
        c.Out = SoapError(718, "ConflictInMappingEntry");
    // A dribbled answer keeps its Content-Length even with the Chunked option. An endless one gets
    // only its head here; Serve supplies the chunks.
    if (options_.Chunked && (c.How == TIgdAnswer::Honest || c.How == TIgdAnswer::Refuse))
        c.Out = Chunked(c.Out);
    else if (c.How == TIgdAnswer::Endless)
        c.Out = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n";
    if (c.How == TIgdAnswer::Dribble || c.How == TIgdAnswer::Endless || c.How == TIgdAnswer::Silent)
        stalling_ = true;
}

// Holds the lock throughout, so a caller never sees a request recorded with its mapping half done.
// `how` starts as Honest, which queries and unknown actions keep.
std::string TFakeIgd::Soap(const std::string& action, const std::string& body, TIgdAnswer& how)
{
    std::lock_guard lock(mutex_);
    requests_.push_back(action);
    how = TIgdAnswer::Honest;
    const uint16_t external = PortOf(Argument(body, "NewExternalPort"));
    const TIgdMapping asked{Argument(body, "NewInternalClient"), PortOf(Argument(body, "NewInternalPort"))};
    log_.push_back(action + (external ? " " + std::to_string(external) : std::string()));
    if (action == "GetStatusInfo")
        return SoapOk(action, {{"NewConnectionStatus", "Connected"}, {"NewLastConnectionError", "ERROR_NONE"}, {"NewUptime", "100"}});
    if (action == "GetExternalIPAddress")
        return SoapOk(action, {{"NewExternalIPAddress", options_.ExternalAddress}});
    if (action == "AddPortMapping") {
        // Checked before the options: a port held by another client or internal port is refused
        // with 718 whatever behaviour was asked for. The same pair asked again counts as a
        // renewal.
        const auto held = mappings_.find(external);
        if (held != mappings_.end() && (held->second.Client != asked.Client || held->second.InternalPort != asked.InternalPort))
            return SoapError(718, "ConflictInMappingEntry");
        how = held != mappings_.end() ? options_.Renewal : options_.AddPortMapping;
        // A refused, dribbled, endless or silent request stores nothing, so Mappings() shows only
        // what was honestly granted.
        if (how == TIgdAnswer::Honest && external)
            mappings_[external] = asked;
        return SoapOk(action, {});
    }
    if (action == "AddAnyPortMapping") {
        how = options_.AddAnyPortMapping;
        // The text goes out exactly as given, even if it is no number, and no mapping is made.
        if (options_.ReservedPort)
            return SoapOk(action, {{"NewReservedPort", *options_.ReservedPort}});
        // Ports below 1024 are raised to it, then the first free one upwards is taken. The bound
        // at 65535 keeps the counter from wrapping to 0.
        uint16_t port = std::max<uint16_t>(external, 1024);
        while (mappings_.count(port) && port < 65535)
            ++port;
        if (how == TIgdAnswer::Honest)
            mappings_[port] = asked;
        return SoapOk(action, {{"NewReservedPort", std::to_string(port)}});
    }
    if (action == "GetSpecificPortMappingEntry") {
        // Lets a client find out who owns a port: in the "others-port" preset, 34463 is reported
        // as belonging to 10.0.0.77.
        const auto held = mappings_.find(external);
        if (held == mappings_.end())
            return SoapError(714, "NoSuchEntryInArray");
        return SoapOk(action, {{"NewInternalPort", std::to_string(held->second.InternalPort)},
                               {"NewInternalClient", held->second.Client},
                               {"NewEnabled", "1"},
                               {"NewPortMappingDescription", "a mapping"},
                               {"NewLeaseDuration", "3600"}});
    }
    if (action == "DeletePortMapping") {
        // Set before the lookup, so it also governs how the 714 error is sent. The entry is erased
        // at once, even when the answer is dribbled or never arrives.
        how = options_.DeletePortMapping;
        deleted_.push_back(external);
        if (mappings_.erase(external) == 0)
            return SoapError(714, "NoSuchEntryInArray");
        return SoapOk(action, {});
    }
    return SoapError(401, "Invalid Action");
}
