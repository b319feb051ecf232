#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Arrangements.h"
#include "Array.h"
#include "SortHarness.h"
#include "Trace.h"
#include "TraceCli.h"
#include "reference_sort.h"
#include "test_util.h"

// GoogleTest finds this by argument-dependent lookup when it prints a Method parameter, so it is
// declared beside Method in the global namespace, not in the unnamed one below.
void PrintTo(const Method& method, std::ostream* out);

namespace {

// Plays a trace back on its input: every assignment stores its value, every swap exchanges the
// array and the run buffer, every merge takes a fresh scratch array. On the way it checks that
// each event's operands hold the values it names, so a trace that says one thing and does
// another fails here even when its totals come out right.
struct Replay {
  // Starts as the input and must end as the sorted output. A swap event exchanges it with buffer,
  // so an operand's place means whichever block holds that role at that step.
  std::vector<std::int32_t> array;
  std::vector<std::int32_t> buffer;
  // Empty until the first merge event sizes it, so a scratch operand before any merge has no slot
  // and counts as a fault.
  std::vector<std::int32_t> scratch;
  // One value for each place that is not a block, indexed by the place's enumerator number; all
  // start at 0.
  std::int32_t held[6];
  std::int64_t assignments;
  std::int64_t comparisons;
  std::string fault;  // the first inconsistency, empty when none
};

// Finds the storage an operand names, or nullptr when its index lies outside the block. Places
// other than the three blocks hold a single value, so their index is ignored. The pointer is good
// only until the next merge or swap event changes the blocks.
std::int32_t* Slot(Replay* replay, const TraceOperand& operand) {
  std::vector<std::int32_t>* block = nullptr;
  switch (operand.place) {
    case TracePlace::kArray:
      block = &replay->array;
      break;
    case TracePlace::kScratch:
      block = &replay->scratch;
      break;
    case TracePlace::kBuffer:
      block = &replay->buffer;
      break;
    default:
      return &replay->held[static_cast<int>(operand.place)];
  }
  if (operand.at < 0 || operand.at >= static_cast<std::int64_t>(block->size())) {
    return nullptr;
  }
  return &(*block)[static_cast<std::size_t>(operand.at)];
}

// Must run before the event's own store, since it compares the operand with what the replay holds
// at that moment. On a mismatch it records the fault for the caller to stop on.
bool Matches(Replay* replay, const TraceOperand& operand, std::size_t step, const char* role) {
  const std::int32_t* slot = Slot(replay, operand);
  if (slot == nullptr || *slot != operand.value) {
    replay->fault = "event " + std::to_string(step) + ": " + role + " " +
                    TracePlaceName(operand.place) + "[" + std::to_string(operand.at) +
                    "] does not hold " + std::to_string(operand.value);
    return false;
  }
  return true;
}

// Stops at the first fault, leaving the totals and array as they stood there, so callers look at
// fault before anything else.
Replay Play(const std::vector<std::int32_t>& input, const Trace* trace) {
  Replay replay = {input, std::vector<std::int32_t>(input.size()), {}, {}, 0, 0, ""};
  for (std::int64_t k = 0; k < trace->count; ++k) {
    const TraceEvent& event = trace->events[k];
    const std::size_t step = static_cast<std::size_t>(k);
    switch (event.kind) {
      case TraceKind::kAssignment:
        ++replay.assignments;
        if (!Matches(&replay, event.second, step, "source")) {
          return replay;
        }
        // The source has already matched, so requiring equal values on both sides means the store
        // writes exactly what was read.
        if (Slot(&replay, event.first) == nullptr || event.first.value != event.second.value) {
          replay.fault = "event " + std::to_string(step) + ": bad target";
          return replay;
        }
        *Slot(&replay, event.first) = event.first.value;
        break;
      case TraceKind::kComparison:
        ++replay.comparisons;
        if (!Matches(&replay, event.first, step, "first") ||
            !Matches(&replay, event.second, step, "second")) {
          return replay;
        }
        // The outcome is worked out again from the two values, so a recorded result that
        // contradicts its own operands is caught.
        if (event.outcome != Holds(event.first.value, event.op, event.second.value)) {
          replay.fault = "event " + std::to_string(step) + ": wrong outcome";
          return replay;
        }
        break;
      case TraceKind::kMerge:
        // The span's ends are inclusive: a merge over 0 to 2 gets 2 - 0 + 1 = 3 slots. Zeroing
        // them drops what an earlier merge left, so a stale read is likely to show as a mismatch.
        replay.scratch.assign(static_cast<std::size_t>(event.span[2] - event.span[0] + 1), 0);
        break;
      case TraceKind::kSwap:
        replay.array.swap(replay.buffer);
        break;
      // Other kinds, such as make-heap and extract, only mark phases and move no data.
      default:
        break;
    }
  }
  return replay;
}

// The heapsorts' phases: one make-heap first, then an extract for every m from count - 1 down
// to 0, each followed at once by the three stores of the exchange that moves the root to m,
// and no exchange anywhere else.
std::string HeapPhasesFault(const Trace* trace, std::int64_t count) {
  if (trace->count == 0 || trace->events[0].kind != TraceKind::kMakeHeap ||
      trace->events[0].span[0] != count / 2 || trace->events[0].span[1] != count - 1) {
    return "the trace does not open with make-heap over 0.." + std::to_string(count - 1);
  }
  std::int64_t m = count;
  std::int64_t exchangeEnd = 0;  // the events up to this one belong to the last extract
  for (std::int64_t k = 1; k < trace->count; ++k) {
    const TraceEvent& event = trace->events[k];
    const std::string at = "event " + std::to_string(k) + ": ";
    if (event.kind == TraceKind::kMakeHeap) {
      return at + "a second make-heap";
    }
    if (event.rule == TraceRule::kExchange && k > exchangeEnd) {
      return at + "an exchange outside an extraction";
    }
    if (event.kind != TraceKind::kExtract) {
      continue;
    }
    if (event.span[0] != m - 1) {
      return at + "extract " + std::to_string(event.span[0]) + " where " + std::to_string(m - 1) +
             " was due";
    }
    m = event.span[0];
    exchangeEnd = k + 3;
    for (std::int64_t j = k + 1; j <= exchangeEnd; ++j) {
      if (j >= trace->count || trace->events[j].rule != TraceRule::kExchange) {
        return at + "the extract is not followed by the exchange";
      }
    }
    const TraceOperand& last = trace->events[exchangeEnd].first;
    if (last.place != TracePlace::kArray || last.at != m) {
      return at + "the exchange does not store at " + std::to_string(m);
    }
  }
  return m == 0 ? "" : "the last extract is " + std::to_string(m) + ", not 0";
}

// Traces input with method and checks the trace against the counted form on the same input.
void ExpectLaw(const Method& method, const std::vector<std::int32_t>& input, const char* what) {
  Array counted = MakeArray(input);
  std::int64_t assignments = 0;
  std::int64_t comparisons = 0;
  method.sort(&counted, &assignments, &comparisons);
  Array traced = MakeArray(input);
  Trace trace = {};
  const TracedMethod* routine = FindTracedMethod(method.code);
  ASSERT_NE(routine, nullptr);
  ASSERT_TRUE(routine->traced(&traced, &trace));
  ASSERT_FALSE(trace.truncated);
  const Replay replay = Play(input, &trace);
  const std::string where = std::string(what) + ", " + std::to_string(input.size()) + " elements";
  ASSERT_EQ(replay.fault, "") << where;
  if (std::string(method.code).rfind("hea", 0) == 0) {
    ASSERT_EQ(HeapPhasesFault(&trace, static_cast<std::int64_t>(input.size())), "") << where;
  }
  EXPECT_EQ(trace.assignments, assignments) << where;
  EXPECT_EQ(trace.comparisons, comparisons) << where;
  EXPECT_EQ(replay.assignments, assignments) << where;
  EXPECT_EQ(replay.comparisons, comparisons) << where;
  EXPECT_EQ(replay.array, Items(counted)) << where;
  EXPECT_EQ(Items(traced), Items(counted)) << where;
  FreeTrace(&trace);
  FreeArray(&counted);
  FreeArray(&traced);
}

class TraceLawTest : public testing::TestWithParam<Method> {};

TEST_P(TraceLawTest, EventsAreTheCountedStepsAndReplayToTheOutput) {
  const Method& method = GetParam();
  std::vector<int> sizes;
  for (int n = 1; n <= 300; ++n) {
    sizes.push_back(n);
  }
  for (int n : {511, 512, 513, 1000, 4096}) {
    sizes.push_back(n);
  }
  for (int n : sizes) {
    // Adding n to the seed gives each size its own random data while every run repeats it.
    for (const Arrangement& arrangement : kArrangements) {
      ExpectLaw(method, Generated(arrangement.generate, n, kTestSeed + static_cast<unsigned>(n)),
                arrangement.code);
    }
    // Ties: a few values repeated in a scrambled order, and all equal.
    std::vector<std::int32_t> few(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
      // 7919 leaves 4 when divided by 5, so the values run 0, 4, 3, 2, 1, 0 and so on.
      few[static_cast<std::size_t>(k)] = (k * 7919) % 5;
    }
    ExpectLaw(method, few, "five values");
    ExpectLaw(method, std::vector<std::int32_t>(static_cast<std::size_t>(n), 4), "all equal");
    // Ends at the first size that fails, so one defect is not reported again for hundreds of
    // larger inputs.
    if (HasFatalFailure() || HasNonfatalFailure()) {
      return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, TraceLawTest, testing::ValuesIn(kMethods),
                         [](const testing::TestParamInfo<Method>& instance) {
                           return std::string(instance.param.code);
                         });

// The rules a method's trace holds are exactly its row's in methods.def (which methods.json
// gives the pages): no event follows a rule the row leaves out, and every rule it names occurs.
TEST_P(TraceLawTest, EventsFollowExactlyTheRulesOfTheMethodsRow) {
  const Method& method = GetParam();
  const TracedMethod* row = FindTracedMethod(method.code);
  ASSERT_NE(row, nullptr) << method.code;
  EXPECT_STREQ(row->code, method.code);
  const std::set<TraceRule> declared(row->rules, row->rules + row->ruleCount);
  EXPECT_EQ(declared.size(), static_cast<std::size_t>(row->ruleCount)) << "a rule named twice";
  std::set<TraceRule> seen;
  for (int n = 1; n <= 70; ++n) {
    for (const Arrangement& arrangement : kArrangements) {
      Array array =
          MakeArray(Generated(arrangement.generate, n, kTestSeed + static_cast<unsigned>(n)));
      Trace trace = {};
      ASSERT_TRUE(row->traced(&array, &trace) && !trace.truncated);
      for (std::int64_t k = 0; k < trace.count; ++k) {
        const TraceRule rule = trace.events[k].rule;
        if (rule != TraceRule::kNone) {
          seen.insert(rule);
          ASSERT_TRUE(declared.count(rule) == 1)
              << method.code << " traces rule " << TraceRuleName(rule) << ", not in its row";
        }
      }
      FreeTrace(&trace);
      FreeArray(&array);
    }
  }
  EXPECT_EQ(seen, declared) << method.code << ": a rule of its row never occurs";
}

// The events of a trace as the JSON writer puts them, one per line.
std::vector<std::string> WrittenEvents(const char* code, const std::vector<std::int32_t>& input) {
  Array array = MakeArray(input);
  Array kept = MakeArray(input);
  Trace trace = {};
  std::vector<std::string> events;
  const TracedMethod* routine = FindTracedMethod(code);
  if (routine != nullptr && routine->traced(&array, &trace) && !trace.truncated) {
    std::FILE* out = std::tmpfile();
    if (WriteTraceJson(out, code, "values", nullptr, &kept, &trace, &array)) {
      const std::string json = ReadAll(out);
      std::size_t at = json.find("\"events\":[\n");
      const std::size_t end = json.find("],\n\"output\"");
      at = at == std::string::npos ? end : at + 11;
      while (at < end) {
        const std::size_t next = json.find(",\n", at);
        const std::size_t stop = next < end ? next : end;
        events.push_back(json.substr(at, stop - at));
        at = stop + 2;
      }
    }
    std::fclose(out);
  }
  FreeTrace(&trace);
  FreeArray(&array);
  FreeArray(&kept);
  return events;
}

// The program's trace against the tests' reference sort, which emits every step from the
// counting rules themselves: the same events in the same order, down to the block, position
// and value of every operand (so which of two equal elements a step takes), the rule of every
// count and the kind of every structure event.
TEST_P(TraceLawTest, EventsAreTheReferenceSortsStepByStep) {
  const Method& method = GetParam();
  std::vector<std::pair<std::string, std::vector<std::int32_t>>> inputs;
  for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 16, 20, 21, 22, 31, 33, 64, 100, 257}) {
    for (const Arrangement& arrangement : kArrangements) {
      inputs.emplace_back(arrangement.code,
                          Generated(arrangement.generate, n, kTestSeed + static_cast<unsigned>(n)));
    }
    // Ties everywhere: a few values repeated in a scrambled order, two values, all equal.
    std::vector<std::int32_t> few(static_cast<std::size_t>(n));
    std::vector<std::int32_t> two(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
      few[static_cast<std::size_t>(k)] = (k * 7919) % 5;
      two[static_cast<std::size_t>(k)] = (k * 31 + n) % 7 < 3 ? 1 : 0;
    }
    inputs.emplace_back("five values", few);
    inputs.emplace_back("two values", two);
    inputs.emplace_back("all equal", std::vector<std::int32_t>(static_cast<std::size_t>(n), 4));
  }
  for (const auto& [what, input] : inputs) {
    std::vector<std::int32_t> items = input;
    std::vector<std::string> expected;
    ReferenceCounts counts = {};
    ASSERT_TRUE(ReferenceTrace(method.code, items.data(), static_cast<std::int32_t>(items.size()),
                               &counts, &expected));
    const std::vector<std::string> written = WrittenEvents(method.code, input);
    const std::string where = what + ", " + std::to_string(input.size()) + " elements";
    const std::size_t common = std::min(written.size(), expected.size());
    for (std::size_t k = 0; k < common; ++k) {
      ASSERT_EQ(written[k], expected[k]) << where << ", event " << k;
    }
    ASSERT_EQ(written.size(), expected.size()) << where;
  }
}

// Runs sortbench-trace's RunTrace with args, returning its status and what it wrote.
struct TraceRun {
  int status;
  std::string out;
  std::string err;
};

// The program name goes in first because argv holds pointers into the strings of args, which must
// not move once they are collected. Both streams are read before they are closed, as closing a
// tmpfile deletes it.
TraceRun RunTraceWith(std::vector<std::string> args) {
  args.insert(args.begin(), "sortbench-trace");
  std::vector<char*> argv;
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = RunTrace(static_cast<int>(argv.size()), argv.data(), out, err);
  TraceRun run = {status, ReadAll(out), ReadAll(err)};
  std::fclose(out);
  std::fclose(err);
  return run;
}

TEST(TraceProgramTest, RefusesBadArgumentsWithStatus2) {
  const std::string tooMany = [] {
    std::string list = "1";
    for (int k = 1; k <= kLargestTrace; ++k) {
      list += ",1";
    }
    return list;
  }();
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "expected METHOD"},
      {{"qui", "ran"}, "expected METHOD"},
      {{"qui", "ran", "10", "--seed"}, "expected METHOD"},
      {{"qui", "ran", "10", "--sed", "3"}, "expected METHOD"},
      // An extra argument is refused, not ignored, wherever it stands.
      {{"qui", "ran", "10", "--seed", "5", "junk"}, "expected METHOD"},
      {{"qui", "ran", "10", "--seed=5", "junk"}, "expected METHOD"},
      {{"qui", "ran", "10", "junk", "--seed", "5"}, "expected METHOD"},
      {{"qui", "--values", "1,2", "junk"}, "expected METHOD"},
      {{"qui", "ran", "10", "--seed", "-1"}, "bad seed \"-1\""},
      {{"qui", "ran", "10", "--seed", "4294967296"}, "bad seed"},
      {{"qui", "--values", "1,2", "--seed", "3"}, "--seed goes with an arrangement"},
      {{"quick", "ran", "10"}, "unknown method \"quick\""},
      {{"qui", "rand", "10"}, "unknown arrangement \"rand\""},
      {{"qui", "ran", "0"}, "bad size \"0\""},
      {{"qui", "ran", "4097"}, "bad size \"4097\""},
      {{"qui", "ran", "12x"}, "bad size"},
      {{"qui", "ran", " 12"}, "bad size"},
      {{"qui", "ran", "-3"}, "bad size"},
      {{"qui", "--values", ""}, "bad value list"},
      {{"qui", "--values", "1,,2"}, "bad value list"},
      {{"qui", "--values", "1,2,"}, "bad value list"},
      {{"qui", "--values", "1, 2"}, "bad value list"},
      {{"qui", "--values", "-"}, "bad value list"},
      {{"qui", "--values", "2147483648"}, "bad value list"},
      {{"qui", "--values", tooMany}, "bad value list: more than 4096 values"},
      {{"qui", "--values", "-2147483649"}, "bad value list: value 1, \"-2147483649\""},
      {{"qui", "--values", "1,2,x,4"}, "value 3, \"x\", is not an integer"},
      {{"qui", "--values", "1," + std::string(5000, '7')},
       "value 2, \"777777777777777777777777...\""},
      {{"qui", "ran", "10", "--seed=-1"}, "bad seed \"-1\""},
      {{"qui", "ran", "10", "--seed="}, "bad seed \"\""},
  };
  for (const auto& c : cases) {
    const TraceRun run = RunTraceWith(c.args);
    const std::string shown = c.args.empty() ? "(none)" : c.args.back().substr(0, 20);
    EXPECT_EQ(run.status, kTraceUsage) << shown;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << shown << ": " << run.err;
    EXPECT_EQ(run.out, "") << shown;
    // The message names what is wrong; it does not echo a long list back.
    EXPECT_LT(run.err.size(), 1000u) << shown;
  }
}

