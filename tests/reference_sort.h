// Plain reference counts of the six sorting methods, for checking the program's counts: every
// routine is written again from its counting rules in the most direct way, a counter raised at
// each assignment and comparison where it happens. Shares no code with the program's routines.
#ifndef SORTBENCH_REFERENCE_SORT_H
#define SORTBENCH_REFERENCE_SORT_H

#include <cstdint>
#include <string>
#include <vector>

struct ReferenceCounts {
  std::int64_t assignments;
  std::int64_t comparisons;
};

// Sorts items[0..count-1] with the method whose script code is `code` ("qui", "quio", "hea",
// "heao", "mer", "mero"), counting naively; returns false for an unknown code.
// *counts is set to this sort's counts (from zero). The mergesorts take one block of count
// elements per call and also return false, with items and counts partial, when it cannot be
// obtained.
bool ReferenceSort(const char* code, std::int32_t* items, std::int32_t count,
                   ReferenceCounts* counts);

// The same sort, also writing every step to *events as sortbench-trace's JSON writes the
// event: one object per step, in the order the rules make the steps, with every counted
// assignment and comparison where it is counted and the structure around them.
bool ReferenceTrace(const char* code, std::int32_t* items, std::int32_t count,
                    ReferenceCounts* counts, std::vector<std::string>* events);

#endif
