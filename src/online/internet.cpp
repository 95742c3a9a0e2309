/*
 * Runs the address side of an internet game from Tick: it steps the STUN exchange over the game's
 * transport, waits until that and any port mapping are over, and then tells once what was learned,
 * with an invite code on a host or an answer code on a joiner if one can be made. Answer codes
 * reach a host through standard input or the title's field; both end in LetIn, which aims the hole
 * punching that Tick then steps. The transport is held by reference and calls back into this
 * object through a hook, so it must outlive it.
 */
#include "online/internet.h"

#include <algorithm>

#include "config/config.h"
#include "net/enet_transport.h"
#include "net/invite_code.h"
#include "net/portmap.h"
#include "online/stdin_lines.h"
#include "online/tell.h"
#include "shell/options.h"

namespace {

// A joiner that has not been answered this long learns its own address for an answer code.
constexpr int64_t AnswerCodeAfterMs = 3000;

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

TInternet::TInternet(TEnetTransport& transport, bool host, const TGameOptions& options, const TConfig* settings)
    : transport_(transport), host_(host), windowless_(options.NoWindow),
      send_([&transport](uint32_t address, uint16_t port, std::span<const uint8_t> data) {
          transport.SendDatagram(address, port, data);
      }),
      address_(StunServerList(options.Stun, settings)),
      field_([this](const std::string& code, std::string& message) { return LetIn(code, message); })
{
    transport_.SetDatagramHook([this](std::span<const uint8_t> data, uint32_t address, uint16_t port) {
        // STUN answers, and the other side's hole-punching datagrams (STUN indications).
        return address_.Take(data, address, port);
    });
}

TInternet::~TInternet()
{
    // The hook holds a pointer to this object: left in place, the next datagram would call into a
    // destroyed one.
    transport_.SetDatagramHook(nullptr);
    if (mapper_) {
        // Stop comes before State is read: a method of None afterwards is taken as the mapping
        // being gone. The line is told only once the address has been, so a run that ends early
        // stays quiet.
        mapper_->Stop();
        if (mapper_->State().Method == TPortMapMethod::None && host_ && told_)
            Tell("the router's port mapping is removed");
    }
}

std::unique_ptr<TInternet> TInternet::ForHost(TEnetTransport& transport, const TGameOptions& options,
                                              const TConfig* settings)
{
    // The constructor is private, out of std::make_unique's reach, hence the plain new.
    std::unique_ptr<TInternet> internet(new TInternet(transport, true, options, settings));
    if (!options.NoPortMapping)
        internet->mapper_ = std::make_unique<TPortMapper>(transport.Port(), TPortMapOptions{});
    if (options.NoWindow)
        internet->stdin_ = std::make_unique<TStdinLines>();
    return internet;
}

std::unique_ptr<TInternet> TInternet::ForJoiner(TEnetTransport& transport, const TGameOptions& options,
                                                const TConfig* settings, uint32_t hostAddress, uint16_t hostPort)
{
    std::unique_ptr<TInternet> internet(new TInternet(transport, false, options, settings));
    internet->hostAddress_ = hostAddress;
    internet->hostPort_ = hostPort;
    return internet;
}

void TInternet::TellHostsAddress()
{
    const TPortMapState mapped = mapper_ ? mapper_->State() : TPortMapState{};
    const std::optional<TStunEndpoint> learned = address_.Learned();
    // STUN's address goes before the one the port mapping reports, which serves when STUN learned
    // none.
    const uint32_t address = learned ? learned->Address : mapped.ExternalAddress;
    // A mapped port goes before the one STUN saw, since the mapping is what lets a joiner's first
    // packet in. If the router maps 5000 and STUN saw 61000, the code names 5000; with neither,
    // port 0 leads to the UNKNOWN line below.
    const uint16_t port = mapped.Method != TPortMapMethod::None ? mapped.ExternalPort
                          : learned                             ? learned->Port
                                                                : 0;
    const std::string how = mapped.Method != TPortMapMethod::None
                                ? std::string("(mapped by ") + PortMapMethodName(mapped.Method) + ")"
                                : "(not mapped)";
    if (!mapper_)
        Tell("port mapping: off (--no-port-mapping)");
    else if (mapped.Method == TPortMapMethod::None)
        Tell("port mapping: " + mapped.Note);
    const TCodeAddress invite{address, port, TCodeKind::Invite, transport_.Ticket()};
    if (address && port && CodeAddressUsable(invite)) {
        const std::string code = EncodeCode(invite);
        Tell("internet address: " + FormatEndpoint(address, port) + " " + how);
        Tell("invite code: " + code);
        addressLines_ = {"INTERNET ADDRESS: " + FormatEndpoint(address, port) + " " + Upper(how),
                         "INVITE CODE: " + code};
    } else if (address && port) {
        // A port below 1024 (--host chose it), or an address no code names (a STUN server's
        // answer to distrust): the address is shown, but no code that a joiner's side refuses.
        Tell("internet address: " + FormatEndpoint(address, port) + " " + how);
        Tell("no invite code: a code names no port below " + std::to_string(CodeMinInvitePort) +
             " and no address outside the internet's");
        addressLines_ = {"INTERNET ADDRESS: " + FormatEndpoint(address, port) + " " + Upper(how)};
    } else {
        Tell("internet address: unknown (no STUN server answered) " + how);
        addressLines_ = {"INTERNET ADDRESS: UNKNOWN " + Upper(how)};
    }
}

void TInternet::TellAnswerCode()
{
    if (connected_)
        return; // answered meanwhile: no code needed
    if (const std::optional<TStunEndpoint> learned = address_.Learned()) {
        answerCode_ = EncodeCode({learned->Address, learned->Port, TCodeKind::Answer});
        Tell("answer code: " + answerCode_);
        Tell("GIVE THIS CODE TO THE HOST");
    } else {
        Tell("this machine's internet address is unknown (no STUN server answered): no answer code");
    }
}

void TInternet::Tick(int64_t now, bool connected)
{
    connected_ = connected;
    // Once the host has let this side in, the request to give it the code is done with.
    answered_ = answered_ || connected;
    // startMs_ is -1 until the first tick, which sets the time a joiner's wait is counted from; a
    // host asks STUN at once.
    if (startMs_ < 0) {
        startMs_ = now;
        if (host_)
            address_.Start();
    }
    // First ticked at 1000 and still not connected, a joiner asks from 4000 on; Started keeps
    // later ticks from starting the exchange again.
    if (!host_ && !connected && !address_.Started() && now - startMs_ >= AnswerCodeAfterMs)
        address_.Start();
    address_.Step(now, send_);
    // told_ is never cleared, so a joiner let in while STUN was still running gets no code later
    // either. A host also waits for its mapper, as the mapped port decides what the invite code
    // says.
    if (!told_ && address_.Over() && (!host_ || !mapper_ || mapper_->State().Done)) {
        told_ = true;
        if (host_)
            TellHostsAddress();
        else
            TellAnswerCode();
    }
    if (stdin_) {
        for (const std::string& line : stdin_->Take()) {
            if (line.find_first_not_of(" \t\r") == std::string::npos)
                continue;
            std::string message;
            // LetIn tells a success itself, so only a refusal's message is told here.
            if (!LetIn(line, message))
                Tell(message);
        }
    }
    // Stepped after the lines are read, so a code taken above sends its first datagram in this
    // same tick, unless a joiner is already connected.
    punch_.Step(now, connected, send_);
}

bool TInternet::LetIn(const std::string& code, std::string& message)
{
    std::string text = code;
    while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    const std::optional<TCodeAddress> decoded = DecodeCode(text);
    if (!decoded) {
        message = "THAT CODE IS NOT RIGHT";
        return false;
    }
    // An invite code decodes just as well, so the kind is checked: its address is a host's, not
    // that of a joiner to let in.
    if (decoded->Kind != TCodeKind::Answer) {
        message = "THAT IS AN INVITE CODE: THE JOINER'S ANSWER CODE LETS THEM IN";
        return false;
    }
    // Only sets the target; Step does the sending. A second code replaces the first, and the
    // sending time starts anew.
    punch_.Aim(decoded->Address, decoded->Port);
    const std::string where = FormatEndpoint(decoded->Address, decoded->Port);
    Tell("letting in " + where);
    message = "LETTING IN " + where;
    return true;
}

void TInternet::Type(const std::string& typed, bool backspace) { field_.Type(typed, backspace); }

void TInternet::Paste(const std::string& text) { field_.Paste(text); }

std::vector<std::string> TInternet::TitleLines() const
{
    // A joiner has no lines until its code is known. The code stays once it was let in, but the
    // request to pass it on goes for good, since answered_ is never reset.
    if (!host_) {
        if (answerCode_.empty())
            return {};
        if (answered_)
            return {"ANSWER CODE: " + answerCode_};
        return {"ANSWER CODE: " + answerCode_, "GIVE THIS CODE TO THE HOST"};
    }
    // A copy, so that the field's text is added afresh at each call and does not pile up in
    // addressLines_.
    std::vector<std::string> lines = addressLines_;
    if (!windowless_ && !connected_ && !lines.empty()) {
        // On the invite code's line: the title has room for four lines above the name.
        lines.back() += "   LET IN BY CODE: " + field_.Shown();
    }
    return lines;
}

bool TInternet::TakesCodes() const { return host_ && !windowless_; }

std::string TInternet::NoAnswerHint() const
{
    return "the host's router may need UDP port " + std::to_string(hostPort_) +
           " forwarded to the host, or the host may let you in by your answer code";
}
