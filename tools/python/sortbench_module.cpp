// sortbench._core: the program's own sorting routines, generators, tracer and driver, called
// from Python on NumPy arrays. The package around it (sortbench/__init__.py) checks what only
// Python needs checked and builds the records; everything that sorts, draws or counts is here,
// in the libraries the program is built from.
//
// Python errors leave through pybind11's exceptions, the only way its bindings report them; no
// exception crosses the program's own code.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "Arrangements.h"
#include "Array.h"
#include "Seeds.h"
#include "SortHarness.h"
#include "StopWatch.h"
#include "Trace.h"
#include "main.h"

namespace py = pybind11;

namespace {

// What sort returns. The uncounted forms never touch the counters, so their counts are None.
struct SortResult {
  std::int64_t assignments;
  std::int64_t comparisons;
  double seconds;
  bool counted;
};

std::string MethodCodes() {
  std::string codes;
  for (const Method& method : kMethods) {
    codes += codes.empty() ? "" : ", ";
    codes += method.code;
  }
  return codes;
}

std::string ArrangementCodes() {
  std::string codes;
  for (const Arrangement& arrangement : kArrangements) {
    codes += codes.empty() ? "" : ", ";
    codes += arrangement.code;
  }
  return codes;
}

const Method* MethodOrRaise(const std::string& code) {
  const Method* method = FindMethod(code.c_str());
  if (method == nullptr) {
    throw py::value_error("unknown method '" + code + "': expected one of " + MethodCodes());
  }
  return method;
}

const Arrangement* ArrangementOrRaise(const std::string& code) {
  const Arrangement* arrangement = FindArrangement(code.c_str());
  if (arrangement == nullptr) {
    throw py::value_error("unknown arrangement '" + code + "': expected one of " +
                          ArrangementCodes());
  }
  return arrangement;
}

constexpr const char* kWhatToPass =
    "pass a one-dimensional, C-contiguous, writable numpy.int32 array "
    "(numpy.array(values, dtype=numpy.int32)); sortbench.sorted sorts a copy of any sequence";

std::string TypeName(py::handle object) {
  return py::str(py::type::handle_of(object).attr("__name__"));
}

// The caller's own buffer as an Array, or a TypeError that says what to pass. Nothing is ever
// converted: a converted argument would be a temporary, sorted while the caller's stays as it was.
Array CallersArray(py::handle object) {
  if (!py::isinstance<py::array>(object)) {
    throw py::type_error("sort needs a numpy array, not " + TypeName(object) + ": " + kWhatToPass);
  }
  py::array array = py::reinterpret_borrow<py::array>(object);
  if (!py::isinstance<py::array_t<std::int32_t>>(object)) {
    throw py::type_error("sort needs an array of numpy.int32, not " +
                         std::string(py::str(array.dtype())) + ": " + kWhatToPass);
  }
  if (array.ndim() != 1) {
    throw py::type_error("sort needs a one-dimensional array, not " + std::to_string(array.ndim()) +
                         " dimensions: " + kWhatToPass);
  }
  if (!py::isinstance<py::array_t<std::int32_t, py::array::c_style>>(object)) {
    throw py::type_error(std::string("sort needs a C-contiguous array, not a strided view: ") +
                         kWhatToPass);
  }
  if (!array.writeable()) {
    throw py::type_error(std::string("sort needs a writable array, not a read-only one: ") +
                         kWhatToPass);
  }
  const py::ssize_t size = array.size();
  if (size < 1 || size > kLargestSize) {
    throw py::value_error("sort needs 1 to 2147483647 elements, not " + std::to_string(size));
  }
  return {static_cast<std::int32_t*>(array.mutable_data()), static_cast<std::int32_t>(size)};
}

[[noreturn]] void RaiseMemoryError(const char* what) {
  PyErr_SetString(PyExc_MemoryError, what);
  throw py::error_already_set();
}

// A Ctrl-C that came during a call without the GIL is raised once the call is back.
void RaiseIfInterrupted() {
  if (PyErr_CheckSignals() != 0) {
    throw py::error_already_set();
  }
}

// The bottom-up mergesort ends holding whichever of its two blocks has the result and releases
// the other, which may be the one it was given: it sorts a block of its own, copied from the
// caller's array and back, outside the time it takes.
bool MayReplaceStorage(const Method* method) {
  return method->trySort == TryMergeSortO;
}

// The routine's storage refused: its uncounted forms end the process then, so the storage they
// are about to take is tried first. The largest block each takes is at most count elements.
// Taken with the program's own Allocate, in another source: a malloc freed unused right here
// is one the compiler may leave out.
bool StorageAvailable(const Method* method, std::int32_t count) {
  if (method->trySort != TryMergeSort && method->trySort != TryMergeSortO) {
    return true;
  }
  Array probe;
  Allocate(&probe, count);
  const bool available = probe.items != nullptr;
  FreeArray(&probe);
  return available;
}

// Times the routine alone, as the driver does.
bool SortTimed(const Method* method, bool counted, Array* array, SortResult* result) {
  StopWatch watch;
  bool sorted = true;
  StartTimer(&watch);
  if (counted) {
    sorted = method->trySort(array, &result->assignments, &result->comparisons);
  } else {
    method->uncounted(array, &result->assignments, &result->comparisons);
  }
  StopTimer(&watch);
  result->seconds = static_cast<double>(GetElapsedTime(&watch));
  return sorted;
}

SortResult SortArray(const std::string& code, const py::object& object, bool counted) {
  const Method* method = MethodOrRaise(code);
  Array callers = CallersArray(object);
  SortResult result = {0, 0, 0.0, counted};
  if (!counted && !StorageAvailable(method, callers.count)) {
    RaiseMemoryError("not enough memory to sort");
  }
  bool sorted = false;
  if (MayReplaceStorage(method)) {
    const std::size_t bytes = static_cast<std::size_t>(callers.count) * sizeof(std::int32_t);
    Array own = {static_cast<std::int32_t*>(std::malloc(bytes)), callers.count};
    if (own.items == nullptr) {
      RaiseMemoryError("not enough memory to sort");
    }
    {
      py::gil_scoped_release unlocked;
      std::memcpy(own.items, callers.items, bytes);
      sorted = SortTimed(method, counted, &own, &result);
      // Refused, the routine has moved nothing in the block it was given, which stays own.
      if (sorted) {
        std::memcpy(callers.items, own.items, bytes);
      }
    }
    FreeArray(&own);
  } else {
    py::gil_scoped_release unlocked;
    sorted = SortTimed(method, counted, &callers, &result);
  }
  if (!sorted) {
    RaiseMemoryError("not enough memory to sort");
  }
  RaiseIfInterrupted();
  return result;
}

// The arrangement as the program makes it for a line whose generator gets seed. The package has
// checked n against 1..2147483647.
py::array_t<std::int32_t> GenerateArray(const std::string& code, std::int64_t n,
                                        std::uint32_t seed) {
  const Arrangement* arrangement = ArrangementOrRaise(code);
  py::array_t<std::int32_t> result(static_cast<py::ssize_t>(n));
  Array array = {result.mutable_data(), static_cast<std::int32_t>(n)};
  {
    py::gil_scoped_release unlocked;
    arrangement->generate(&array, array.count, seed);
  }
  RaiseIfInterrupted();
  return result;
}

unsigned LineSeedOf(std::uint32_t seed, std::int64_t lineNumber) {
  return LineSeed(seed, static_cast<int>(lineNumber));
}

// One sort's trace with what its JSON names: kept whole for to_json, freed with the capsule.
struct TraceRecord {
  Trace trace;
  Array input;
  Array output;
  const Method* method;
  const char* arrangement;  // the arrangement's code, or "values" for an array typed in
  bool seeded;
  std::uint32_t seed;
};

void FreeTraceRecord(TraceRecord* record) {
  FreeTrace(&record->trace);
  FreeArray(&record->input);
  FreeArray(&record->output);
  std::free(record);
}

// Columns of the events, one NumPy array per field, for the package's structured array.
py::dict TraceColumns(const Trace* trace) {
  const py::ssize_t count = static_cast<py::ssize_t>(trace->count);
  py::array_t<std::uint8_t> kind(count), rule(count), op(count), firstPlace(count),
      secondPlace(count);
  py::array_t<bool> outcome(count);
  py::array_t<std::int64_t> firstAt(count), secondAt(count);
  py::array_t<std::int32_t> firstValue(count), secondValue(count);
  py::array_t<std::int64_t> span({count, static_cast<py::ssize_t>(3)});
  std::uint8_t* kinds = kind.mutable_data();
  std::uint8_t* rules = rule.mutable_data();
  std::uint8_t* ops = op.mutable_data();
  std::uint8_t* firstPlaces = firstPlace.mutable_data();
  std::uint8_t* secondPlaces = secondPlace.mutable_data();
  bool* outcomes = outcome.mutable_data();
  std::int64_t* firstAts = firstAt.mutable_data();
  std::int64_t* secondAts = secondAt.mutable_data();
  std::int32_t* firstValues = firstValue.mutable_data();
  std::int32_t* secondValues = secondValue.mutable_data();
  std::int64_t* spans = span.mutable_data();
  for (py::ssize_t k = 0; k < count; ++k) {
    const TraceEvent& event = trace->events[k];
    kinds[k] = static_cast<std::uint8_t>(event.kind);
    rules[k] = static_cast<std::uint8_t>(event.rule);
    ops[k] = static_cast<std::uint8_t>(event.op);
    outcomes[k] = event.outcome;
    firstPlaces[k] = static_cast<std::uint8_t>(event.first.place);
    firstAts[k] = event.first.at;
    firstValues[k] = event.first.value;
    secondPlaces[k] = static_cast<std::uint8_t>(event.second.place);
    secondAts[k] = event.second.at;
    secondValues[k] = event.second.value;
    for (int s = 0; s < 3; ++s) {
      spans[3 * k + s] = event.span[s];
    }
  }
  py::dict columns;
  columns["kind"] = kind;
  columns["rule"] = rule;
  columns["op"] = op;
  columns["outcome"] = outcome;
  columns["first_place"] = firstPlace;
  columns["first_at"] = firstAt;
  columns["first_value"] = firstValue;
  columns["second_place"] = secondPlace;
  columns["second_at"] = secondAt;
  columns["second_value"] = secondValue;
  columns["span"] = span;
  return columns;
}

// Traces sorting values (a C-contiguous int32 array the package made) with method. arrangement
// names where the values came from, for the JSON: an arrangement's code with its seed, or
// "values". Returns (columns, counts, output, handle).
py::tuple TraceArray(const std::string& code, py::array_t<std::int32_t, py::array::c_style> values,
                     const std::string& arrangementCode, py::object seed) {
  const Method* method = MethodOrRaise(code);
  const char* arrangement = "values";
  if (arrangementCode != "values") {
    arrangement = ArrangementOrRaise(arrangementCode)->code;
  }
  const py::ssize_t size = values.size();
  if (size < 1 || size > kLargestSize) {
    throw py::value_error("trace needs 1 to 2147483647 values, not " + std::to_string(size));
  }
  auto* record = static_cast<TraceRecord*>(std::calloc(1, sizeof(TraceRecord)));
  if (record == nullptr) {
    RaiseMemoryError("not enough memory to trace");
  }
  py::capsule handle(record,
                     [](void* pointer) { FreeTraceRecord(static_cast<TraceRecord*>(pointer)); });
  record->method = method;
  record->arrangement = arrangement;
  record->seeded = !seed.is_none();
  record->seed = record->seeded ? seed.cast<std::uint32_t>() : 0;
  const std::int32_t count = static_cast<std::int32_t>(size);
  Allocate(&record->input, count);
  Allocate(&record->output, count);
  if (record->input.items == nullptr || record->output.items == nullptr) {
    RaiseMemoryError("not enough memory to trace");
  }
  const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(std::int32_t);
  std::memcpy(record->input.items, values.data(), bytes);
  std::memcpy(record->output.items, values.data(), bytes);
  const TracedMethod* traced = FindTracedMethod(method->code);
  if (traced == nullptr) {
    throw py::value_error("method '" + std::string(method->code) + "' has no traced form");
  }
  bool sorted = false;
  {
    py::gil_scoped_release unlocked;
    sorted = traced->traced(&record->output, &record->trace) && !record->trace.truncated;
  }
  if (!sorted) {
    RaiseMemoryError("not enough memory to trace");
  }
  RaiseIfInterrupted();
  py::array_t<std::int32_t> output(static_cast<py::ssize_t>(count));
  std::memcpy(output.mutable_data(), record->output.items, bytes);
  return py::make_tuple(TraceColumns(&record->trace),
                        py::make_tuple(record->trace.assignments, record->trace.comparisons),
                        output, handle);
}

// The JSON sortbench-trace writes for the same sort, from the trace's own writer.
py::str TraceJson(py::capsule handle) {
  const auto* record = static_cast<const TraceRecord*>(handle.get_pointer());
  char* text = nullptr;
  std::size_t length = 0;
  std::FILE* out = open_memstream(&text, &length);
  if (out == nullptr) {
    RaiseMemoryError("not enough memory for the JSON");
  }
  const bool written = WriteTraceJson(out, record->method->code, record->arrangement,
                                      record->seeded ? &record->seed : nullptr, &record->input,
                                      &record->trace, &record->output);
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed) {
    std::free(text);
    RaiseMemoryError("not enough memory for the JSON");
  }
  py::str json(text, length);
  std::free(text);
  return json;
}

