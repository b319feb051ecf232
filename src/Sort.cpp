#include "Sort.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PilhaAD.h"

// Counts are kept in locals and added to the caller's counters once per step, so that the
// counting does not slow down the loops it measures.

namespace {

// Storage for a scratch array, run buffer or stack is part of the sort; without it the run
// cannot go on. exit() flushes the log, so every line written before stays in the file.
[[noreturn]] void OutOfMemory() {
  std::printf("Not enough memory to sort\n");
  std::exit(1);
}

void EndIfRefused(bool sorted) {
  if (!sorted) {
    OutOfMemory();
  }
}

}  // namespace

void Partition(int left, int right, int* i, int* j, Array* array, std::int64_t* assignments,
               std::int64_t* comparisons) {
  std::int32_t* items = array->items;
  std::int64_t counted = 4;
  // Written this way so that the sum cannot overflow; equal to (left + right) / 2 here.
  const int mid = left + (right - left) / 2;
  const std::int32_t l = items[left];
  const std::int32_t r = items[right];
  const std::int32_t m = items[mid];
  std::int32_t pivot;
  if ((r < l && l < m) || (m < l && l < r)) {
    pivot = l;
  } else {
    counted += 4;
    if ((l < r && r < m) || (m < r && r < l)) {
      pivot = r;
    } else {
      pivot = m;
    }
  }
  std::int64_t assigned = 1;
  int a = left;
  int b = right;
  do {
    // A scan counts the elements it passes, not the comparison that stops it.
    const int scanStart = a;
    while (items[a] < pivot) {
      ++a;
    }
    counted += a - scanStart;
    const int scanEnd = b;
    while (items[b] > pivot) {
      --b;
    }
    counted += scanEnd - b;
    if (a <= b) {
      const std::int32_t held = items[a];
      items[a] = items[b];
      items[b] = held;
      assigned += 3;
      ++a;
      --b;
    }
  } while (a <= b);
  *i = a;
  *j = b;
  *assignments += assigned;
  *comparisons += counted;
}

void Sort(int left, int right, Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  // The right part is taken by the loop instead of a second call: the same steps in the same
  // order, with a call depth that grows with the left parts only.
  for (;;) {
    int i;
    int j;
    Partition(left, right, &i, &j, array, assignments, comparisons);
    if (left < j) {
      Sort(left, j, array, assignments, comparisons);
    }
    if (i >= right) {
      return;
    }
    left = i;
  }
}

void QuickSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  if (array->count < 1) {
    return;
  }
  Sort(0, array->count - 1, array, assignments, comparisons);
}

int QuickSortOCapacity(int count) {
  return static_cast<int>(2 * (std::log(static_cast<double>(count)) / 0.6931471805599453));
}

namespace {

// Moves the stack's items to one of twice the capacity; stack operations are not counted,
// so the sort goes on exactly as if the stack had been large enough. False when refused.
bool GrowStack(Pilha* stack) {
  const std::int64_t wanted =
      stack->capacity > 0 ? 2 * static_cast<std::int64_t>(stack->capacity) : 1;
  Pilha larger;
  if (wanted > 2147483647 || FPVazia(&larger, static_cast<int>(wanted)) == 0) {
    return false;
  }
  std::memcpy(larger.items, stack->items, static_cast<std::size_t>(stack->top) * sizeof(Range));
  larger.top = stack->top;
  PLibera(stack);
  *stack = larger;
  return true;
}

void SelectionSort(std::int32_t* items, int lo, int hi, std::int64_t* assignments,
                   std::int64_t* comparisons) {
  if (lo >= hi) {
    return;
  }
  for (int s = lo; s < hi; ++s) {
    int m = s;
    for (int k = s + 1; k <= hi; ++k) {
      if (items[k] < items[m]) {
        m = k;
      }
    }
    const std::int32_t held = items[m];
    items[m] = items[s];
    items[s] = held;
  }
  const std::int64_t k = static_cast<std::int64_t>(hi) - lo + 1;
  *comparisons += k * (k - 1) / 2;
  *assignments += 3 * (k - 1);
}

bool TryQuickSortOWithCapacity(Array* array, int capacity, std::int64_t* assignments,
                               std::int64_t* comparisons) {
  if (array->count < 1) {
    return true;
  }
  Pilha stack;
  if (FPVazia(&stack, capacity) == 0) {
    return false;
  }
  std::int32_t* items = array->items;
  int lo = 0;
  int hi = array->count - 1;
  for (;;) {
    if (hi - lo + 1 > 20) {
      int i;
      int j;
      Partition(lo, hi, &i, &j, array, assignments, comparisons);
      if (lo < j) {
        if (i < hi) {
          Range pending = {i, hi};
          if (PEmpilha(&stack, &pending) == 0) {
            if (!GrowStack(&stack)) {
              PLibera(&stack);
              return false;
            }
            PEmpilha(&stack, &pending);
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
      SelectionSort(items, lo, hi, assignments, comparisons);
    }
    if (PEhVazia(&stack)) {
      break;
    }
    Range next;
    PDesempilha(&stack, &next);
    lo = next.left;
    hi = next.right;
  }
  PLibera(&stack);
  return true;
}

}  // namespace

void QuickSortOWithCapacity(Array* array, int capacity, std::int64_t* assignments,
                            std::int64_t* comparisons) {
  EndIfRefused(TryQuickSortOWithCapacity(array, capacity, assignments, comparisons));
}

bool TryQuickSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  if (array->count < 1) {
    return true;
  }
  return TryQuickSortOWithCapacity(array, QuickSortOCapacity(array->count), assignments,
                                   comparisons);
}

void QuickSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  EndIfRefused(TryQuickSortO(array, assignments, comparisons));
}

bool TryQuickSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  QuickSort(array, assignments, comparisons);
  return true;
}

