// The host's gate against strangers, with the real programs on loopback: for each stranger, a
// real `qbgame --host --no-window` while the stranger works on its port and a real
// `qbgame --join 127.0.0.1:PORT --no-window` joins 20 times one after another (asking the host
// for its ticket first, as on a local network). Printed for each: the joins that got in within
// 2 s of trying (goal 20 of 20), the slowest, and what the host sent the stranger (goal:
// nothing). Then 1,000 connection requests without the ticket from 50 addresses, as forged
// ones would come, and the bytes the host sent back (goal 0), beside 1,000 with the ticket to
// show what an answer costs. About two minutes.
//
// Usage: bench_strangers [JOINS]   (qbgame is taken from this build)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "net/discovery.h"
#include "net/enet_transport.h"
#include "net/protocol.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A program of this build with its standard error read line by line as it comes.
class TChild {
public:
    TChild(const std::vector<std::string>& args, const std::string& configDir)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 2);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            close(fds[0]);
            setenv("XDG_CONFIG_HOME", configDir.c_str(), 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            const std::string program = std::string(QB_BINARY_DIR) + "/qbgame";
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        err_ = fds[0];
        fcntl(err_, F_SETFL, O_NONBLOCK);
    }
    ~TChild()
    {
        Stop();
        if (err_ >= 0)
            close(err_);
    }
    // The lines that have come since the last call.
    std::vector<std::string> Lines()
    {
        char buffer[4096];
        ssize_t got;
        while (err_ >= 0 && (got = read(err_, buffer, sizeof buffer)) > 0)
            pending_.append(buffer, static_cast<size_t>(got));
        std::vector<std::string> out;
        size_t end;
        while ((end = pending_.find('\n')) != std::string::npos) {
            out.push_back(pending_.substr(0, end));
            pending_.erase(0, end + 1);
        }
        return out;
    }
    void Stop()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 300 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    bool Running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    int err_ = -1;
    std::string pending_;
};

// A UDP socket on a loopback address of its own, counting the bytes it is sent.
class TRawSocket {
public:
    explicit TRawSocket(const std::string& address)
    {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        inet_pton(AF_INET, address.c_str(), &at.sin_addr);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
            std::fprintf(stderr, "bench_strangers: cannot bind %s\n", address.c_str());
            std::exit(1);
        }
    }
    ~TRawSocket() { close(fd_); }
    void Send(uint16_t port, const std::vector<uint8_t>& bytes)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    size_t BytesBack()
    {
        uint8_t data[4096];
        ssize_t got;
        while ((got = recv(fd_, data, sizeof data, 0)) >= 0)
            bytes_ += static_cast<size_t>(got);
        return bytes_;
    }

private:
    int fd_ = -1;
    size_t bytes_ = 0;
};

void PutU16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
void PutU32(std::vector<uint8_t>& b, uint32_t v)
{
    PutU16(b, static_cast<uint16_t>(v >> 16));
    PutU16(b, static_cast<uint16_t>(v));
}

