// The random arrangements' pseudo-random numbers: glibc's rand() sequence drawn from a state of
// their own, and remainders by a fixed divisor without a division.
#ifndef SORTBENCH_DRAWS_H
#define SORTBENCH_DRAWS_H

#include <cstdint>
#include <cstdlib>

// The pseudo-random draws of the random generators: exactly the values rand() returns after
// srand(seed), in the same order. With glibc, rand() is an additive feedback generator
// (x[n] = x[n-3] + x[n-31] mod 2^32, returned without its lowest bit), which is drawn here from
// a state of its own: rand() takes a lock and makes a library call for every draw. The words
// are made a block at a time from the same step taken four times over,
//   x[n] = x[n-12] + 4 x[n-40] + 6 x[n-68] + 4 x[n-96] + x[n-124],
// whose nearest term lies 12 words back, so that the compiler computes a block in vector lanes
// where the step itself would chain every word to the one three before. Elsewhere the draws
// come from rand() itself, except in the WebAssembly build of the traced forms, which draws as
// glibc does so that a page makes the arrays that sortbench makes on Linux.
constexpr int kDrawHistory = 124;  // words the fourth power of the step reaches back
constexpr int kDrawBlock = 256;    // words made at a time

#if defined(__GLIBC__) || defined(__wasi__)
#define SORTBENCH_GLIBC_DRAWS 1
#endif

struct Draws {
#ifdef SORTBENCH_GLIBC_DRAWS
  // The block's words follow the kDrawHistory words before them.
  std::uint32_t words[kDrawHistory + kDrawBlock];
  int next;  // the block's next word to be drawn; kDrawBlock when the block is used up
#else
  int unused;
#endif
};

void SeedDraws(Draws* draws, unsigned seed);
// Makes the next block of words, the last kDrawHistory words of the previous one before it.
void RefillDraws(Draws* draws);

inline int Draw(Draws* draws) {
#ifdef SORTBENCH_GLIBC_DRAWS
  if (draws->next == kDrawBlock) {
    RefillDraws(draws);
  }
  return static_cast<int>(draws->words[kDrawHistory + draws->next++] >> 1);
#else
  (void)draws;
  return std::rand();
#endif
}

// Remainders of non-negative numbers below 2^63 by one divisor below 2^32, for the random
// generators' positions: a 64-bit division takes tens of cycles, this two multiplications and
// one correction (Barrett's reduction). With reciprocal = floor((2^64 - 1) / divisor), the
// quotient estimate (x * reciprocal) >> 64 is the true quotient or one less for every such x.
struct Divisor {
  std::uint64_t reciprocal;
  std::uint64_t divisor;
};

inline Divisor MakeDivisor(std::uint64_t divisor) {
  return {~std::uint64_t{0} / divisor, divisor};
}

__extension__ typedef unsigned __int128 Wide;

inline std::uint64_t Remainder(const Divisor* by, std::uint64_t x) {
  const std::uint64_t quotient =
      static_cast<std::uint64_t>((static_cast<Wide>(x) * by->reciprocal) >> 64);
  const std::uint64_t rest = x - quotient * by->divisor;
  return rest >= by->divisor ? rest - by->divisor : rest;
}

#endif
