// Play across the internet, beside the network game: the host asks its router for the port,
// learns its internet address by STUN from the game's own socket, and shows it with an invite
// code; a joiner who came by code and is not answered within a few seconds learns its own
// address and shows an answer code; an answer code given to the host makes it send to that
// address for a while, so that both routers let the other side's packets in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "online/reach.h"

class TEnetTransport;
class TConfig;
struct TGameOptions;

// The STUN servers asked when neither --stun nor the settings file names any.
extern const char* const DefaultStunServers;

class TInternet final : public TNetReach {
public:
    // The host's side, for the transport listening on the game's port.
    static std::unique_ptr<TInternet> ForHost(TEnetTransport& transport, const TGameOptions& options,
                                              const TConfig* settings);
    // A joiner's side, for the transport trying the host of an invite code.
    static std::unique_ptr<TInternet> ForJoiner(TEnetTransport& transport, const TGameOptions& options,
                                                const TConfig* settings, uint32_t hostAddress, uint16_t hostPort);
    // Removes the port mapping and lets go of the transport.
    ~TInternet() override;
    TInternet(const TInternet&) = delete;
    TInternet& operator=(const TInternet&) = delete;

    // Once per process tick: the STUN exchange, the port mapping's result, answer codes read
    // from standard input (a host without window), hole punching. `connected`: the other
    // player is here.
    void Tick(int64_t nowMs, bool connected) override;
    // Lines for the title while no game runs.
    std::vector<std::string> TitleLines() const override;
    // A host with a window takes answer codes on its title (LET IN BY CODE).
    bool TakesCodes() const override;
    // An answer code given to the host: sends to its address for a while. False, with the
    // message to show, when the code is not a correct answer code.
    bool LetIn(const std::string& code, std::string& message);
    // Keys typed on a host's title (LET IN BY CODE): letters, digits and dashes, Backspace;
    // a whole code is taken at once, right or not.
    void Type(const std::string& typed, bool backspace) override;
    // A text pasted there (PastedText's): it takes the place of what was typed; a whole code
    // (or anything as long) is taken at once, a shorter text waits to be typed on. A text
    // without letters or digits changes nothing.
    void Paste(const std::string& text) override;
    // The hint for a joiner that was never answered.
    std::string NoAnswerHint() const override;

    struct TState;

private:
    explicit TInternet(std::unique_ptr<TState> state);
    // LET IN BY CODE: the code held, right or not; the field is emptied.
    void TakeTyped();
    std::unique_ptr<TState> state_;
};

// The servers named by --stun, else by the settings file's [Network] StunServers, else the
// default list: names or addresses with an optional port, separated by spaces or commas;
// "none" for none.
std::vector<std::string> StunServerList(const std::string& option, const TConfig* settings);