uint16_t Now16()
{
    return static_cast<uint16_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

// ENet's connection request as a client sends it (52 bytes): no peer yet, the sent time, and a
// CONNECT that wants an acknowledgement, whose last word is the ticket.
std::vector<uint8_t> ConnectDatagram(uint32_t connectId, uint32_t ticket)
{
    std::vector<uint8_t> b;
    PutU16(b, 0x8FFF);
    PutU16(b, Now16());
    for (const uint8_t v : {uint8_t{0x82}, uint8_t{0xFF}, uint8_t{0}, uint8_t{1}, uint8_t{0}, uint8_t{0}, uint8_t{0xFF}, uint8_t{0xFF}})
        b.push_back(v);
    for (const uint32_t v : {1392u, 65536u, 2u, 0u, 0u, 5000u, 2u, 2u, connectId, ticket})
        PutU32(b, v);
    return b;
}

// The acknowledgement of a VERIFY_CONNECT the sender never heard, guessed for a peer slot and
// a session.
std::vector<uint8_t> GuessedAck(uint16_t peer, uint16_t session)
{
    std::vector<uint8_t> b;
    PutU16(b, static_cast<uint16_t>(peer | session << 12 | 0x8000));
    PutU16(b, Now16());
    for (const uint8_t v : {uint8_t{1}, uint8_t{0xFF}, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{1}})
        b.push_back(v);
    PutU16(b, static_cast<uint16_t>(Now16() - 1));
    return b;
}

// A stranger at work on the host's port; what the host sent it.
class TStranger {
public:
    virtual ~TStranger() = default;
    virtual void Step() = 0;
    virtual std::string Heard() = 0; // what the host sent it, in words
};

// A real ENet client (the game's own transport) that tries to connect with `ticket` and, once
// connected, greets wrongly, echoes, or keeps silent; whenever its attempt ends it starts
// another, from a new port on the same address.
class TEnetStranger final : public TStranger {
public:
    enum class TWay { Silent, WrongHello, EchoHello };
    TEnetStranger(std::string address, uint16_t port, uint32_t ticket, bool fetch, TWay way)
        : address_(std::move(address)), port_(port), ticket_(ticket), fetch_(fetch), way_(way)
    {
        Again();
    }
    void Step() override
    {
        TNetEvent e;
        while (joiner_ && joiner_->Poll(e)) {
            if (e.Kind == TNetEventKind::Connected) {
                ++connected_;
                if (way_ == TWay::WrongHello)
                    SendMessage(*joiner_, TNetHello{{"6.6.6", 6, 6, 6}});
            } else if (e.Kind == TNetEventKind::Received && way_ == TWay::EchoHello) {
                joiner_->Send(e.Channel, e.Data);
            } else if (e.Kind == TNetEventKind::Disconnected) {
                if (e.End != TNetEnd::NoAnswer && e.End != TNetEnd::NoTicket)
                    ++ended_;
                Again();
                return;
            }
        }
    }
    std::string Heard() override
    {
        if (connected_ == 0 && ended_ == 0)
            return "nothing (" + std::to_string(attempts_) + " attempts unanswered)";
        return std::to_string(connected_) + " connections, " + std::to_string(ended_) + " ends told";
    }

private:
    void Again()
    {
        TEnetOptions o;
        o.Bind = address_;
        o.Ticket = ticket_;
        o.FetchTicket = fetch_;
        o.TimeoutMs = 300;
        o.ProgramVersion = "6.6.6";
        std::string error;
        joiner_ = TEnetTransport::Join("127.0.0.1", port_, o, error);
        ++attempts_;
    }
    std::string address_;
    uint16_t port_;
    uint32_t ticket_;
    bool fetch_;
    TWay way_;
    std::unique_ptr<TEnetTransport> joiner_;
    int attempts_ = 0, connected_ = 0, ended_ = 0;
};

// Raw connection requests never followed up (half-open), or followed by acknowledgements guessed
// for every peer slot and session, from sockets of its own, `perSecond` rounds a second.
class TRawStranger final : public TStranger {
public:
    TRawStranger(const std::vector<std::string>& addresses, uint16_t port, uint32_t ticket, bool guessAcks, int perSecond)
        : port_(port), ticket_(ticket), guessAcks_(guessAcks), every_(std::chrono::milliseconds(1000 / perSecond))
    {
        for (const std::string& a : addresses)
            sockets_.push_back(std::make_unique<TRawSocket>(a));
    }
    void Step() override
    {
        if (Clock::now() < next_)
            return;
        next_ = Clock::now() + every_;
        TRawSocket& s = *sockets_[round_++ % sockets_.size()];
        s.Send(port_, ConnectDatagram(random_(), ticket_));
        ++sent_;
        if (guessAcks_)
            for (uint16_t peer = 0; peer < 8; ++peer)
                for (uint16_t session = 0; session < 4; ++session) {
                    s.Send(port_, GuessedAck(peer, session));
                    ++sent_;
                }
    }
    std::string Heard() override
    {
        size_t bytes = 0;
        for (auto& s : sockets_)
            bytes += s->BytesBack();
        return std::to_string(bytes) + " bytes for " + std::to_string(sent_) + " datagrams";
    }

private:
    uint16_t port_;
    uint32_t ticket_;
    bool guessAcks_;
    Clock::duration every_;
    Clock::time_point next_{};
    std::vector<std::unique_ptr<TRawSocket>> sockets_;
    size_t round_ = 0, sent_ = 0;
    std::mt19937 random_{11};
};

std::vector<std::string> Addresses(const std::string& prefix, int count)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(prefix + std::to_string(10 + i));
    return out;
}

