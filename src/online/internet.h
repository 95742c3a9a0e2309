// Play across the internet over ENet, beside a run's connection: the host asks its router for
// the port (net/portmap.h), learns its internet address by STUN from the game's own socket
// (public_address.h) and shows it with an invite code; a joiner who came by code and is not
// answered within a few seconds learns its own address and shows an answer code; an answer
// code given to the host (LET IN BY CODE, let_in.h, or a line on standard input without a
// window, stdin_lines.h) makes it send to that address for a while (hole_punch.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "online/hole_punch.h"
#include "online/let_in.h"
#include "online/public_address.h"
#include "online/reach.h"

class TConfig;
class TEnetTransport;
class TPortMapper;
class TStdinLines;
struct TGameOptions;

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
    // from standard input (a host without window), hole punching.
    void Tick(int64_t nowMs, bool connected) override;
    std::vector<std::string> TitleLines() const override;
    // A host with a window takes answer codes on its title (LET IN BY CODE).
    bool TakesCodes() const override;
    void Type(const std::string& typed, bool backspace) override;
    void Paste(const std::string& text) override;
    std::string NoAnswerHint() const override;
    // An answer code given to the host: sends to its address for a while. False, with the
    // message to show, when the code is not a correct answer code.
    bool LetIn(const std::string& code, std::string& message);

private:
    TInternet(TEnetTransport& transport, bool host, const TGameOptions& options, const TConfig* settings);
    void TellHostsAddress();
    void TellAnswerCode();

    TEnetTransport& transport_;
    const bool host_;
    const bool windowless_;
    TDatagramSend send_;
    TPublicAddress address_;
    std::unique_ptr<TPortMapper> mapper_;
    std::unique_ptr<TStdinLines> stdin_;
    THolePunch punch_;
    TLetInField field_;
    int64_t startMs_ = -1;
    bool told_ = false; // the host's address (or a joiner's answer code) has been told
    bool connected_ = false;
    std::vector<std::string> addressLines_; // the host's internet address and invite code
    std::string answerCode_;                // a joiner's, once learned
    bool answered_ = false;                 // the joiner was let in: the request to the host goes
    // A joiner's host.
    uint32_t hostAddress_ = 0;
    uint16_t hostPort_ = 0;
};
