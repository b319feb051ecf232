// Counting a sorting routine of your own by the rule sortbench's counts follow: an assignment
// is one store of an element value (into the array, a buffer or a temporary: every copy or move,
// constructed or assigned), a comparison is one key comparison. Put the values in Counted
// elements and hand them to std::sort, std::stable_sort, std::make_heap/std::sort_heap or a
// template of your own unchanged; Traced elements also record every step for the trace page.
//
//   sortbench::Counts counts;
//   auto a = sortbench::Wrap(values, &counts);
//   std::sort(a.begin(), a.end());
//   sortbench::WriteResultLine(log, "std::sort", "Random", a.size(), counts, seconds);
#ifndef SORTBENCH_COUNTED_H
#define SORTBENCH_COUNTED_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "LogFormat.h"

namespace sortbench {

struct Counts {
  long long assignments = 0;
  long long comparisons = 0;
};

// One counted step of a traced sort. An operand in the array has its index; any other (a held
// value, a temporary, a buffer's element) has at = -1, since its address says no more.
struct TraceOperand {
  long long at = -1;
  long long value = 0;
};

struct TraceStep {
  bool comparison = false;
  bool outcome = false;
  char op[3] = {};
  TraceOperand first;   // a comparison's left operand, an assignment's target
  TraceOperand second;  // the right operand, the source
};

// The tally of a traced sort: its counts, its steps, and the array they are placed in.
struct Recorder : Counts {
  std::vector<TraceStep> steps;
  const void* array = nullptr;
  std::size_t size = 0;
  std::size_t element = 1;
};

template <class T, class Tally = Counts>
class Counted {
 public:
  Counted() = default;
  Counted(T value, Tally* tally) : value_(value), tally_(tally) {}
  Counted(const Counted& other) : value_(other.value_), tally_(other.tally_) {
    Stored(other);
  }
  Counted(Counted&& other) noexcept : value_(std::move(other.value_)), tally_(other.tally_) {
    Stored(other);
  }
  Counted& operator=(const Counted& other) {
    value_ = other.value_;
    Took(other);
    return *this;
  }
  Counted& operator=(Counted&& other) noexcept {
    value_ = std::move(other.value_);
    Took(other);
    return *this;
  }
  ~Counted() = default;

  const T& value() const {
    return value_;
  }

  friend bool operator<(const Counted& a, const Counted& b) {
    return Compared(a, b, "<", a.value_ < b.value_);
  }
  friend bool operator>(const Counted& a, const Counted& b) {
    return Compared(a, b, ">", b.value_ < a.value_);
  }
  friend bool operator<=(const Counted& a, const Counted& b) {
    return Compared(a, b, "<=", !(b.value_ < a.value_));
  }
  friend bool operator>=(const Counted& a, const Counted& b) {
    return Compared(a, b, ">=", !(a.value_ < b.value_));
  }
  friend bool operator==(const Counted& a, const Counted& b) {
    return Compared(a, b, "==", a.value_ == b.value_);
  }
  friend bool operator!=(const Counted& a, const Counted& b) {
    return Compared(a, b, "!=", !(a.value_ == b.value_));
  }

 private:
  // An element assigned to keeps its tally; one made by default (a buffer's) takes the source's.
  void Took(const Counted& other) {
    if (tally_ == nullptr)
      tally_ = other.tally_;
    Stored(other);
  }

  void Stored(const Counted& source) {
    if (tally_ == nullptr)
      return;
    ++tally_->assignments;
    if constexpr (!std::is_same_v<Tally, Counts>)
      Note(false, "", false, *this, source);
  }

  static bool Compared(const Counted& a, const Counted& b, const char* op, bool outcome) {
    Tally* tally = a.tally_ != nullptr ? a.tally_ : b.tally_;
    if (tally != nullptr) {
      ++tally->comparisons;
      if constexpr (!std::is_same_v<Tally, Counts>)
        a.Note(true, op, outcome, a, b);
    }
    return outcome;
  }

  TraceOperand Place(const Counted& e) const {
    const Recorder* r = tally_;
    const char* at = reinterpret_cast<const char*>(&e);
    const char* base = static_cast<const char*>(r->array);
    TraceOperand out;
    out.value = static_cast<long long>(e.value_);
    if (base != nullptr && at >= base && at < base + r->size * r->element) {
      out.at = static_cast<long long>(static_cast<std::size_t>(at - base) / r->element);
    }
    return out;
  }

  void Note(bool comparison, const char* op, bool outcome, const Counted& first,
            const Counted& second) const {
    TraceStep step;
    step.comparison = comparison;
    step.outcome = outcome;
    for (int k = 0; k < 2 && op[k] != '\0'; ++k)
      step.op[k] = op[k];
    step.first = Place(first);
    step.second = Place(second);
    tally_->steps.push_back(step);
  }

