#include "online/internet.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "config/config.h"
#include "net/enet_transport.h"
#include "net/invite_code.h"
#include "net/portmap.h"
#include "net/stun.h"
#include "online/tell.h"
#include "shell/options.h"

const char* const DefaultStunServers = "stun.l.google.com:19302 stun1.l.google.com:19302 stun.cloudflare.com:3478";

namespace {

// A joiner that has not been answered this long learns its own address for an answer code.
constexpr int64_t AnswerCodeAfterMs = 3000;
// The host sends to a joiner let in by answer code this long, this often.
constexpr int64_t PunchForMs = 10000;
constexpr int64_t PunchEveryMs = 100;
// LET IN BY CODE: what it holds, and the symbols (dashes aside) that make a whole code.
constexpr size_t MaxTyped = 16;
constexpr size_t CodeLength = 11;

size_t CodeSymbols(const std::string& text)
{
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char t) { return t != '-'; }));
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Names looked up on a thread of their own: a name server that does not answer must not hold
// the game. Shared with that thread, which may outlive the asker.
struct TLookup {
    std::mutex Mutex;
    bool Done = false;
    std::vector<TStunEndpoint> Found;
    std::vector<std::string> Errors;
};

std::shared_ptr<TLookup> LookUp(const std::vector<std::string>& names)
{
    auto lookup = std::make_shared<TLookup>();
    std::thread([lookup, names] {
        std::vector<TStunEndpoint> found;
        std::vector<std::string> errors;
        for (const std::string& n : names) {
            std::string error;
            if (!ResolveStunServer(n, found, error))
                errors.push_back(error);
        }
        std::lock_guard lock(lookup->Mutex);
        lookup->Found = found;
        lookup->Errors = errors;
        lookup->Done = true;
    }).detach();
    return lookup;
}

// Lines typed on standard input (a host without window takes answer codes there), read on a
// thread of its own that may block for ever: it is left behind when the program ends.
struct TStdinLines {
    std::mutex Mutex;
    std::deque<std::string> Lines;
};

std::shared_ptr<TStdinLines> ReadStdin()
{
    auto lines = std::make_shared<TStdinLines>();
    std::thread([lines] {
        std::string line;
        while (std::getline(std::cin, line)) {
            std::lock_guard lock(lines->Mutex);
            if (lines->Lines.size() < 16)
                lines->Lines.push_back(line);
        }
    }).detach();
    return lines;
}

} // namespace

std::vector<std::string> StunServerList(const std::string& option, const TConfig* settings)
{
    std::string text = option;
    if (text.empty() && settings)
        text = settings->GetString("Network", "StunServers", "");
    if (text.empty())
        text = DefaultStunServers;
    for (char& c : text)
        if (c == ',')
            c = ' ';
    std::istringstream words(text);
    std::vector<std::string> out;
    std::string w;
    while (words >> w)
        out.push_back(w);
    if (out.size() == 1 && (out[0] == "none" || out[0] == "NONE"))
        out.clear();
    return out;
}

struct TInternet::TState {
    TEnetTransport* Transport = nullptr;
    bool Host = false;
    bool Windowless = false;
    uint16_t LocalPort = 0;
    std::vector<std::string> StunNames;
    std::shared_ptr<TLookup> Lookup;
    TStunClient Stun;
    bool StunStarted = false;
    bool StunOver = false; // learned, failed or not asked
    std::unique_ptr<TPortMapper> Mapper;
    bool Told = false; // the host's address (or a joiner's answer code) has been told
    int64_t StartMs = -1;
    std::vector<std::string> Lines;
    std::shared_ptr<TStdinLines> Stdin;
    // A joiner's host.
    uint32_t HostAddress = 0;
    uint16_t HostPort = 0;
    bool HintTold = false;
    // A host's hole punching.
    uint32_t PunchAddress = 0;
    uint16_t PunchPort = 0;
    int64_t PunchUntil = 0;
    int64_t NextPunch = 0;
    bool PunchPending = false;
    std::vector<uint8_t> Punch;
    std::string Notice;
    std::string Typed; // LET IN BY CODE, as typed so far
    bool Connected = false;

    void StartStun(int64_t now)
    {
        StunStarted = true;
        if (StunNames.empty()) {
            StunOver = true;
            return;
        }
        Lookup = LookUp(StunNames);
        (void)now;
    }

