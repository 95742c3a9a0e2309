// Who keeps the seat of a run's connection: every rule about it in one place, which hears both
// what the transport says (connected, ended) and what the conversation says (a Hello alike,
// a refusal either way).
//
// Before any of this, ENet's gate (net/enet_transport.h) answers only a connection that carries
// the host's ticket, which each hosting run makes (connect.cpp), its invite code holds and its
// own networks are told: a stranger never gets a seat, costs no slot and hears nothing (so one
// that would echo the host's own Hello, which is alike by nature, never hears it); a third who
// holds the ticket is told the game is full. Whoever comes through still keeps the seat only
// by playing:
// - one that has not greeted within NetHelloTimeoutMs is dropped, so it never holds the seat
//   for long, and the seat is free again at once;
// - one refused (another version, other data, another protocol), or that refused, is let go
//   once the refusal has had time to arrive;
// - one that ends before it greeted was no player: a host does not say that player 2 left.
// Nobody is turned away by address: only those who hold the code get this far, and a player
// behind the same router as someone who misbehaved must still get in at once.
#pragma once

#include <cstdint>

// How long the other side may take to greet once connected (a Hello goes out at once from
// both sides, so a player greets within a round trip).
constexpr int64_t NetHelloTimeoutMs = 5000;
// A refusing host keeps the connection this long, so that its Hello and Refuse reach the
// joiner before the goodbye (which drops whatever is still queued).
constexpr int64_t NetRefuseLingerMs = 1000;

class TSeatGate {
public:
    explicit TSeatGate(bool host) : host_(host) {}

    // The transport's events.
    void Connected(int64_t nowMs);
    // The connection ended: whether it was a player's (it had greeted) that the player on this
    // side should be told of. A joiner is always told: its host has gone.
    bool Ended();

    // The conversation's: the other side's Hello with a fingerprint alike; true when it makes
    // the other side a player now.
    bool Greeted();
    // One side refused the game; true the first time (this side then sends its refusal).
    bool Refused(int64_t nowMs);

    // What the seat needs now.
    enum class TAction {
        None,
        NeverGreeted, // the other side said nothing in time: drop it
        LetGo,        // the refusal has had its time: the host ends the connection
    };
    TAction Check(int64_t nowMs, bool connected);

    // The other side greeted and nobody refused: games may be played.
    bool Ready() const { return state_ == TState::Greeted; }
    bool Refusing() const { return state_ == TState::Refused; }

private:
    enum class TState { Empty, Connected, Greeted, Refused };
    bool host_;
    TState state_ = TState::Empty;
    int64_t since_ = 0; // when the state began (ms)
    bool greeted_ = false; // the connection's other side greeted once
};