  T value_{};
  Tally* tally_ = nullptr;
};

template <class T>
using Traced = Counted<T, Recorder>;

// values as elements that count into tally (a Counts, or a Recorder for Traced elements);
// making them counts nothing. A Recorder learns where the array lies.
template <class T, class Tally>
std::vector<Counted<T, Tally>> Wrap(const std::vector<T>& values, Tally* tally) {
  std::vector<Counted<T, Tally>> out;
  out.reserve(values.size());
  for (const T& v : values)
    out.emplace_back(v, tally);
  if constexpr (std::is_same_v<Tally, Recorder>) {
    tally->array = out.data();
    tally->size = out.size();
    tally->element = sizeof(Counted<T, Tally>);
  }
  return out;
}

template <class T, class Tally>
std::vector<T> Unwrap(const std::vector<Counted<T, Tally>>& elements) {
  std::vector<T> out;
  out.reserve(elements.size());
  for (const auto& e : elements)
    out.push_back(e.value());
  return out;
}

// label as the log has a routine of your own: its name and the mark that tells the report it is
// none of the six.
inline std::string OwnLabel(std::string_view name) {
  std::string out(name);
  out += " (own);";
  return out;
}

// One result line in the log's format for a routine of your own; false when it cannot be
// written. arrangement: the log's label (Sorted, Random, Almost Sorted, Inverted).
inline bool WriteResultLine(std::FILE* log, std::string_view name, std::string_view arrangement,
                            std::size_t size, const Counts& counts, double seconds) {
  const std::string method = OwnLabel(name);
  std::string arrangement_label(arrangement);
  arrangement_label += ';';
  return std::fprintf(log, kResultLineFormat, method.c_str(), arrangement_label.c_str(),
                      static_cast<int>(size), counts.assignments, counts.comparisons,
                      seconds) > 0 &&
         std::fflush(log) == 0;
}

// The trace JSON sortbench-trace writes, for a traced sort of input into output: steps in the
// array are placed by index, all others are held values (place temp). No code block: the page
// shows its generic panel.
template <class T>
bool WriteTraceJson(std::FILE* out, std::string_view name, const std::vector<T>& input,
                    const std::vector<T>& output, const Recorder& recorder) {
  std::string label;
  for (char c : name) {
    if (c == '"' || c == '\\') {
      label += '\\';
      label += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
      label += escaped;
    } else {
      label += c;
    }
  }
  auto values = [&](const std::vector<T>& v) {
    std::string s = "[";
    for (std::size_t k = 0; k < v.size(); ++k) {
      if (k)
        s += ',';
      s += std::to_string(static_cast<long long>(v[k]));
    }
    return s + "]";
  };
  auto operand = [](const TraceOperand& o) {
    if (o.at < 0)
      return "{\"place\":\"temp\",\"value\":" + std::to_string(o.value) + "}";
    return "{\"place\":\"array\",\"at\":" + std::to_string(o.at) +
           ",\"value\":" + std::to_string(o.value) + "}";
  };
  std::string s = "{\"format\":\"sortbench-trace\",\"version\":1,\"method\":\"" + label +
                  "\",\"methodLabel\":\"" + label +
                  "\",\"own\":true,\"arrangement\":\"values\",\"arrangementLabel\":\"Typed "
                  "in\",\"seed\":null,\"size\":" +
                  std::to_string(input.size()) + ",\n\"input\":" + values(input) +
                  ",\n\"events\":[\n";
  for (std::size_t k = 0; k < recorder.steps.size(); ++k) {
    const TraceStep& e = recorder.steps[k];
    if (k)
      s += ",\n";
    if (e.comparison) {
      s += "{\"kind\":\"comparison\",\"rule\":\"compare\",\"first\":" + operand(e.first) +
           ",\"op\":\"" + e.op + "\",\"second\":" + operand(e.second) +
           ",\"outcome\":" + (e.outcome ? "true" : "false") + "}";
    } else {
      s += std::string("{\"kind\":\"assignment\",\"rule\":\"") +
           (e.first.at < 0 ? "hold" : "store") + "\",\"target\":" + operand(e.first) +
           ",\"source\":" + operand(e.second) + "}";
    }
  }
  s += "],\n\"output\":" + values(output) +
       ",\n\"counts\":{\"assignments\":" + std::to_string(recorder.assignments) +
       ",\"comparisons\":" + std::to_string(recorder.comparisons) + "}}\n";
  return std::fputs(s.c_str(), out) >= 0 && std::fflush(out) == 0;
}

}  // namespace sortbench

#endif