// Runs script (the bytes of an in.txt) through the driver; returns (status, the log's bytes).
py::tuple RunScript(py::bytes script, py::object seed) {
  const std::string text = script;
  RunOptions options = {nullptr, kLargestSize, {!seed.is_none(), 0, nullptr}};
  if (options.seeds.given) {
    options.seeds.seed = seed.cast<std::uint32_t>();
  }
  char* logText = nullptr;
  std::size_t logLength = 0;
  std::FILE* log = open_memstream(&logText, &logLength);
  // fmemopen reads the bytes as they are, NULs and all, like the file they would be in.
  std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (log == nullptr || in == nullptr) {
    if (in != nullptr) {
      std::fclose(in);
    }
    if (log != nullptr) {
      std::fclose(log);
    }
    std::free(logText);
    RaiseMemoryError("not enough memory to run the script");
  }
  int status = kExitSuccess;
  {
    py::gil_scoped_release unlocked;
    status = RunBenchmark(in, log, &options);
    // The console echo, in order with what Python prints next.
    std::fflush(stdout);
  }
  std::fclose(in);
  std::fclose(log);
  py::bytes logBytes(logText, logLength);
  std::free(logText);
  RaiseIfInterrupted();
  return py::make_tuple(status, logBytes);
}

py::list MethodTable() {
  py::list table;
  for (const Method& method : kMethods) {
    table.append(py::make_tuple(method.code, method.title, method.label));
  }
  return table;
}

