// The random arrangements' seeds: the one a run is given on the command line and the one each
// line's generator gets.
#ifndef SORTBENCH_SEEDS_H
#define SORTBENCH_SEEDS_H

#include <cstdint>
#include <ctime>

// Where the random arrangements' seeds come from. With given, line L's generator gets
// LineSeed(seed, L): every line its own array, and the same arrays on every run and machine.
// Without, it gets the clock's second, as it always did: lines run within one second then
// share an array.
struct SeedSource {
  bool given;
  std::uint32_t seed;
  // The clock read when no seed is given; nullptr for time(). Harnesses fix it.
  std::time_t (*clock)();
};

// The seed of line lineNumber (the number its log entry shows, the header being 1) in a run with
// seed: seed + 2654435769 * lineNumber modulo 2^32, mixed by MurmurHash3's 32-bit finalizer,
// because glibc's generator starts nearby seeds on related draws.
unsigned LineSeed(std::uint32_t seed, int lineNumber);

// The seed the driver hands to the generator of line lineNumber.
unsigned SeedForLine(const SeedSource* source, int lineNumber);

// Reads the N of --seed N: decimal digits only, 0 to 4294967295. False for anything else
// (then *seed is unchanged).
bool ParseSeed(const char* text, std::uint32_t* seed);

#endif
