#include "reference_sort.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

// Positions are 64-bit throughout: at the largest sizes 2p + 1, lo + hi and 2w leave the
// 32-bit range.

namespace {

using Index = std::int64_t;

struct Counter {
  std::int32_t* items;
  ReferenceCounts* counts;
  std::vector<std::string>* events;  // nullptr: counting only
};

// An operand as the trace names it: a block and a position, or a held value (at < 0).
struct Operand {
  const char* place;
  Index at;
  std::int32_t value;
};

Operand At(const char* place, Index at, std::int32_t value) {
  return {place, at, value};
}

Operand Held(const char* place, std::int32_t value) {
  return {place, -1, value};
}

std::string Text(const Operand& operand) {
  std::string text = std::string("{\"place\":\"") + operand.place + "\"";
  if (operand.at >= 0) {
    text += ",\"at\":" + std::to_string(operand.at);
  }
  return text + ",\"value\":" + std::to_string(operand.value) + "}";
}

// A structure event: its kind, then its fields as "name":value pairs.
void Structure(Counter* s, const char* kind,
               const std::vector<std::pair<const char*, Index>>& fields = {}) {
  if (s->events == nullptr) {
    return;
  }
  std::string text = std::string("{\"kind\":\"") + kind + "\"";
  for (const auto& [name, value] : fields) {
    text += std::string(",\"") + name + "\":" + std::to_string(value);
  }
  s->events->push_back(text + "}");
}

void Assign(Counter* s, const char* rule, const Operand& target, const Operand& source) {
  s->counts->assignments++;
  if (s->events != nullptr) {
    s->events->push_back(std::string("{\"kind\":\"assignment\",\"rule\":\"") + rule +
                         "\",\"target\":" + Text(target) + ",\"source\":" + Text(source) + "}");
  }
}

// Counts a comparison whose outcome the caller has worked out, and returns that outcome.
bool Compare(Counter* s, const char* rule, const Operand& first, const char* op,
             const Operand& second, bool outcome) {
  s->counts->comparisons++;
  if (s->events != nullptr) {
    s->events->push_back(std::string("{\"kind\":\"comparison\",\"rule\":\"") + rule +
                         "\",\"first\":" + Text(first) + ",\"op\":\"" + op + "\",\"second\":" +
                         Text(second) + ",\"outcome\":" + (outcome ? "true" : "false") + "}");
  }
  return outcome;
}

Operand Item(Counter* s, Index at) {
  return At("array", at, s->items[at]);
}

// Exchange through a held value: hold, copy, store.
void Exchange(Counter* s, Index a, Index b) {
  const std::int32_t held = s->items[a];
  Assign(s, "exchange", Held("temp", held), Item(s, a));
  Assign(s, "exchange", At("array", a, s->items[b]), Item(s, b));
  s->items[a] = s->items[b];
  Assign(s, "exchange", At("array", b, held), Held("temp", held));
  s->items[b] = held;
}

// The four comparisons of asking whether x lies strictly between a and b, written
// (a < x && x < b) || (b < x && x < a) and all charged, whatever their outcome.
bool StrictlyBetween(Counter* s, const Operand& x, const Operand& a, const Operand& b) {
  const bool ax = Compare(s, "pivot-choice", a, "<", x, a.value < x.value);
  const bool xb = Compare(s, "pivot-choice", x, "<", b, x.value < b.value);
  const bool bx = Compare(s, "pivot-choice", b, "<", x, b.value < x.value);
  const bool xa = Compare(s, "pivot-choice", x, "<", a, x.value < a.value);
  return (ax && xb) || (bx && xa);
}

bool Between(std::int32_t x, std::int32_t a, std::int32_t b) {
  return (a < x && x < b) || (b < x && x < a);
}

void Partition(Counter* s, Index left, Index right, Index* i, Index* j) {
  std::int32_t* items = s->items;
  *i = left;
  *j = right;
  const Index mid = (left + right) / 2;
  const Operand l = Item(s, left);
  const Operand r = Item(s, right);
  const Operand m = Item(s, mid);
  // The trace names the range and the pivot before the comparisons that chose it.
  const Operand chosen = Between(l.value, r.value, m.value)   ? l
                         : Between(r.value, l.value, m.value) ? r
                                                              : m;
  Structure(s, "partition", {{"left", left}, {"right", right}, {"pivot", chosen.value}});
  if (!StrictlyBetween(s, l, r, m)) {
    StrictlyBetween(s, r, l, m);
  }
  const std::int32_t pivot = chosen.value;
  Assign(s, "pivot", Held("pivot", pivot), chosen);
  do {
    // A scan charges the elements it passes, not the comparison that stops it.
    while (items[*i] < pivot) {
      Compare(s, "left-scan", Item(s, *i), "<", Held("pivot", pivot), true);
      ++*i;
    }
    while (items[*j] > pivot) {
      Compare(s, "right-scan", Item(s, *j), ">", Held("pivot", pivot), true);
      --*j;
    }
    if (*i <= *j) {
      Exchange(s, *i, *j);
      ++*i;
      --*j;
    }
  } while (*i <= *j);
}

void SelectionSort(Counter* s, Index lo, Index hi) {
  if (lo < hi) {
    Structure(s, "selection", {{"left", lo}, {"right", hi}});
  }
  for (Index p = lo; p < hi; ++p) {
    Index least = p;
    for (Index k = p + 1; k <= hi; ++k) {
      if (Compare(s, "select-min", Item(s, k), "<", Item(s, least),
                  s->items[k] < s->items[least])) {
        least = k;
      }
    }
    Exchange(s, least, p);
  }
}

struct Pending {
  Index lo;
  Index hi;
};

// Both quicksorts: ranges of more than `cutoff` elements are partitioned, the others
// selection-sorted (the recursive form has cutoff 0, so it partitions even a one-element
// array). The left part is sorted first and the right one waits on a stack, which is the
// order of the program's steps; only the iterative form's stack is part of what it traces
// (`stacked`). The stack lives on the heap, so no input makes the depth a problem.
void QuickSortRange(Counter* s, Index lo, Index hi, Index cutoff, bool stacked) {
  std::vector<Pending> waiting;
  for (;;) {
    if (hi - lo + 1 > cutoff) {
      Index i = 0;
      Index j = 0;
      Partition(s, lo, hi, &i, &j);
      if (lo < j) {
        if (i < hi) {
          waiting.push_back({i, hi});
          if (stacked) {
            Structure(s, "push", {{"left", i}, {"right", hi}});
          }
        }
        hi = j;
        continue;
      }
      if (i < hi) {
        lo = i;
        continue;
      }
    } else {
      SelectionSort(s, lo, hi);
    }
    if (waiting.empty()) {
      return;
    }
    const Pending next = waiting.back();
    waiting.pop_back();
    if (stacked) {
      Structure(s, "pop", {{"left", next.lo}, {"right", next.hi}});
    }
    lo = next.lo;
    hi = next.hi;
  }
}

void SiftDown(Counter* s, Index p, Index right) {
  std::int32_t* items = s->items;
  Structure(s, "sift-down", {{"start", p}, {"last", right}});
  const std::int32_t held = items[p];
  Assign(s, "sift-hold", Held("sift", held), Item(s, p));
  Index c = 2 * p + 1;
  while (c <= right) {
    if (c < right) {
      // The right child only when it is larger: on a tie the left one.
      if (Compare(s, "sift-child", Item(s, c), "<", Item(s, c + 1), items[c] < items[c + 1])) {
        c = c + 1;
      }
    }
    // An equal child stays where it is.
    if (Compare(s, "sift-test", Held("sift", held), ">=", Item(s, c), held >= items[c])) {
      break;
    }
    Assign(s, "sift-move", At("array", p, items[c]), Item(s, c));
    items[p] = items[c];
    p = c;
    c = 2 * p + 1;
  }
  Assign(s, "sift-store", At("array", p, held), Held("sift", held));
  items[p] = held;
}

void HeapSort(Counter* s, Index n) {
  Structure(s, "make-heap", {{"first", n / 2}, {"last", n - 1}});
  for (Index left = n / 2; left >= 0; --left) {
    SiftDown(s, left, n - 1);
  }
  for (Index m = n - 1; m >= 0; --m) {
    Structure(s, "extract", {{"m", m}});
    Exchange(s, 0, m);
    SiftDown(s, 0, m - 1);
  }
}

void Merge(Counter* s, std::int32_t* scratch, Index start, Index mid, Index end) {
  std::int32_t* items = s->items;
  Structure(s, "merge", {{"start", start}, {"mid", mid}, {"end", end}});
  const Index size = end - start + 1;
  for (Index k = 0; k < size; ++k) {
    Assign(s, "copy", At("scratch", k, items[start + k]), Item(s, start + k));
    scratch[k] = items[start + k];
  }
  const Index leftEnd = mid - start + 1;
  Index li = 0;
  Index ri = leftEnd;
  for (Index k = start; k <= end; ++k) {
    Index from = 0;
    const char* rule = "merge-rest";
    if (li == leftEnd) {
      from = ri++;
    } else if (ri == size) {
      from = li++;
    } else {
      rule = "merge-take";
      // On a tie the right run's element comes first.
      from = Compare(s, "merge-compare", At("scratch", li, scratch[li]), "<",
                     At("scratch", ri, scratch[ri]), scratch[li] < scratch[ri])
                 ? li++
                 : ri++;
    }
    Assign(s, rule, At("array", k, scratch[from]), At("scratch", from, scratch[from]));
    items[k] = scratch[from];
  }
}

void Divide(Counter* s, std::int32_t* scratch, Index lo, Index hi) {
  if (lo >= hi) {
    return;
  }
  const Index mid = (lo + hi) / 2;
  Divide(s, scratch, lo, mid);
  Divide(s, scratch, mid + 1, hi);
  Merge(s, scratch, lo, mid, hi);
}

bool MergeSort(Counter* s, Index n) {
  if (n < 2) {
    return true;
  }
  // One scratch block for every merge: each merge only needs its own range's worth.
  auto* scratch =
      static_cast<std::int32_t*>(std::malloc(static_cast<std::size_t>(n) * sizeof(std::int32_t)));
  if (scratch == nullptr) {
    return false;
  }
  Divide(s, scratch, 0, n - 1);
  std::free(scratch);
  return true;
}

// The trace calls the block a pass reads "array" and the one it writes "buffer".
bool MergeSortO(Counter* s, Index n) {
  if (n < 2) {
    return true;
  }
  auto* buffer =
      static_cast<std::int32_t*>(std::malloc(static_cast<std::size_t>(n) * sizeof(std::int32_t)));
  if (buffer == nullptr) {
    return false;
  }
  std::int32_t* from = s->items;
  std::int32_t* to = buffer;
  const auto move = [&](const char* rule, Index* out, Index* at) {
    Assign(s, rule, At("buffer", *out, from[*at]), At("array", *at, from[*at]));
    to[(*out)++] = from[(*at)++];
  };
  for (Index w = 1; w < n; w *= 2) {
    Structure(s, "pass", {{"width", w}});
    Index out = 0;
    Index left = 0;
    while (left + w < n) {
      const Index rs = left + w;
      const Index le = rs - 1;
      const Index re = rs + w - 1 < n ? rs + w - 1 : n - 1;
      Structure(s, "merge", {{"start", left}, {"mid", le}, {"end", re}});
      Index li = left;
      Index ri = rs;
      while (li <= le && ri <= re) {
        // On a tie the left run's element comes first.
        if (Compare(s, "merge-compare", At("array", li, from[li]), ">", At("array", ri, from[ri]),
                    from[li] > from[ri])) {
          move("merge-take", &out, &ri);
        } else {
          move("merge-take", &out, &li);
        }
      }
      while (li <= le) {
        move("merge-rest", &out, &li);
      }
      while (ri <= re) {
        move("merge-rest", &out, &ri);
      }
      left = re + 1;
    }
    while (left < n) {
      move("carry", &out, &left);
    }
    Structure(s, "swap");
    std::int32_t* done = to;
    to = from;
    from = done;
  }
  // The caller's storage must hold the result; this copy is not part of the sort.
  if (from != s->items) {
    std::memcpy(s->items, from, static_cast<std::size_t>(n) * sizeof(std::int32_t));
  }
  std::free(buffer);
  return true;
}

}  // namespace

