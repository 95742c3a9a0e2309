// The random generator itself, for what must see or keep its whole state: the pond's hash and
// the snapshots that take a game back in time. Everything else draws through RandomInt and
// RandomFloat (world/helpers.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// The 64-bit Mersenne Twister (MT19937-64): the same numbers as std::mt19937_64, with a state
// of our own so that it is the same on every standard library. The state is laid out as
// libstdc++ lays out its std::mt19937_64 (the words, then how many of them were drawn since
// they were made), which the pond's hash reads word by word: the hashes recorded by builds
// that used libstdc++'s generator stay valid.
class TRandomEngine {
public:
    using result_type = uint64_t;
    static constexpr size_t StateSize = 312;

    explicit TRandomEngine(uint64_t seed = 5489u) { this->seed(seed); }

    void seed(uint64_t value)
    {
        words_[0] = value;
        for (size_t i = 1; i < StateSize; ++i)
            words_[i] = 6364136223846793005ULL * (words_[i - 1] ^ (words_[i - 1] >> 62)) + i;
        drawn_ = StateSize;
    }

    uint64_t operator()()
    {
        if (drawn_ >= StateSize)
            Twist();
        uint64_t z = words_[drawn_++];
        z ^= (z >> 29) & 0x5555555555555555ULL;
        z ^= (z << 17) & 0x71D67FFFEDA60000ULL;
        z ^= (z << 37) & 0xFFF7EEE000000000ULL;
        z ^= z >> 43;
        return z;
    }

    static constexpr uint64_t min() { return 0; }
    static constexpr uint64_t max() { return ~uint64_t{0}; }

    // The state in its defined order: the words, then how many of them were drawn.
    const std::array<uint64_t, StateSize>& Words() const { return words_; }
    uint64_t Drawn() const { return drawn_; }

    bool operator==(const TRandomEngine&) const = default;

private:
    // Makes the next StateSize words from the last ones, all at once.
    void Twist()
    {
        constexpr size_t Shift = 156;
        constexpr uint64_t Upper = ~uint64_t{0} << 31, Lower = ~Upper;
        auto mix = [](uint64_t y) { return (y >> 1) ^ ((y & 1) ? 0xB5026F5AA96619E9ULL : 0); };
        for (size_t k = 0; k < StateSize; ++k) {
            const uint64_t y = (words_[k] & Upper) | (words_[(k + 1) % StateSize] & Lower);
            words_[k] = words_[(k + Shift) % StateSize] ^ mix(y);
        }
        drawn_ = 0;
    }

    std::array<uint64_t, StateSize> words_{};
    uint64_t drawn_ = StateSize;
};
static_assert(std::is_trivially_copyable_v<TRandomEngine>, "snapshots copy the generator as a plain value");

TRandomEngine& RandomEngine();