    void StepStun(int64_t now)
    {
        if (!StunStarted || StunOver)
            return;
        if (Lookup) {
            std::lock_guard lock(Lookup->Mutex);
            if (!Lookup->Done)
                return;
            for (const std::string& e : Lookup->Errors)
                Tell(e);
            Stun.Start(Lookup->Found, static_cast<uint64_t>(now));
            Lookup.reset();
        }
        for (const TStunClient::TDatagram& d : Stun.Due(static_cast<uint64_t>(now)))
            Transport->SendDatagram(d.To.Address, d.To.Port, d.Data);
        if (Stun.State() == TStunClient::TState::Learned || Stun.State() == TStunClient::TState::Failed)
            StunOver = true;
    }
};

TInternet::TInternet(std::unique_ptr<TState> state) : state_(std::move(state))
{
    TState* s = state_.get();
    s->Transport->SetDatagramHook([s](std::span<const uint8_t> data, uint32_t address, uint16_t port) {
        // STUN answers, and the other side's hole-punching datagrams (STUN indications).
        return s->Stun.Take(data, {address, port});
    });
}

TInternet::~TInternet()
{
    state_->Transport->SetDatagramHook(nullptr);
    if (state_->Mapper) {
        state_->Mapper->Stop();
        if (state_->Mapper->State().Method == TPortMapMethod::None && state_->Host && state_->Told)
            Tell("the router's port mapping is removed");
    }
}

std::unique_ptr<TInternet> TInternet::ForHost(TEnetTransport& transport, const TGameOptions& options,
                                              const TConfig* settings)
{
    auto s = std::make_unique<TState>();
    s->Transport = &transport;
    s->Host = true;
    s->Windowless = options.NoWindow;
    s->LocalPort = transport.Port();
    s->StunNames = StunServerList(options.Stun, settings);
    if (!options.NoPortMapping)
        s->Mapper = std::make_unique<TPortMapper>(s->LocalPort, TPortMapOptions{});
    if (options.NoWindow)
        s->Stdin = ReadStdin();
    // The hole-punching datagram: a STUN indication, which the joiner's side takes and drops.
    s->Punch = EncodeStunRequest({});
    s->Punch[1] = 0x11;
    std::random_device random;
    for (size_t i = 8; i < s->Punch.size(); ++i)
        s->Punch[i] = static_cast<uint8_t>(random());
    return std::unique_ptr<TInternet>(new TInternet(std::move(s)));
}

std::unique_ptr<TInternet> TInternet::ForJoiner(TEnetTransport& transport, const TGameOptions& options,
                                                const TConfig* settings, uint32_t hostAddress, uint16_t hostPort)
{
    auto s = std::make_unique<TState>();
    s->Transport = &transport;
    s->LocalPort = transport.Port();
    s->StunNames = StunServerList(options.Stun, settings);
    s->HostAddress = hostAddress;
    s->HostPort = hostPort;
    return std::unique_ptr<TInternet>(new TInternet(std::move(s)));
}

void TInternet::Tick(int64_t now, bool connected)
{
    TState& s = *state_;
    s.Connected = connected;
    if (s.StartMs < 0) {
        s.StartMs = now;
        if (s.Host)
            s.StartStun(now);
    }
    if (!s.Host && !connected && !s.StunStarted && now - s.StartMs >= AnswerCodeAfterMs)
        s.StartStun(now);
    s.StepStun(now);
    if (s.Host && !s.Told && s.StunOver && (!s.Mapper || s.Mapper->State().Done)) {
        s.Told = true;
        const TPortMapState mapped = s.Mapper ? s.Mapper->State() : TPortMapState{};
        const bool learned = s.Stun.State() == TStunClient::TState::Learned;
        const uint32_t address = learned ? s.Stun.Mapped().Address : mapped.ExternalAddress;
        const uint16_t port = mapped.Method != TPortMapMethod::None ? mapped.ExternalPort
                              : learned                             ? s.Stun.Mapped().Port
                                                                    : 0;
        const std::string how = mapped.Method != TPortMapMethod::None
                                    ? std::string("(mapped by ") + PortMapMethodName(mapped.Method) + ")"
                                    : "(not mapped)";
        if (!s.Mapper)
            Tell("port mapping: off (--no-port-mapping)");
        else if (mapped.Method == TPortMapMethod::None)
            Tell("port mapping: " + mapped.Note);
        if (address && port) {
            const std::string code = EncodeCode({address, port, TCodeKind::Invite});
            Tell("internet address: " + FormatEndpoint(address, port) + " " + how);
            Tell("invite code: " + code);
            s.Lines = {"INTERNET ADDRESS: " + FormatEndpoint(address, port) + " " + Upper(how), "INVITE CODE: " + code};
        } else {
            Tell("internet address: unknown (no STUN server answered) " + how);
            s.Lines = {"INTERNET ADDRESS: UNKNOWN " + Upper(how)};
        }
    }
    if (!s.Host && !s.Told && s.StunOver) {
        s.Told = true;
        if (connected) {
            // Answered meanwhile: no code needed.
        } else if (s.Stun.State() == TStunClient::TState::Learned) {
            const std::string code = EncodeCode({s.Stun.Mapped().Address, s.Stun.Mapped().Port, TCodeKind::Answer});
            Tell("answer code: " + code);
            Tell("GIVE THIS CODE TO THE HOST");
            s.Lines = {"ANSWER CODE: " + code, "GIVE THIS CODE TO THE HOST"};
        } else {
            Tell("this machine's internet address is unknown (no STUN server answered): no answer code");
        }
    }
    if (connected)
        s.Lines.erase(std::remove_if(s.Lines.begin(), s.Lines.end(),
                                     [](const std::string& l) { return l == "GIVE THIS CODE TO THE HOST"; }),
                      s.Lines.end());
    if (s.Stdin) {
        std::deque<std::string> lines;
        {
            std::lock_guard lock(s.Stdin->Mutex);
            lines.swap(s.Stdin->Lines);
        }
        for (const std::string& line : lines) {
            if (line.find_first_not_of(" \t\r") == std::string::npos)
                continue;
            std::string message;
            if (!LetIn(line, message))
                Tell(message);
        }
    }
    if (s.PunchPending) {
        s.PunchPending = false;
        s.PunchUntil = now + PunchForMs;
        s.NextPunch = now;
    }
    if (s.PunchUntil > 0 && now >= s.NextPunch) {
        if (now >= s.PunchUntil || connected) {
            s.PunchUntil = 0;
        } else {
            s.Transport->SendDatagram(s.PunchAddress, s.PunchPort, s.Punch);
            s.NextPunch = std::max(s.NextPunch + PunchEveryMs, now);
        }
    }
}