// Every limit is accepted at the limit, and refused one past it (see above).
TEST(TraceProgramTest, AcceptsEveryValueAtItsLimits) {
  std::string full = "0";
  for (int k = 1; k < kLargestTrace; ++k) {
    full += ',';
    full += std::to_string(k % 7 - 3);
  }
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"qui", "--values", full}, "\"size\":4096,"},
      {{"mero", "ran", "4096", "--seed", "4294967295"}, "\"seed\":4294967295,"},
      {{"qui", "sor", "1"}, "\"input\":[0]"},
      {{"qui", "sor", "0004096"}, "\"size\":4096,"},
      {{"mer", "--values", "000000000001,-0002147483648,2147483647,-0"},
       "\"input\":[1,-2147483648,2147483647,0]"},
      {{"hea", "als", "100", "--seed=0"}, "\"seed\":0,"},
  };
  for (const auto& [args, expected] : cases) {
    const TraceRun run = RunTraceWith(args);
    const std::string shown = args[1] + " " + args[2].substr(0, 20);
    EXPECT_EQ(run.status, 0) << shown << ": " << run.err;
    EXPECT_NE(run.out.find(expected), std::string::npos) << shown;
  }
  // --seed=N is --seed N.
  EXPECT_EQ(RunTraceWith({"quio", "ran", "300", "--seed=77"}).out,
            RunTraceWith({"quio", "ran", "300", "--seed", "77"}).out);
}