void RemakeHeap(int left, int right, Array* array, std::int64_t* assignments,
                std::int64_t* comparisons) {
  std::int32_t* items = array->items;
  const std::int64_t last = right;
  std::int64_t p = left;
  std::int64_t c = HeapLeftChild(p);
  const std::int32_t x = items[p];
  std::int64_t assigned = 2;  // holding x and storing it back
  std::int64_t counted = 0;
  while (c <= last) {
    if (c < last) {
      ++counted;
      if (items[c] < items[c + 1]) {
        ++c;
      }
    }
    ++counted;
    if (x >= items[c]) {
      break;
    }
    items[p] = items[c];
    ++assigned;
    p = c;
    c = HeapLeftChild(p);
  }
  items[p] = x;
  *assignments += assigned;
  *comparisons += counted;
}

void MakeHeap(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  for (int left = array->count / 2; left >= 0; --left) {
    RemakeHeap(left, array->count - 1, array, assignments, comparisons);
  }
}

void HeapSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  if (array->count < 1) {
    return;
  }
  MakeHeap(array, assignments, comparisons);
  std::int32_t* items = array->items;
  for (int m = array->count - 1; m >= 0; --m) {
    const std::int32_t held = items[0];
    items[0] = items[m];
    items[m] = held;
    *assignments += 3;
    RemakeHeap(0, m - 1, array, assignments, comparisons);
  }
}

void HeapSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  const std::int64_t count = array->count;
  if (count < 1) {
    return;
  }
  std::int32_t* items = array->items;
  std::int64_t assigned = 0;
  std::int64_t counted = 0;
  // Building the heap: the sift-down of every position from count / 2 down to 0.
  for (std::int64_t left = count / 2; left >= 0; --left) {
    const std::int64_t last = count - 1;
    std::int64_t p = left;
    std::int64_t c = HeapLeftChild(p);
    const std::int32_t x = items[p];
    assigned += 2;
    while (c <= last) {
      if (c < last) {
        ++counted;
        if (items[c] < items[c + 1]) {
          ++c;
        }
      }
      ++counted;
      if (x >= items[c]) {
        break;
      }
      items[p] = items[c];
      ++assigned;
      p = c;
      c = HeapLeftChild(p);
    }
    items[p] = x;
  }
  // Sorting: move the maximum behind the heap, then sift the new root down.
  for (std::int64_t m = count - 1; m >= 0; --m) {
    const std::int32_t held = items[0];
    items[0] = items[m];
    items[m] = held;
    assigned += 3;
    const std::int64_t last = m - 1;
    std::int64_t p = 0;
    std::int64_t c = 1;
    const std::int32_t x = items[0];
    assigned += 2;
    while (c <= last) {
      if (c < last) {
        ++counted;
        if (items[c] < items[c + 1]) {
          ++c;
        }
      }
      ++counted;
      if (x >= items[c]) {
        break;
      }
      items[p] = items[c];
      ++assigned;
      p = c;
      c = HeapLeftChild(p);
    }
    items[p] = x;
  }
  *assignments += assigned;
  *comparisons += counted;
}

bool TryHeapSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  HeapSort(array, assignments, comparisons);
  return true;
}

bool TryHeapSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  HeapSortO(array, assignments, comparisons);
  return true;
}

