/*
 * Yields the seed for each random arrangement: a run seed parsed from text is mixed with the line
 * number, and without one the clock's second is used unmixed.
 */
#include "Seeds.h"

#include <cstdint>
#include <ctime>

unsigned LineSeed(std::uint32_t seed, int lineNumber) {
  std::uint32_t mixed = seed + 2654435769u * static_cast<std::uint32_t>(lineNumber);
  mixed ^= mixed >> 16;
  mixed *= 0x85ebca6bu;
  mixed ^= mixed >> 13;
  mixed *= 0xc2b2ae35u;
  mixed ^= mixed >> 16;
  return mixed;
}

bool ParseSeed(const char* text, std::uint32_t* seed) {
  if (*text == '\0') {
    return false;
  }
  std::uint64_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') {
      return false;
    }
    // The 64-bit value is at most 4294967295 before this step, so the product cannot overflow;
    // 4294967296 is refused at its last digit.
    value = value * 10 + static_cast<std::uint64_t>(*p - '0');
    // Checked at every digit, so that a long digit string cannot wrap back into range.
    if (value > 0xffffffffu) {
      return false;
    }
  }
  *seed = static_cast<std::uint32_t>(value);
  return true;
}

unsigned SeedForLine(const SeedSource* source, int lineNumber) {
  if (source->given) {
    return LineSeed(source->seed, lineNumber);
  }
  const std::time_t now = source->clock != nullptr ? source->clock() : std::time(nullptr);
  return static_cast<unsigned>(now);
}