// Output that cannot be written ends with status 1 and a message, for the usage as for a
// trace; past the file-size limit too, where the signal's default action would kill it.
TEST(TraceProgramTest, FailedWritesEndWithStatus1) {
  for (const char* help : {"--help", "-h"}) {
    std::vector<char*> argv = {const_cast<char*>("sortbench-trace"), const_cast<char*>(help)};
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(RunTrace(2, argv.data(), full, err), 1) << help;
    EXPECT_NE(ReadAll(err).find("cannot write"), std::string::npos) << help;
    std::fclose(full);
    std::fclose(err);
  }
  char pattern[] = "/tmp/sortbench-trace-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_DFL);
    if (!freopen((dir + "/out.json").c_str(), "w", stdout) ||
        !freopen((dir + "/err.txt").c_str(), "w", stderr)) {
      _exit(120);
    }
    execl(SORTBENCH_TRACE_BINARY, "sortbench-trace", "qui", "ran", "1000", "--seed", "1",
          static_cast<char*>(nullptr));
    _exit(121);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::FILE* err = std::fopen((dir + "/err.txt").c_str(), "r");
  const std::string message = err != nullptr ? ReadAll(err) : "";
  if (err != nullptr) {
    std::fclose(err);
  }
  std::filesystem::remove_all(dir);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(message, "sortbench-trace: cannot write the trace\n");
}