namespace {

bool TryMerge(Array* array, Array* scratch, int start, int mid, int rightStart, int end,
              std::int64_t* assignments, std::int64_t* comparisons) {
  FreeArray(scratch);
  Allocate(scratch, end - start + 1);
  if (scratch->items == nullptr) {
    return false;
  }
  Copy(array, scratch, start, end, assignments, comparisons);
  std::int32_t* items = array->items;
  const std::int32_t* runs = scratch->items;
  const std::int64_t leftEnd = static_cast<std::int64_t>(mid) - start + 1;
  const std::int64_t rightEnd =
      static_cast<std::int64_t>(mid) + (end - static_cast<std::int64_t>(rightStart)) - start + 2;
  std::int64_t li = 0;
  std::int64_t ri = leftEnd;
  std::int64_t k = start;
  while (li < leftEnd && ri < rightEnd) {
    // Ties take the right run's element first.
    if (runs[li] < runs[ri]) {
      items[k++] = runs[li++];
    } else {
      items[k++] = runs[ri++];
    }
  }
  // One comparison for every element placed while both runs still held elements.
  *comparisons += k - start;
  while (li < leftEnd) {
    items[k++] = runs[li++];
  }
  while (ri < rightEnd) {
    items[k++] = runs[ri++];
  }
  *assignments += k - start;
  FreeArray(scratch);
  return true;
}

bool TryMSDivide(Array* array, Array* scratch, int lo, int hi, std::int64_t* assignments,
                 std::int64_t* comparisons) {
  if (lo == hi) {
    return true;
  }
  const int mid = lo + (hi - lo) / 2;
  return TryMSDivide(array, scratch, lo, mid, assignments, comparisons) &&
         TryMSDivide(array, scratch, mid + 1, hi, assignments, comparisons) &&
         TryMerge(array, scratch, lo, mid, mid + 1, hi, assignments, comparisons);
}

}  // namespace

void Merge(Array* array, Array* scratch, int start, int mid, int rightStart, int end,
           std::int64_t* assignments, std::int64_t* comparisons) {
  EndIfRefused(TryMerge(array, scratch, start, mid, rightStart, end, assignments, comparisons));
}

void MSDivide(Array* array, Array* scratch, int lo, int hi, std::int64_t* assignments,
              std::int64_t* comparisons) {
  EndIfRefused(TryMSDivide(array, scratch, lo, hi, assignments, comparisons));
}

bool TryMergeSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  if (array->count < 1) {
    return true;
  }
  Array* scratch = static_cast<Array*>(std::malloc(sizeof(Array)));
  if (scratch == nullptr) {
    return false;
  }
  Allocate(scratch, array->count);
  const bool sorted = scratch->items != nullptr &&
                      TryMSDivide(array, scratch, 0, array->count - 1, assignments, comparisons);
  FreeArray(scratch);
  std::free(scratch);
  return sorted;
}

void MergeSort(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  EndIfRefused(TryMergeSort(array, assignments, comparisons));
}

bool TryMergeSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  const std::int64_t n = array->count;
  if (n < 1) {
    return true;
  }
  std::int32_t* buffer =
      static_cast<std::int32_t*>(std::malloc(static_cast<std::size_t>(n) * sizeof(std::int32_t)));
  if (buffer == nullptr) {
    return false;
  }
  std::int32_t* from = array->items;
  std::int32_t* to = buffer;
  std::int64_t counted = 0;
  std::int64_t passes = 0;
  for (std::int64_t w = 1; w < n; w *= 2) {
    std::int64_t out = 0;
    std::int64_t left = 0;
    while (left + w < n) {
      const std::int64_t rs = left + w;
      const std::int64_t le = rs - 1;
      const std::int64_t re = rs + w - 1 < n ? rs + w - 1 : n - 1;
      std::int64_t li = left;
      std::int64_t ri = rs;
      while (li <= le && ri <= re) {
        // Ties take the left run's element first.
        if (from[li] > from[ri]) {
          to[out++] = from[ri++];
        } else {
          to[out++] = from[li++];
        }
      }
      counted += (li - left) + (ri - rs);
      while (li <= le) {
        to[out++] = from[li++];
      }
      while (ri <= re) {
        to[out++] = from[ri++];
      }
      left = re + 1;
    }
    while (left < n) {
      to[out++] = from[left++];
    }
    std::int32_t* swapped = from;
    from = to;
    to = swapped;
    ++passes;
  }
  array->items = from;
  std::free(to);
  *assignments += passes * n;
  *comparisons += counted;
  return true;
}

void MergeSortO(Array* array, std::int64_t* assignments, std::int64_t* comparisons) {
  EndIfRefused(TryMergeSortO(array, assignments, comparisons));
}

const Method* FindMethod(const char* code) {
  for (const Method& method : kMethods) {
    if (std::strcmp(method.code, code) == 0) {
      return &method;
    }
  }
  return nullptr;
}
