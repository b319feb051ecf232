// Traces of the sorting routines: every assignment and comparison their counting rules count,
// in the order the routine makes them, with the uncounted structure a reader needs to follow
// the algorithm; and the JSON writer of sortbench-trace (TraceCli.h).
#ifndef SORTBENCH_TRACE_H
#define SORTBENCH_TRACE_H

#include <cstdint>
#include <cstdio>

#include "Array.h"

enum class TraceKind : std::uint8_t {
  kAssignment,  // first: the target and the value stored; second: where the value came from
  kComparison,  // first and second: the operands, in the order the routine compares them
  kPartition,   // the range span[0]..span[1], the pivot's value span[2]
  kSelection,   // a selection sort of span[0]..span[1]
  kSiftDown,    // a sift-down from span[0] over span[0]..span[1]
  kMerge,       // runs span[0]..span[1] and span[1] + 1..span[2]
  kPass,        // a pass of the bottom-up mergesort with run width span[0]
  kSwap,        // the array's storage and the run buffer change roles
  kPush,        // the range span[0]..span[1] waits on the stack
  kPop,         // the range span[0]..span[1] comes off the stack
  kMakeHeap,    // the heapsort builds its heap: sift-downs from span[0] down to 0 over 0..span[1]
  kExtract,     // the heapsort moves the maximum, the root, to position span[0]
};

// Where an operand or a target lies. The array is the block array->items points at; for the
// bottom-up mergesort, the block a pass reads, while the buffer is the one it writes.
enum class TracePlace : std::uint8_t {
  kArray,
  kScratch,
  kBuffer,
  kPivot,  // the held values
  kTemp,
  kSift,
};

// Which counting rule an event follows.
enum class TraceRule : std::uint8_t {
  kNone,          // structure
  kPivotChoice,   // the flat 4 or 8 of choosing the pivot
  kPivot,         // holding the pivot
  kLeftScan,      // the left scan passes an element below the pivot
  kRightScan,     // the right scan passes an element above the pivot
  kExchange,      // one of the 3 stores of an exchange
  kSelectMin,     // the selection sort looks at an element
  kSiftHold,      // a sift-down holds its value
  kSiftChild,     // choosing between two children
  kSiftTest,      // the held value against the chosen child
  kSiftMove,      // a child moves up a level
  kSiftStore,     // the held value is stored where the sift-down stopped
  kCopy,          // the runs are copied to the scratch array
  kMergeCompare,  // both runs still hold elements
  kMergeTake,     // the element the comparison chose is placed
  kMergeRest,     // one run is used up, the other's element is placed
  kCarry,         // a final run without a partner is copied to the buffer
};

enum class TraceOperator : std::uint8_t { kNone, kLess, kGreater, kGreaterOrEqual };

struct TraceOperand {
  TracePlace place;
  std::int64_t at;  // position in the array, scratch or buffer; 0 for a held value
  std::int32_t value;
};

struct TraceEvent {
  TraceKind kind;
  TraceRule rule;
  TraceOperator op;  // comparisons: first op second
  bool outcome;      // comparisons: whether first op second holds
  TraceOperand first;
  TraceOperand second;
  std::int64_t span[3];
};

// The events in plain storage that doubles when full: the sorting module records into it, and
// the program and its benchmarks need no C++ runtime library for that. Zero-initialise it.
struct Trace {
  TraceEvent* events;
  std::int64_t count;
  std::int64_t capacity;
  std::int64_t assignments;  // assignment events so far
  std::int64_t comparisons;  // comparison events so far
  bool truncated;            // storage ran out and events were dropped
};

void FreeTrace(Trace* trace);

inline TraceOperand InArray(std::int64_t at, std::int32_t value) {
  return {TracePlace::kArray, at, value};
}

inline TraceOperand Held(TracePlace place, std::int32_t value) {
  return {place, 0, value};
}

void RecordAssignment(Trace* trace, TraceRule rule, TraceOperand target, TraceOperand source);
void RecordComparison(Trace* trace, TraceRule rule, TraceOperand first, TraceOperator op,
                      TraceOperand second);
void RecordStructure(Trace* trace, TraceKind kind, std::int64_t a, std::int64_t b = 0,
                     std::int64_t c = 0);

// Whether first op second holds.
bool Holds(std::int32_t first, TraceOperator op, std::int32_t second);

// The names the JSON gives kinds, places, rules and operators.
const char* TraceKindName(TraceKind kind);
const char* TracePlaceName(TracePlace place);
const char* TraceRuleName(TraceRule rule);
const char* TraceOperatorName(TraceOperator op);

// Writes the trace of sorting input with the method whose code is method as one JSON object;
// arrangement is the arrangement's code, or "values" for an array typed in, seed what the
// arrangement drew from (nullptr for an array typed in), and output the array the routine left.
// False when a write fails.
bool WriteTraceJson(std::FILE* out, const char* method, const char* arrangement,
                    const std::uint32_t* seed, const Array* input, const Trace* trace,
                    const Array* output);

#endif
