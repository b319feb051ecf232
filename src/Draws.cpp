#include "Draws.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

void SeedDraws(Draws* draws, unsigned seed) {
#ifdef SORTBENCH_GLIBC_DRAWS
  // glibc's seeding: 0 counts as 1; the 31 words follow w * 16807 mod (2^31 - 1), computed in
  // Schrage's way (without overflow) on the seed taken as a signed 32-bit number; the feedback
  // then starts over the first three words again (x[31..33] = x[0..2]) and its next 310 words
  // are thrown away.
  constexpr std::int64_t kModulus = 2147483647;  // 2^31 - 1
  constexpr std::int64_t kMultiplier = 16807;
  constexpr std::int64_t kQuotient = kModulus / kMultiplier;   // 127773
  constexpr std::int64_t kRemainder = kModulus % kMultiplier;  // 2836
  constexpr int kSeeded = 31;
  constexpr int kRepeated = 3;
  constexpr int kDiscarded = 310;
  constexpr int kMade = kSeeded + kRepeated + kDiscarded;
  std::uint32_t x[kMade];
  std::int32_t word = static_cast<std::int32_t>(seed == 0 ? 1 : seed);
  x[0] = static_cast<std::uint32_t>(word);
  for (int n = 1; n < kSeeded; ++n) {
    const std::int64_t hi = word / kQuotient;
    const std::int64_t lo = word % kQuotient;
    std::int64_t next = kMultiplier * lo - kRemainder * hi;
    if (next < 0) {
      next += kModulus;
    }
    word = static_cast<std::int32_t>(next);
    x[n] = static_cast<std::uint32_t>(word);
  }
  for (int n = kSeeded; n < kSeeded + kRepeated; ++n) {
    x[n] = x[n - kSeeded];
  }
  for (int n = kSeeded + kRepeated; n < kMade; ++n) {
    x[n] = x[n - 3] + x[n - 31];
  }
  // The thrown-away words are the history of the first block, which the first draw makes.
  std::memcpy(draws->words + kDrawBlock, x + kMade - kDrawHistory,
              sizeof(std::uint32_t) * kDrawHistory);
  draws->next = kDrawBlock;
#else
  (void)draws;
  std::srand(seed);
#endif
}

void RefillDraws(Draws* draws) {
#ifdef SORTBENCH_GLIBC_DRAWS
  std::uint32_t* x = draws->words;
  std::memmove(x, x + kDrawBlock, sizeof(std::uint32_t) * kDrawHistory);
  for (int n = kDrawHistory; n < kDrawHistory + kDrawBlock; ++n) {
    x[n] = x[n - 12] + 4 * x[n - 40] + 6 * x[n - 68] + 4 * x[n - 96] + x[n - 124];
  }
  draws->next = 0;
#else
  (void)draws;
#endif
}
