#include "reference_sort.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

// Positions are 64-bit throughout: at the largest sizes 2p + 1, lo + hi and 2w leave the
// 32-bit range.

namespace {

using Index = std::int64_t;

struct Counter {
  std::int32_t* items;
  ReferenceCounts* counts;
};

// Exchange through a held value: hold, copy, store.
void Exchange(Counter* s, Index a, Index b) {
  const std::int32_t held = s->items[a];
  s->counts->assignments++;
  s->items[a] = s->items[b];
  s->counts->assignments++;
  s->items[b] = held;
  s->counts->assignments++;
}

bool StrictlyBetween(std::int32_t x, std::int32_t a, std::int32_t b) {
  return (a < x && x < b) || (b < x && x < a);
}

void Partition(Counter* s, Index left, Index right, Index* i, Index* j) {
  std::int32_t* items = s->items;
  *i = left;
  *j = right;
  const Index mid = (left + right) / 2;
  const std::int32_t l = items[left];
  const std::int32_t r = items[right];
  const std::int32_t m = items[mid];
  std::int32_t pivot;
  s->counts->comparisons += 4;
  if (StrictlyBetween(l, r, m)) {
    pivot = l;
  } else {
    s->counts->comparisons += 4;
    pivot = StrictlyBetween(r, l, m) ? r : m;
  }
  s->counts->assignments++;
  do {
    while (items[*i] < pivot) {
      s->counts->comparisons++;
      ++*i;
    }
    while (items[*j] > pivot) {
      s->counts->comparisons++;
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
  for (Index p = lo; p < hi; ++p) {
    Index least = p;
    for (Index k = p + 1; k <= hi; ++k) {
      s->counts->comparisons++;
      if (s->items[k] < s->items[least]) {
        least = k;
      }
    }
    Exchange(s, least, p);
  }
}

// Both quicksorts: ranges of more than `cutoff` elements are partitioned, the others
// selection-sorted (the recursive form has cutoff 0, so it partitions even a one-element
// array). The two parts are disjoint, so the order in
// which they are sorted changes neither the result nor the counts; recursing into the smaller
// one keeps the depth logarithmic whatever the input.
void QuickSortRange(Counter* s, Index lo, Index hi, Index cutoff) {
  for (;;) {
    if (hi - lo + 1 <= cutoff) {
      SelectionSort(s, lo, hi);
      return;
    }
    Index i = 0;
    Index j = 0;
    Partition(s, lo, hi, &i, &j);
    const bool sortLeft = lo < j;
    const bool sortRight = i < hi;
    if (sortLeft && sortRight) {
      if (j - lo < hi - i) {
        QuickSortRange(s, lo, j, cutoff);
        lo = i;
      } else {
        QuickSortRange(s, i, hi, cutoff);
        hi = j;
      }
    } else if (sortLeft) {
      hi = j;
    } else if (sortRight) {
      lo = i;
    } else {
      return;
    }
  }
}

void SiftDown(Counter* s, Index p, Index right) {
  std::int32_t* items = s->items;
  const std::int32_t held = items[p];
  s->counts->assignments++;
  Index c = 2 * p + 1;
  while (c <= right) {
    if (c < right) {
      s->counts->comparisons++;
      if (items[c] < items[c + 1]) {
        c = c + 1;
      }
    }
    s->counts->comparisons++;
    if (held >= items[c]) {
      break;
    }
    items[p] = items[c];
    s->counts->assignments++;
    p = c;
    c = 2 * p + 1;
  }
  items[p] = held;
  s->counts->assignments++;
}

void HeapSort(Counter* s, Index n) {
  for (Index left = n / 2; left >= 0; --left) {
    SiftDown(s, left, n - 1);
  }
  for (Index m = n - 1; m >= 0; --m) {
    Exchange(s, 0, m);
    SiftDown(s, 0, m - 1);
  }
}

void Merge(Counter* s, std::int32_t* scratch, Index start, Index mid, Index end) {
  std::int32_t* items = s->items;
  const Index size = end - start + 1;
  for (Index k = 0; k < size; ++k) {
    scratch[k] = items[start + k];
    s->counts->assignments++;
  }
  const Index leftEnd = mid - start + 1;
  Index li = 0;
  Index ri = leftEnd;
  for (Index k = start; k <= end; ++k) {
    if (li == leftEnd) {
      items[k] = scratch[ri++];
    } else if (ri == size) {
      items[k] = scratch[li++];
    } else {
      s->counts->comparisons++;
      if (scratch[li] < scratch[ri]) {
        items[k] = scratch[li++];
      } else {
        items[k] = scratch[ri++];
      }
    }
    s->counts->assignments++;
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
  for (Index w = 1; w < n; w *= 2) {
    Index out = 0;
    Index left = 0;
    while (left + w < n) {
      const Index rs = left + w;
      const Index le = rs - 1;
      const Index re = rs + w - 1 < n ? rs + w - 1 : n - 1;
      Index li = left;
      Index ri = rs;
      while (li <= le && ri <= re) {
        s->counts->comparisons++;
        if (from[li] > from[ri]) {
          to[out++] = from[ri++];
        } else {
          to[out++] = from[li++];
        }
        s->counts->assignments++;
      }
      while (li <= le) {
        to[out++] = from[li++];
        s->counts->assignments++;
      }
      while (ri <= re) {
        to[out++] = from[ri++];
        s->counts->assignments++;
      }
      left = re + 1;
    }
    while (left < n) {
      to[out++] = from[left++];
      s->counts->assignments++;
    }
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

bool ReferenceSort(const char* code, std::int32_t* items, std::int32_t count,
                   ReferenceCounts* counts) {
  Counter s = {items, counts};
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
    QuickSortRange(&s, 0, n - 1, 0);
  } else if (std::strcmp(code, "quio") == 0) {
    QuickSortRange(&s, 0, n - 1, 20);
  } else if (std::strcmp(code, "hea") == 0 || std::strcmp(code, "heao") == 0) {
    HeapSort(&s, n);
  } else if (std::strcmp(code, "mer") == 0) {
    return MergeSort(&s, n);
  } else {
    return MergeSortO(&s, n);
  }
  return true;
}
