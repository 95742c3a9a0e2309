// The random generator itself, for what must see or keep its whole state: the pond's hash and
// the snapshots that take a game back in time. Everything else draws through RandomInt and
// RandomFloat (world/helpers.h).
#pragma once

#include <random>
#include <type_traits>

using TRandomEngine = std::mt19937_64;
static_assert(std::is_trivially_copyable_v<TRandomEngine>, "the generator is saved and hashed as plain bytes");

TRandomEngine& RandomEngine();