TEST(TraceProgramTest, WritesInputEventsOutputAndCounts) {
  const TraceRun run = RunTraceWith({"mer", "--values", "2,-2147483648,2147483647"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"input\":[2,-2147483648,2147483647]"), std::string::npos);
  EXPECT_NE(run.out.find("\"output\":[-2147483648,2,2147483647]"), std::string::npos);
  // Two merges of 2 and 3 elements: 10 assignments, 3 comparisons (scan by hand).
  EXPECT_NE(run.out.find("\"counts\":{\"assignments\":10,\"comparisons\":3}"), std::string::npos);
  EXPECT_NE(run.out.find("{\"kind\":\"merge\",\"start\":0,\"mid\":1,\"end\":2}"),
            std::string::npos);
  const TraceRun generated = RunTraceWith({"heao", "inv", "4096"});
  ASSERT_EQ(generated.status, 0) << generated.err;
  EXPECT_NE(generated.out.find("\"arrangement\":\"inv\""), std::string::npos);
  // A seed makes the same random array again, and another seed another one.
  const auto input = [](const std::string& json) {
    const std::size_t from = json.find("\"input\":");
    return json.substr(from, json.find("\"events\":") - from);
  };
  const TraceRun first = RunTraceWith({"qui", "ran", "50", "--seed", "7"});
  const TraceRun again = RunTraceWith({"qui", "ran", "50", "--seed", "7"});
  const TraceRun other = RunTraceWith({"qui", "ran", "50", "--seed", "8"});
  EXPECT_EQ(first.out, again.out);
  EXPECT_NE(input(first.out), input(other.out));
  EXPECT_NE(first.out.find("\"seed\":7,"), std::string::npos);
}