bool TInternet::LetIn(const std::string& code, std::string& message)
{
    TState& s = *state_;
    std::string text = code;
    while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    const std::optional<TCodeAddress> decoded = DecodeCode(text);
    if (!decoded) {
        message = "THAT CODE IS NOT RIGHT";
        return false;
    }
    if (decoded->Kind != TCodeKind::Answer) {
        message = "THAT IS AN INVITE CODE: THE JOINER'S ANSWER CODE LETS THEM IN";
        return false;
    }
    s.PunchAddress = decoded->Address;
    s.PunchPort = decoded->Port;
    s.PunchPending = true; // from the next tick on, which knows the time
    const std::string where = FormatEndpoint(decoded->Address, decoded->Port);
    Tell("letting in " + where);
    message = "LETTING IN " + where;
    s.Notice = message;
    return true;
}

void TInternet::Type(const std::string& typed, bool backspace)
{
    TState& s = *state_;
    if (backspace && !s.Typed.empty())
        s.Typed.pop_back();
    for (const char c : typed) {
        if ((std::isalnum(static_cast<unsigned char>(c)) || c == '-') && s.Typed.size() < MaxTyped)
            s.Typed += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (CodeSymbols(s.Typed) >= CodeLength)
            TakeTyped();
    }
}

void TInternet::Paste(const std::string& text)
{
    TState& s = *state_;
    std::string kept;
    for (const char c : text)
        if ((std::isalnum(static_cast<unsigned char>(c)) || c == '-') && kept.size() < MaxTyped)
            kept += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (kept.empty())
        return; // nothing of a code: what was typed stays
    s.Typed = kept;
    // All of it at once: a longer text is not a code cut into pieces.
    if (CodeSymbols(s.Typed) >= CodeLength)
        TakeTyped();
}

void TInternet::TakeTyped()
{
    TState& s = *state_;
    std::string message;
    if (!LetIn(s.Typed, message))
        Tell(message + ": " + s.Typed);
    s.Notice = message;
    s.Typed.clear();
}

std::vector<std::string> TInternet::TitleLines() const
{
    const TState& s = *state_;
    std::vector<std::string> lines = s.Lines;
    if (s.Host && !s.Windowless && !s.Connected && !lines.empty()) {
        // On the invite code's line: the title has room for four lines above the name.
        const std::string typing = s.Typed.empty() && !s.Notice.empty() ? s.Notice : s.Typed + "_";
        lines.back() += "   LET IN BY CODE: " + typing;
    }
    return lines;
}

bool TInternet::TakesCodes() const { return state_->Host && !state_->Windowless; }

std::string TInternet::NoAnswerHint() const
{
    return "the host's router may need UDP port " + std::to_string(state_->HostPort) +
           " forwarded to the host, or the host may let you in by your answer code";
}
