// The two codes that bring two pages together over WebRTC, with no server of ours between
// them: the host's invite (in the fragment of a link, "#join=...") and the joiner's answer
// code (one chat line). Each holds what the other browser needs of a session description:
// the ICE user fragment and password, the DTLS certificate's SHA-256 fingerprint (by which
// each page knows it talks to the page that made the code), the setup role, and a few
// candidates (addresses and ports) to try. Everything else of the description is the same
// for every game and is written back from a fixed pattern on the other side.
//
// Both end in a CRC-32 of the rest, which catches any one changed, swapped or missing
// character; an answer also carries a tag of the invite it answers, so that an answer made
// for another invite (an earlier run of the host's page) is told apart and refused.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TRtcCandidate {
    enum TType : uint8_t { Host, ServerReflexive, PeerReflexive, Relay } Type = Host;
    enum TFamily : uint8_t { V4, V6, Mdns } Family = V4;
    // V4: the first 4 bytes (network order); V6: all 16; Mdns: the 16 bytes of the name's
    // UUID ("<uuid>.local", the name a browser gives its own address in place of it).
    std::array<uint8_t, 16> Address{};
    uint16_t Port = 0;
    bool operator==(const TRtcCandidate&) const = default;
};

struct TRtcDescription {
    bool Answer = false; // an offer (the host's) or an answer (the joiner's)
    enum TSetup : uint8_t { ActPass, Active, Passive } Setup = ActPass;
    std::string Ufrag, Pwd; // ICE characters: letters, digits, '+' and '/'
    std::array<uint8_t, 32> Fingerprint{};
    std::vector<TRtcCandidate> Candidates;
    bool operator==(const TRtcDescription&) const = default;
};

// Reads a browser's session description (its data channel's section); false with the reason
// when it lacks the credentials or a SHA-256 fingerprint. Candidates other than UDP ones of
// the first component, and names other than a browser's "<uuid>.local", are left out.
bool ParseSdp(std::string_view sdp, TRtcDescription& out, std::string& error);
// A whole session description from what a code held, for the browser's setRemoteDescription.
std::string WriteSdp(const TRtcDescription& description);

// The candidates a code takes, in this order while they fit: server-reflexive IPv4 addresses
// (two at most: what a router shows the internet), then one of each of a local IPv4 address,
// a browser's local name, an IPv6 address, and a relay. Duplicates are dropped.
std::vector<TRtcCandidate> ChooseCandidates(const std::vector<TRtcCandidate>& all);

// The invite as it stands in a link: letters, digits, '-' and '_'.
std::string EncodeInvite(const TRtcDescription& offer);
// The offer an invite holds; nothing when the text is not a whole, correct invite.
std::optional<TRtcDescription> DecodeInvite(std::string_view text);
// The invite in a page's address ("...#join=CODE"), or the text itself when it has no "#join=".
std::string_view InviteInAddress(std::string_view address);

// The answer code: upper-case letters and digits, read with case, spaces and dashes ignored.
std::string EncodeAnswer(const TRtcDescription& answer, const TRtcDescription& invite);
enum class TRtcAnswerCheck : uint8_t {
    Right,
    NotRight,      // a character changed, missing or too many, or not an answer at all
    OtherInvite,   // a whole answer code, made for another invite
};
TRtcAnswerCheck DecodeAnswer(std::string_view text, const TRtcDescription& invite, TRtcDescription& out);
// An answer code picked out of a pasted text (a chat line): a word of code symbols, or such
// words in a row joined, that answers `invite`; else one that answers another invite; else
// the longest such word (which will be refused as not right); else "".
std::string AnswerInText(std::string_view text, const TRtcDescription& invite);