// The host's ticket, asked as a machine on its network would.
uint32_t AskTicket(uint16_t port)
{
    TNetDiscovery d;
    std::string error;
    if (!d.Start("127.0.0.1", port, error))
        return 0;
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < deadline) {
        d.Poll();
        if (const TNetFoundHost* h = d.FoundAt("127.0.0.1"))
            return h->Ticket;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

struct THost {
    std::unique_ptr<TChild> Child;
    uint16_t Port = 0;
    int Left = 0; // players the host saw leave
};

// Waits for `done` while the stranger works and the host's lines are read.
bool Pump(THost& host, TStranger* stranger, const std::function<bool()>& done, double seconds)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
        if (stranger)
            stranger->Step();
        for (const std::string& line : host.Child->Lines())
            if (line.find("HAS LEFT") != std::string::npos)
                ++host.Left;
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

bool StartHost(THost& host, const std::string& config)
{
    host.Child = std::make_unique<TChild>(std::vector<std::string>{"--host", "0", "--no-window", "--no-port-mapping",
                                                                   "--stun", "none"},
                                          config);
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        for (const std::string& line : host.Child->Lines()) {
            const size_t at = line.find("waiting for player 2 on port ");
            if (at != std::string::npos)
                host.Port = static_cast<uint16_t>(std::stoi(line.substr(at + 29)));
        }
        if (host.Port)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

struct TRow {
    const char* What;
    std::function<std::unique_ptr<TStranger>(uint16_t port)> Make;
};

} // namespace

int main(int argc, char** argv)
{
    const int joins = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::string error;
    if (!EnetStart(error)) {
        std::fprintf(stderr, "bench_strangers: %s\n", error.c_str());
        return 1;
    }
    char folder[] = "/tmp/qb-strangers-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("bench_strangers");
        return 1;
    }
    const std::string config = folder;
    using E = TEnetStranger;
    const std::vector<TRow> rows = {
        {"nobody", [](uint16_t) { return std::unique_ptr<TStranger>(); }},
        {"connects without the ticket, from the player's own address",
         [](uint16_t p) { return std::make_unique<E>("127.0.0.1", p, 0, false, E::TWay::Silent); }},
        {"connects with a wrong ticket",
         [](uint16_t p) { return std::make_unique<E>("127.0.6.2", p, 0x15A5A5A5, false, E::TWay::Silent); }},
        {"would greet wrongly, again and again",
         [](uint16_t p) { return std::make_unique<E>("127.0.6.3", p, 0, false, E::TWay::WrongHello); }},
        {"would echo the host's Hello",
         [](uint16_t p) { return std::make_unique<E>("127.0.6.4", p, 0, false, E::TWay::EchoHello); }},
        {"half-open requests, 200 a second from 32 addresses",
         [](uint16_t p) { return std::make_unique<TRawStranger>(Addresses("127.0.7.", 32), p, 0, false, 200); }},
        {"silent, guessing the acknowledgements (50 rounds a second)",
         [](uint16_t p) { return std::make_unique<TRawStranger>(Addresses("127.0.8.", 4), p, 0, true, 50); }},
        {"holds the ticket: half-open requests from one address",
         [](uint16_t p) {
             return std::make_unique<TRawStranger>(std::vector<std::string>(4, "127.0.9.10"), p, AskTicket(p), false, 200);
         }},
        {"holds the ticket: connects and never greets, again and again",
         [](uint16_t p) { return std::make_unique<E>("127.0.9.11", p, 0, true, E::TWay::Silent); }},
    };
    std::printf("Strangers at a real qbgame --host --no-window on loopback, while a real joiner joins %d times\n", joins);
    std::printf("goals: a stranger without the ticket hears nothing; every join gets in within 2 s of trying\n");
    std::printf("%-62s %-10s %-9s %s\n", "stranger", "got in", "slowest", "the host sent the stranger");
    for (const TRow& row : rows) {
        THost host;
        if (!StartHost(host, config)) {
            std::fprintf(stderr, "bench_strangers: the host did not start\n");
            return 1;
        }
        std::unique_ptr<TStranger> stranger = row.Make(host.Port);
        Pump(host, stranger.get(), [] { return false; }, 0.5);
        int in = 0;
        double slowest = 0;
        for (int j = 0; j < joins; ++j) {
            TChild joiner({"--join", "127.0.0.1:" + std::to_string(host.Port), "--no-window"}, config);
            Clock::time_point trying{};
            bool joined = false, ended = false;
            const int left = host.Left;
            Pump(host, stranger.get(), [&] {
                for (const std::string& line : joiner.Lines()) {
                    if (line.find("asking 127.0.0.1") != std::string::npos)
                        trying = Clock::now();
                    else if (line.find("joined 127.0.0.1") != std::string::npos)
                        joined = true;
                    else if (line.find("cannot play") != std::string::npos || line.find("NO ANSWER") != std::string::npos)
                        ended = true;
                }
                return joined || ended;
            }, 15);
            const double took = trying == Clock::time_point{} ? 99 : Seconds(Clock::now() - trying);
            if (joined && took <= 2.0)
                ++in;
            if (joined)
                slowest = std::max(slowest, took);
            joiner.Stop();
            if (joined)
                Pump(host, stranger.get(), [&] { return host.Left > left; }, 10);
        }
        const std::string heard = stranger ? stranger->Heard() : "-";
        char slow[32];
        std::snprintf(slow, sizeof slow, "%.2f s", slowest);
        std::printf("%-62s %2d of %-4d %-9s %s\n", row.What, in, joins, in ? slow : "-", heard.c_str());
        std::fflush(stdout);
        stranger.reset();
        host.Child->Stop();
    }

    // Forged requests: 1,000 from 50 addresses, unanswered; then as many with the ticket.
    THost host;
    if (!StartHost(host, config))
        return 1;
    const uint32_t ticket = AskTicket(host.Port);
    for (const uint32_t t : {0u, ticket}) {
        std::vector<std::unique_ptr<TRawSocket>> sockets;
        for (const std::string& a : Addresses(t ? "127.0.11." : "127.0.10.", 50))
            sockets.push_back(std::make_unique<TRawSocket>(a));
        std::mt19937 random(3);
        for (int i = 0; i < 1000; ++i) {
            sockets[static_cast<size_t>(i) % sockets.size()]->Send(host.Port, ConnectDatagram(random(), t));
            if (i % 50 == 49)
                Pump(host, nullptr, [] { return false; }, 0.01);
        }
        Pump(host, nullptr, [] { return false; }, 1.0);
        size_t bytes = 0;
        for (auto& s : sockets)
            bytes += s->BytesBack();
        if (t == 0)
            std::printf("1,000 forged connection requests (52 bytes each, no ticket): %zu bytes sent back (goal 0)\n", bytes);
        else
            std::printf("the same with the ticket, for comparison: %zu bytes sent back (the host answers, one handshake"
                        " per address at a time)\n",
                        bytes);
    }
    host.Child->Stop();
    std::error_code ignored;
    std::filesystem::remove_all(config, ignored);
    return 0;
}