namespace {

bool Run(const char* code, std::int32_t* items, std::int32_t count, ReferenceCounts* counts,
         std::vector<std::string>* events) {
  Counter s = {items, counts, events};
  const Index n = count;
  const bool known = std::strcmp(code, "qui") == 0 || std::strcmp(code, "quio") == 0 ||
                     std::strcmp(code, "hea") == 0 || std::strcmp(code, "heao") == 0 ||
                     std::strcmp(code, "mer") == 0 || std::strcmp(code, "mero") == 0;
  if (!known) {
    return false;
  }
  *counts = {0, 0};
  if (n < 1) {
    return true;
  }
  if (std::strcmp(code, "qui") == 0) {
    QuickSortRange(&s, 0, n - 1, 0, false);
  } else if (std::strcmp(code, "quio") == 0) {
    QuickSortRange(&s, 0, n - 1, 20, true);
  } else if (std::strcmp(code, "hea") == 0 || std::strcmp(code, "heao") == 0) {
    HeapSort(&s, n);
  } else if (std::strcmp(code, "mer") == 0) {
    return MergeSort(&s, n);
  } else {
    return MergeSortO(&s, n);
  }
  return true;
}

}  // namespace

bool ReferenceSort(const char* code, std::int32_t* items, std::int32_t count,
                   ReferenceCounts* counts) {
  return Run(code, items, count, counts, nullptr);
}

bool ReferenceTrace(const char* code, std::int32_t* items, std::int32_t count,
                    ReferenceCounts* counts, std::vector<std::string>* events) {
  return Run(code, items, count, counts, events);
}
