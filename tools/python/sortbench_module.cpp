// sortbench._core: the program's own sorting routines, generators, tracer and driver, called
// from Python on NumPy arrays. The package around it (sortbench/__init__.py) checks what only
// Python needs checked and builds the records; everything that sorts, draws or counts is here,
// in the libraries the program is built from.
//
// Python errors leave through pybind11's exceptions, the only way its bindings report them; no
// exception crosses the program's own code.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "Arrangements.h"
#include "Array.h"
#include "PilhaAD.h"
#include "Seeds.h"
#include "SortHarness.h"
#include "StopWatch.h"
#include "Trace.h"
#include "main.h"

namespace py = pybind11;

namespace {

// What one sort counted and took; the package makes its SortResult record of it. The uncounted
// forms never touch the counters.
struct SortCounts {
  std::int64_t assignments;
  std::int64_t comparisons;
  double seconds;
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

std::string StudyCodes() {
  std::string codes;
  for (const StudyArrangement& arrangement : kStudyArrangements) {
    codes += codes.empty() ? "" : ", ";
    codes += arrangement.code;
    codes += arrangement.takesK ? "K" : "";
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
    "(numpy.array(values, dtype=numpy.int32)); sortbench.sorted_copy sorts a copy of any "
    "sequence";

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

// The quicksorts' scans stop at values, not at bounds: a value changed under them by a write
// through another view walks them off the array. They sort a block of the module's own, copied
// from the caller's array and back, outside the time they take, so that nothing else can write
// it. The bottom-up mergesort ends holding whichever of its two blocks has the result and
// releases the other, which may be the one it was given: it sorts a block of its own too.
bool SortsACopy(const Method* method) {
  return method->trySort == TryMergeSortO ||
         SameText(kMethodFacts[method - kMethods].family, "quicksort");
}

// The iterative quicksort's pending ranges are disjoint and hold two elements or more, so a
// stack of count / 2 + 1 never grows: its uncounted form starts with that one, tried first.
bool SortsWithWholeStack(const Method* method) {
  return method->trySort == TryQuickSortO;
}

std::int32_t WholeStack(std::int32_t count) {
  return count / 2 + 1;
}

// The routine's storage refused, its uncounted forms end the process: the storage they are
// about to take is tried first, once the module holds its own copy. The mergesorts' largest
// block is count elements. Taken with the program's own Allocate and FPVazia, in another
// source: a malloc freed unused right here is one the compiler may leave out.
bool StorageAvailable(const Method* method, std::int32_t count) {
  if (SortsWithWholeStack(method)) {
    Pilha probe;
    if (FPVazia(&probe, WholeStack(count)) == 0) {
      return false;
    }
    PLibera(&probe);
    return true;
  }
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
bool SortTimed(const Method* method, bool counted, Array* array, SortCounts* result) {
  StopWatch watch;
  bool sorted = true;
  StartTimer(&watch);
  if (counted) {
    sorted = method->trySort(array, &result->assignments, &result->comparisons);
  } else if (SortsWithWholeStack(method)) {
    QuickSortOWithCapacityUncounted(array, WholeStack(array->count), &result->assignments,
                                    &result->comparisons);
  } else {
    method->uncounted(array, &result->assignments, &result->comparisons);
  }
  StopTimer(&watch);
  result->seconds = static_cast<double>(GetElapsedTime(&watch));
  return sorted;
}

bool InOrder(const Array* array) {
  return std::is_sorted(array->items, array->items + array->count);
}

// The caller's array read-only while it is sorted: a write through it (from another thread)
// then gets NumPy's ValueError instead of changing what the routine works on.
struct ReadOnlyWhileSorted {
  py::object flags;
  explicit ReadOnlyWhileSorted(const py::object& array) : flags(array.attr("flags")) {
    flags.attr("writeable") = false;
  }
  ~ReadOnlyWhileSorted() {
    // It was writable before: turning it back cannot be refused.
    PyObject_SetAttrString(flags.ptr(), "writeable", Py_True);
    PyErr_Clear();
  }
  ReadOnlyWhileSorted(const ReadOnlyWhileSorted&) = delete;
  ReadOnlyWhileSorted& operator=(const ReadOnlyWhileSorted&) = delete;
};

[[noreturn]] void RaiseStorageRefused(const Method* method, std::int32_t count) {
  const std::string what = "not enough memory to sort " + std::to_string(count) +
                           " elements with " + method->code + ": the array is as it was";
  RaiseMemoryError(what.c_str());
}

// Returns (assignments, comparisons, seconds). The package has checked method and counted and
// made sure no other sort works on the same memory.
py::tuple SortArray(const std::string& code, const py::object& object, bool counted) {
  const Method* method = MethodOrRaise(code);
  Array callers = CallersArray(object);
  SortCounts result = {0, 0, 0.0};
  const ReadOnlyWhileSorted readOnly(object);
  const std::size_t bytes = static_cast<std::size_t>(callers.count) * sizeof(std::int32_t);
  Array own = {nullptr, 0};
  if (SortsACopy(method)) {
    own = {static_cast<std::int32_t*>(std::malloc(bytes)), callers.count};
    if (own.items == nullptr) {
      RaiseStorageRefused(method, callers.count);
    }
  }
  if (!counted && !StorageAvailable(method, callers.count)) {
    FreeArray(&own);
    RaiseStorageRefused(method, callers.count);
  }
  bool sorted = false;
  bool inOrder = false;
  {
    py::gil_scoped_release unlocked;
    if (own.items != nullptr) {
      std::memcpy(own.items, callers.items, bytes);
      sorted = SortTimed(method, counted, &own, &result);
      // Refused, the routine leaves its block partly sorted: the caller's stays as it was.
      if (sorted) {
        std::memcpy(callers.items, own.items, bytes);
      }
    } else {
      // The others refuse before they move anything (the top-down mergesort takes its one
      // block first; the heapsorts need none).
      sorted = SortTimed(method, counted, &callers, &result);
    }
    inOrder = sorted && InOrder(&callers);
  }
  FreeArray(&own);
  if (!sorted) {
    RaiseStorageRefused(method, callers.count);
  }
  if (!inOrder) {
    throw py::value_error(
        "the array changed while it was sorted (written through another view of its memory): "
        "it is not sorted");
  }
  RaiseIfInterrupted();
  if (!counted) {
    return py::make_tuple(py::none(), py::none(), result.seconds);
  }
  return py::make_tuple(result.assignments, result.comparisons, result.seconds);
}

// A script's arrangement or a study's, with the k of a fewK.
struct Generator {
  const Arrangement* script;
  const StudyArrangement* study;
  int k;
};

[[noreturn]] void RaiseUnknownArrangement(const std::string& code) {
  throw py::value_error("unknown arrangement '" + code + "': expected one of " +
                        ArrangementCodes() + ", " + StudyCodes() +
                        " (K from 1 to 2147483647, e.g. few4)");
}

Generator GeneratorOrRaise(const std::string& code) {
  Generator generator = {FindArrangement(code.c_str()), nullptr, 0};
  if (generator.script == nullptr) {
    generator.study = FindStudyArrangement(code.c_str(), &generator.k);
  }
  if (generator.script == nullptr && generator.study == nullptr) {
    RaiseUnknownArrangement(code);
  }
  return generator;
}

void Generate(const Generator* generator, Array* array, std::uint32_t seed) {
  if (generator->script != nullptr) {
    generator->script->generate(array, array->count, seed);
  } else {
    generator->study->generate(array, generator->k, seed);
  }
}

// A study's sort: the array is generated into a block of the module's own that nothing else
// can see, and the counted routine sorts it there, keeping or releasing it as it likes (the
// bottom-up mergesort ends holding its run buffer instead). So no copy is made and no NumPy
// buffer is handed to a routine that may free it: the array and the routine's one scratch
// block are all a sort holds. The block is taken as the driver takes a line's, so times
// compare with the log's. Returns (assignments, comparisons, seconds); the package has
// checked method, arrangement and n.
py::tuple SortGenerated(const std::string& code, const std::string& arrangementCode, std::int64_t n,
                        std::uint32_t seed) {
  const Method* method = MethodOrRaise(code);
  const Generator generator = GeneratorOrRaise(arrangementCode);
  if (n < 1 || n > kLargestSize) {
    throw py::value_error("sort needs 1 to 2147483647 elements, not " + std::to_string(n));
  }
  Array array = {nullptr, 0};
  ReuseOrAllocate(&array, static_cast<int>(n));
  if (array.items == nullptr) {
    RaiseMemoryError(
        ("not enough memory for an array of " + std::to_string(n) + " elements").c_str());
  }
  SortCounts result = {0, 0, 0.0};
  bool sorted = false;
  {
    py::gil_scoped_release unlocked;
    Generate(&generator, &array, seed);
    sorted = SortTimed(method, true, &array, &result);
  }
  // Whichever block the routine ended with.
  FreeArray(&array);
  if (!sorted) {
    RaiseMemoryError(
        ("not enough memory to sort " + std::to_string(n) + " elements with " + method->code)
            .c_str());
  }
  RaiseIfInterrupted();
  return py::make_tuple(result.assignments, result.comparisons, result.seconds);
}

// The array generator makes for n elements from seed. The package has checked n against
// 1..2147483647.
py::array_t<std::int32_t> GeneratedArray(const Generator* generator, std::int64_t n,
                                         std::uint32_t seed) {
  py::array_t<std::int32_t> result(static_cast<py::ssize_t>(n));
  Array array = {result.mutable_data(), static_cast<std::int32_t>(n)};
  {
    py::gil_scoped_release unlocked;
    Generate(generator, &array, seed);
  }
  RaiseIfInterrupted();
  return result;
}

// The arrangement as the program makes it for a line whose generator gets seed.
py::array_t<std::int32_t> GenerateArray(const std::string& code, std::int64_t n,
                                        std::uint32_t seed) {
  const Generator generator = {ArrangementOrRaise(code), nullptr, 0};
  return GeneratedArray(&generator, n, seed);
}

// The arrangements for studies (shu, fewK), which a script cannot ask for, from their own
// table beside the script's. The package sends every code that is not one of the script's
// through generate_study.
py::array_t<std::int32_t> GenerateStudyArray(const std::string& code, std::int64_t n,
                                             std::uint32_t seed) {
  Generator generator = {nullptr, nullptr, 0};
  generator.study = FindStudyArrangement(code.c_str(), &generator.k);
  if (generator.study == nullptr) {
    RaiseUnknownArrangement(code);
  }
  return GeneratedArray(&generator, n, seed);
}

// (its code without k, its label, k or None), or None for a code that is none of them.
py::object FindStudy(const std::string& code) {
  int k = 0;
  const StudyArrangement* arrangement = FindStudyArrangement(code.c_str(), &k);
  if (arrangement == nullptr) {
    return py::none();
  }
  return py::make_tuple(arrangement->code, arrangement->label,
                        arrangement->takesK ? py::object(py::int_(k)) : py::object(py::none()));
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
  // The arrangement's code ("ran", "shu", "few4", ...), or "values" for an array typed in.
  char arrangement[sizeof("few2147483647")];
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
// "values". capacity: the events the package expects at most, taken at once, so that a trace
// too large for memory is refused before it starts rather than at a growth much later.
// Returns (columns, counts, output, handle).
py::tuple TraceArray(const std::string& code, py::array_t<std::int32_t, py::array::c_style> values,
                     const std::string& arrangementCode, py::object seed, std::int64_t capacity) {
  const Method* method = MethodOrRaise(code);
  if (arrangementCode != "values") {
    GeneratorOrRaise(arrangementCode);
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
  // A known code fits: the longest is a few with the largest k.
  std::snprintf(record->arrangement, sizeof(record->arrangement), "%s", arrangementCode.c_str());
  record->seeded = !seed.is_none();
  record->seed = record->seeded ? seed.cast<std::uint32_t>() : 0;
  const std::int32_t count = static_cast<std::int32_t>(size);
  Allocate(&record->input, count);
  Allocate(&record->output, count);
  if (record->input.items == nullptr || record->output.items == nullptr) {
    RaiseMemoryError("not enough memory to trace");
  }
  if (capacity > 0) {
    record->trace.events = static_cast<TraceEvent*>(
        std::malloc(static_cast<std::size_t>(capacity) * sizeof(TraceEvent)));
    if (record->trace.events == nullptr) {
      RaiseMemoryError("not enough memory to trace");
    }
    record->trace.capacity = capacity;
  }
  const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(std::int32_t);
  std::memcpy(record->input.items, values.data(), bytes);
  std::memcpy(record->output.items, values.data(), bytes);
  const TracedMethod* traced = FindTracedMethod(method->code);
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

// What the counted routine counts on a copy of values, (assignments, comparisons), or None when
// it cannot get its storage: every one is an event of the trace, before its structure.
py::object CountedSteps(const std::string& code,
                        py::array_t<std::int32_t, py::array::c_style> values) {
  const Method* method = MethodOrRaise(code);
  const py::ssize_t size = values.size();
  if (size < 1 || size > kLargestSize) {
    throw py::value_error("trace needs 1 to 2147483647 values, not " + std::to_string(size));
  }
  Array copy;
  Allocate(&copy, static_cast<std::int32_t>(size));
  if (copy.items == nullptr) {
    return py::none();
  }
  std::int64_t assignments = 0;
  std::int64_t comparisons = 0;
  bool sorted = false;
  {
    py::gil_scoped_release unlocked;
    std::memcpy(copy.items, values.data(), static_cast<std::size_t>(size) * sizeof(std::int32_t));
    sorted = method->trySort(&copy, &assignments, &comparisons);
  }
  FreeArray(&copy);
  RaiseIfInterrupted();
  if (!sorted) {
    return py::none();
  }
  return py::make_tuple(assignments, comparisons);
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

// The script as the driver reads it: one line per read, so that a Ctrl-C can end the run
// between two lines (the driver then meets the end of the script and keeps what it logged).
// A path is read as the program reads in.txt, a piece at a time: nothing reads it whole.
struct ScriptReader {
  const char* data;
  std::size_t size;
  std::size_t at;
  std::FILE* file;  // read instead of data when set
  bool lineEnded;   // the last byte given was a newline
  bool interrupted;
};

ssize_t ReadScriptLine(void* cookie, char* buffer, std::size_t size) {
  auto* reader = static_cast<ScriptReader*>(cookie);
  if (reader->interrupted || (reader->file == nullptr && reader->at >= reader->size)) {
    return 0;
  }
  if (reader->lineEnded) {
    py::gil_scoped_acquire held;
    if (PyErr_CheckSignals() != 0) {
      // The package raises it again once the run is back, with the entries logged so far.
      PyErr_Clear();
      reader->interrupted = true;
      return 0;
    }
  }
  std::size_t length = 0;
  if (reader->file != nullptr) {
    int c = 0;
    while (length < size && (c = std::getc(reader->file)) != EOF) {
      buffer[length++] = static_cast<char>(c);
      if (c == '\n') {
        break;
      }
    }
    if (length == 0 && std::ferror(reader->file)) {
      return -1;
    }
  } else {
    const char* start = reader->data + reader->at;
    const std::size_t left = reader->size - reader->at;
    const void* newline = std::memchr(start, '\n', left);
    length = newline == nullptr
                 ? left
                 : static_cast<std::size_t>(static_cast<const char*>(newline) - start) + 1;
    length = std::min(length, size);
    std::memcpy(buffer, start, length);
    reader->at += length;
  }
  reader->lineEnded = length > 0 && buffer[length - 1] == '\n';
  return static_cast<ssize_t>(length);
}

// The driver's console output (the pri echo, its messages) goes to Python's sys.stdout, so
// that a notebook shows it and contextlib.redirect_stdout captures it.
// cookie: the run's ScriptReader, told of a Ctrl-C that Python raised inside the write.
ssize_t WriteToPythonStdout(void* cookie, const char* buffer, std::size_t size) {
  py::gil_scoped_acquire held;
  PyObject* out = PySys_GetObject("stdout");  // borrowed
  if (out != nullptr && out != Py_None) {
    PyObject* text = PyUnicode_DecodeUTF8(buffer, static_cast<Py_ssize_t>(size), "replace");
    PyObject* written = text == nullptr ? nullptr : PyObject_CallMethod(out, "write", "O", text);
    Py_XDECREF(written);
    Py_XDECREF(text);
  }
  if (PyErr_Occurred() != nullptr && PyErr_ExceptionMatches(PyExc_KeyboardInterrupt) != 0) {
    static_cast<ScriptReader*>(cookie)->interrupted = true;
  }
  // A stdout that refuses is the notebook's to report; the run goes on.
  PyErr_Clear();
  return static_cast<ssize_t>(size);
}

// Runs script (the bytes of an in.txt) through the driver; returns (status, the log's bytes,
// whether a Ctrl-C ended it early). The package runs one at a time: the driver's console is
// the process's stdout, which this points at Python's for the run's duration.
// script: the bytes, or None to read path.
py::tuple RunScript(py::object script, py::object path, py::object seed) {
  const std::string text = script.is_none() ? std::string() : std::string(py::bytes(script));
  RunOptions options = {nullptr, kLargestSize, {!seed.is_none(), 0, nullptr}};
  if (options.seeds.given) {
    options.seeds.seed = seed.cast<std::uint32_t>();
  }
  char* logText = nullptr;
  std::size_t logLength = 0;
  ScriptReader reader = {text.data(), text.size(), 0, nullptr, false, false};
  if (!path.is_none()) {
    const std::string name = py::str(path);
    reader.file = std::fopen(name.c_str(), "rb");
    if (reader.file == nullptr) {
      PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, path.ptr());
      throw py::error_already_set();
    }
  }
  std::FILE* log = open_memstream(&logText, &logLength);
  std::FILE* in = fopencookie(&reader, "r", {ReadScriptLine, nullptr, nullptr, nullptr});
  std::FILE* echo = fopencookie(&reader, "w", {nullptr, WriteToPythonStdout, nullptr, nullptr});
  if (log == nullptr || in == nullptr || echo == nullptr) {
    for (std::FILE* file : {in, log, echo}) {
      if (file != nullptr) {
        std::fclose(file);
      }
    }
    std::free(logText);
    if (reader.file != nullptr) {
      std::fclose(reader.file);
    }
    RaiseMemoryError("not enough memory to run the script");
  }
  std::setvbuf(echo, nullptr, _IOLBF, 0);
  int status = kExitSuccess;
  {
    py::gil_scoped_release unlocked;
    std::fflush(stdout);
    std::FILE* console = stdout;
    stdout = echo;
    status = RunBenchmark(in, log, &options);
    std::fflush(echo);
    stdout = console;
  }
  std::fclose(echo);
  std::fclose(in);
  std::fclose(log);
  if (reader.file != nullptr) {
    std::fclose(reader.file);
  }
  py::bytes logBytes(logText, logLength);
  std::free(logText);
  return py::make_tuple(status, logBytes, reader.interrupted);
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

py::list StudyArrangementTable() {
  py::list table;
  for (const StudyArrangement& arrangement : kStudyArrangements) {
    table.append(py::make_tuple(arrangement.code, arrangement.label, arrangement.takesK));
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

  // The package's functions check their arguments and document them: these are its parts.
  module.def("sort", &SortArray, py::arg("method"), py::arg("a"), py::arg("counted"));
  module.def("sort_generated", &SortGenerated, py::arg("method"), py::arg("arrangement"),
             py::arg("n"), py::arg("seed"));
  module.def("fix_allocator_thresholds", &FixAllocatorThresholds);
  module.def("generate", &GenerateArray, py::arg("arrangement"), py::arg("n"), py::arg("seed"));
  module.def("generate_study", &GenerateStudyArray, py::arg("arrangement"), py::arg("n"),
             py::arg("seed"));
  module.def("find_study", &FindStudy, py::arg("code"));
  module.def("line_seed", &LineSeedOf, py::arg("seed"), py::arg("line"));
  module.def("trace", &TraceArray, py::arg("method"), py::arg("values"), py::arg("arrangement"),
             py::arg("seed"), py::arg("capacity"));
  module.def("counted_steps", &CountedSteps, py::arg("method"), py::arg("values"));
  module.def("event_bytes", [] { return sizeof(TraceEvent); });
  module.def("trace_json", &TraceJson, py::arg("handle"));
  module.def("run", &RunScript, py::arg("script"), py::arg("path"), py::arg("seed"));
  module.def("methods", &MethodTable);
  module.def("arrangements", &ArrangementTable);
  module.def("study_arrangements", &StudyArrangementTable);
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
