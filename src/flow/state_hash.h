// One hash of everything a world tick reads or writes, kept per group of state so that a game
// that went otherwise can say where: the frogs with their tongues, the flies, the pads, the
// particles, the ripples, the sky, the game (level, slots, scores, messages) and the random
// generator. Two ponds hash alike on every machine when they hold the same bits.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

enum class TStateGroup : int { Frogs, Flies, Pads, Particles, Ripples, Sky, Game, Generator };
constexpr int StateGroupCount = 8;

// "frogs", "flies", ... as a player reads them.
const char* StateGroupName(TStateGroup group);

struct TStateHash {
    std::array<uint32_t, StateGroupCount> Groups{};

    uint32_t Group(TStateGroup g) const { return Groups[static_cast<int>(g)]; }
    // The groups' hashes folded into one.
    uint32_t Combined() const;
    // The first group that differs from `other`, or -1 when none does.
    int FirstDifference(const TStateHash& other) const;
    bool operator==(const TStateHash&) const = default;
};

// The current pond (Zaby, Muchy, Liscie, Particles, Ripples, Niebo, Gra and the generator).
// Missing objects (no game, no sky) hash as empty.
TStateHash HashWorldState();

// A 64-bit mix over whole words: the bits of each value, never padding or addresses.
class THasher {
public:
    explicit THasher(uint64_t seed = 0x9E3779B97F4A7C15ull) : h_(seed) {}
    void Word(uint64_t w)
    {
        h_ ^= w + 0x9E3779B97F4A7C15ull + (h_ << 6) + (h_ >> 2);
        h_ *= 0xBF58476D1CE4E5B9ull;
        h_ ^= h_ >> 31;
    }
    void Add(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        Word(bits);
    }
    void Add(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        Word(bits);
    }
    void Add(int64_t v) { Word(static_cast<uint64_t>(v)); }
    void Add(int32_t v) { Word(static_cast<uint32_t>(v)); }
    void Add(uint32_t v) { Word(v); }
    void Add(uint8_t v) { Word(v); }
    void Add(bool v) { Word(v ? 1 : 0); }
    void Add(const std::string& s);
    void Bytes(const void* data, size_t size);
    uint32_t Value() const
    {
        uint64_t x = h_;
        x ^= x >> 33;
        x *= 0xFF51AFD7ED558CCDull;
        x ^= x >> 33;
        return static_cast<uint32_t>(x ^ (x >> 32));
    }

private:
    uint64_t h_;
};