#ifndef SORTBENCH_SANITIZED
// The sanitizers reserve far more address space than this limit allows.
// Storage refused once ends the trace: with room again later (here a block given back), no
// further event is stored, so a truncated trace never has a hole in its middle.
TEST(TraceStorageTest, StopsAtTheFirstRefusedGrowth) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) {
      _exit(120);
    }
    std::fclose(statm);
    const rlim_t held = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const rlimit limit = {held + (256u << 20), held + (256u << 20)};
    if (setrlimit(RLIMIT_AS, &limit) != 0) {
      _exit(121);
    }
    // All but some 32 MB of the room, given back once the trace is refused.
    void* ballast = std::malloc(224u << 20);
    if (ballast == nullptr) {
      _exit(122);
    }
    Trace trace = {};
    const TraceOperand a = InArray(0, 1);
    for (std::int64_t k = 0; k < (1 << 24) && !trace.truncated; ++k) {
      RecordAssignment(&trace, TraceRule::kCopy, a, a);
    }
    if (!trace.truncated) {
      _exit(123);
    }
    std::free(ballast);
    const std::int64_t kept = trace.count;
    for (int k = 0; k < 1 << 20; ++k) {
      RecordAssignment(&trace, TraceRule::kCopy, a, a);
    }
    const bool stopped = trace.count == kept && trace.truncated;
    FreeTrace(&trace);
    _exit(stopped ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: events stored after a refused growth";
}
#endif

}  // namespace