py::list ArrangementTable() {
  py::list table;
  for (const Arrangement& arrangement : kArrangements) {
    table.append(py::make_tuple(arrangement.code, arrangement.label));
  }
  return table;
}

// The names the JSON gives each enumerator, by its value.
template <typename Enum, typename Name>
py::list Names(Enum last, Name name) {
  py::list names;
  for (int value = 0; value <= static_cast<int>(last); ++value) {
    names.append(name(static_cast<Enum>(value)));
  }
  return names;
}

}  // namespace

PYBIND11_MODULE(_core, module) {
  module.doc() = "The routines, generators, tracer and driver of sortbench (see sortbench).";

  py::class_<SortResult>(module, "SortResult",
                         "What one sort counted and how long it took.\n\n"
                         "assignments, comparisons: the counts, as the log gives them (None for "
                         "counted=False).\n"
                         "seconds: the routine's wall-clock time alone, as the log gives it.")
      .def_property_readonly("assignments",
                             [](const SortResult& r) -> py::object {
                               return r.counted ? py::object(py::int_(r.assignments))
                                                : py::object(py::none());
                             })
      .def_property_readonly("comparisons",
                             [](const SortResult& r) -> py::object {
                               return r.counted ? py::object(py::int_(r.comparisons))
                                                : py::object(py::none());
                             })
      .def_readonly("seconds", &SortResult::seconds)
      .def("__repr__", [](const SortResult& r) {
        if (!r.counted) {
          return "SortResult(assignments=None, comparisons=None, seconds=" +
                 std::string(py::repr(py::float_(r.seconds))) + ")";
        }
        return "SortResult(assignments=" + std::to_string(r.assignments) +
               ", comparisons=" + std::to_string(r.comparisons) +
               ", seconds=" + std::string(py::repr(py::float_(r.seconds))) + ")";
      });

  module.def("sort", &SortArray, py::arg("method"), py::arg("a"), py::arg("counted") = true,
             R"(Sorts a in place with method and returns its SortResult.

method: a script's method code: qui, quio (quicksorts), hea, heao (heapsorts), mer, mero
(mergesorts). a: a one-dimensional, C-contiguous, writable numpy.int32 array of 1 to
2147483647 elements; the sort works in its own buffer. Anything else is refused with a
TypeError, never copied: numpy.array(values, dtype=numpy.int32) makes one, and
sortbench.sorted sorts a copy of any sequence.

counted=False runs the routine's uncounted form (the same steps without the counting, as the
benchmarks time it); its counts are then None.

Runs without the GIL, so other threads go on. A Ctrl-C during the sort is raised as
KeyboardInterrupt once the sort has finished (the array is then sorted). MemoryError when the
routine cannot get its storage (mer, mero, quio): the mergesorts ask for their largest block
first, so that a refusal leaves the array as it was. ValueError for an unknown method (the
message lists them) or an empty array.)");

  module.def("generate", &GenerateArray, py::arg("arrangement"), py::arg("n"), py::arg("seed"));
  module.def("line_seed", &LineSeedOf, py::arg("seed"), py::arg("line"));
  module.def("trace", &TraceArray, py::arg("method"), py::arg("values"), py::arg("arrangement"),
             py::arg("seed"));
  module.def("trace_json", &TraceJson, py::arg("handle"));
  module.def("run", &RunScript, py::arg("script"), py::arg("seed"));
  module.def("methods", &MethodTable);
  module.def("arrangements", &ArrangementTable);
  // Up to the last enumerator of each, so that the lists cover every value an event can hold.
  module.def("names", [] {
    py::dict names;
    names["kind"] = Names(kLastTraceKind, TraceKindName);
    names["rule"] = Names(kLastTraceRule, TraceRuleName);
    names["op"] = Names(kLastTraceOperator, TraceOperatorName);
    names["place"] = Names(kLastTracePlace, TracePlaceName);
    return names;
  });
}
