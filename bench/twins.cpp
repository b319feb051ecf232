/*
 * Sorts an Array of 32-bit integers into ascending order by quicksort, heapsort and mergesort,
 * each in two forms. The public entry points return at once on a count below 1, so their helpers
 * can assume a non-empty range. Both quicksorts split with PartitionTwin; one recurses, the other
 * keeps pending ranges on a Pilha and finishes short ranges by selection. The top-down mergesort
 * takes fresh scratch storage for each merge, while the bottom-up one alternates between two
 * blocks and may leave the array owning the second. A failed allocation detected here ends the
 * process.
 */
#include "twins.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PilhaAD.h"
#include "Sort.h"

// Every line below mirrors src/Sort.cpp; only the counters and the statements that feed them
// are gone. A change to a routine there needs the same change here, or the timings compare
// two different algorithms.

namespace {

[[noreturn]] void OutOfMemory() {
  std::printf("Not enough memory to sort\n");
  std::exit(1);
}

}  // namespace

// On return j < i, items[left..j] are at most the pivot and items[i..right] at least the pivot.
// For 3 1 2 the pivot is 2; exchanging the ends gives 2 1 3, and the scans stop with i = 2 and j =
// 1.
void PartitionTwin(int left, int right, int* i, int* j, Array* array) {
  std::int32_t* items = array->items;
  const int mid = left + (right - left) / 2;
  const std::int32_t l = items[left];
  const std::int32_t r = items[right];
  const std::int32_t m = items[mid];
  std::int32_t pivot;
  // The tests are strict, so ties fall through to the middle element: 5, 9, 5 gives pivot 9.
  if ((r < l && l < m) || (m < l && l < r)) {
    pivot = l;
  } else {
    if ((l < r && r < m) || (m < r && r < l)) {
      pivot = r;
    } else {
      pivot = m;
    }
  }
  int a = left;
  int b = right;
  do {
    // Neither scan needs a bounds check: the pivot value, and later the exchanged elements, stop
    // it inside the range.
    while (items[a] < pivot) {
      ++a;
    }
    while (items[b] > pivot) {
      --b;
    }
    // Equality must enter too: with a == b and neither index moving, the outer loop would never
    // end.
    if (a <= b) {
      const std::int32_t held = items[a];
      items[a] = items[b];
      items[b] = held;
      ++a;
      --b;
    }
  } while (a <= b);
  *i = a;
  *j = b;
}

// Only the left part uses recursion; the right part reuses this frame by moving left up to i.
void SortTwin(int left, int right, Array* array) {
  for (;;) {
    int i;
    int j;
    PartitionTwin(left, right, &i, &j, array);
    if (left < j) {
      SortTwin(left, j, array);
    }
    if (i >= right) {
      return;
    }
    left = i;
  }
}

void QuickSortTwin(Array* array) {
  if (array->count < 1) {
    return;
  }
  SortTwin(0, array->count - 1, array);
}

namespace {

void GrowStack(Pilha* stack) {
  // Computed in 64 bits because doubling a large int capacity could overflow before the limit is
  // tested.
  const std::int64_t wanted =
      stack->capacity > 0 ? 2 * static_cast<std::int64_t>(stack->capacity) : 1;
  Pilha larger;
  if (wanted > 2147483647 || FPVazia(&larger, static_cast<int>(wanted)) == 0) {
    OutOfMemory();
  }
  std::memcpy(larger.items, stack->items, static_cast<std::size_t>(stack->top) * sizeof(Range));
  larger.top = stack->top;
  // This must precede the assignment, which overwrites the pointer to the old block.
  PLibera(stack);
  *stack = larger;
}

void SelectionSort(std::int32_t* items, int lo, int hi) {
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
}

}  // namespace

void QuickSortOWithCapacityTwin(Array* array, int capacity) {
  if (array->count < 1) {
    return;
  }
  Pilha stack;
  if (FPVazia(&stack, capacity) == 0) {
    OutOfMemory();
  }
  std::int32_t* items = array->items;
  int lo = 0;
  int hi = array->count - 1;
  for (;;) {
    // A range of 21 elements is still partitioned; 20 or fewer go to SelectionSort.
    if (hi - lo + 1 > 20) {
      int i;
      int j;
      PartitionTwin(lo, hi, &i, &j, array);
      if (lo < j) {
        if (i < hi) {
          Range pending = {i, hi};
          // A zero result is taken as a full stack: grow it, then push the same range again, or
          // that part would stay unsorted.
          if (PEmpilha(&stack, &pending) == 0) {
            GrowStack(&stack);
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
      SelectionSort(items, lo, hi);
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
}

void QuickSortOTwin(Array* array) {
  // QuickSortOCapacity is evaluated before the callee's own guard, so the count is checked here as
  // well.
  if (array->count < 1) {
    return;
  }
  QuickSortOWithCapacityTwin(array, QuickSortOCapacity(array->count));
}

// Both subtrees below left must already be heaps. The value x is held while larger children move
// up, then stored once: 1 9 8 becomes 9 1 8.
void RemakeHeapTwin(int left, int right, Array* array) {
  std::int32_t* items = array->items;
  const std::int64_t last = right;
  std::int64_t p = left;
  std::int64_t c = HeapLeftChild(p);
  const std::int32_t x = items[p];
  while (c <= last) {
    // The last child may have no sibling; during sorting, c + 1 would then be an element already
    // in its final place.
    if (c < last) {
      if (items[c] < items[c + 1]) {
        ++c;
      }
    }
    if (x >= items[c]) {
      break;
    }
    items[p] = items[c];
    p = c;
    c = HeapLeftChild(p);
  }
  items[p] = x;
}

void MakeHeapTwin(Array* array) {
  // The element at count / 2 has no children, so the first call changes nothing.
  for (int left = array->count / 2; left >= 0; --left) {
    RemakeHeapTwin(left, array->count - 1, array);
  }
}

void HeapSortTwin(Array* array) {
  if (array->count < 1) {
    return;
  }
  MakeHeapTwin(array);
  std::int32_t* items = array->items;
  for (int m = array->count - 1; m >= 0; --m) {
    const std::int32_t held = items[0];
    items[0] = items[m];
    items[m] = held;
    // With m = 0 the heap is empty (right is -1), and the sift just writes items[0] back.
    RemakeHeapTwin(0, m - 1, array);
  }
}

void HeapSortOTwin(Array* array) {
  const std::int64_t count = array->count;
  if (count < 1) {
    return;
  }
  std::int32_t* items = array->items;
  for (std::int64_t left = count / 2; left >= 0; --left) {
    const std::int64_t last = count - 1;
    std::int64_t p = left;
    std::int64_t c = HeapLeftChild(p);
    const std::int32_t x = items[p];
    while (c <= last) {
      if (c < last) {
        if (items[c] < items[c + 1]) {
          ++c;
        }
      }
      if (x >= items[c]) {
        break;
      }
      items[p] = items[c];
      p = c;
      c = HeapLeftChild(p);
    }
    items[p] = x;
  }
  for (std::int64_t m = count - 1; m >= 0; --m) {
    const std::int32_t held = items[0];
    items[0] = items[m];
    items[m] = held;
    const std::int64_t last = m - 1;
    std::int64_t p = 0;
    std::int64_t c = 1;
    const std::int32_t x = items[0];
    while (c <= last) {
      if (c < last) {
        if (items[c] < items[c + 1]) {
          ++c;
        }
      }
      if (x >= items[c]) {
        break;
      }
      items[p] = items[c];
      p = c;
      c = HeapLeftChild(p);
    }
    items[p] = x;
  }
}

namespace {

// Copy from src/Array.cpp without the count; the bound on the source it checks always holds
// for the ranges a merge copies.
void PlainCopy(Array* source, Array* destination, int first, int last) {
  if (source->count < destination->count || destination->items == nullptr) {
    return;
  }
  const std::int32_t* from = source->items;
  std::int32_t* to = destination->items;
  for (std::int64_t k = first; k <= last; ++k) {
    // The range is rebased, so element first lands at index 0 of the destination.
    to[k - first] = from[k];
  }
}

}  // namespace

void MergeTwin(Array* array, Array* scratch, int start, int mid, int rightStart, int end) {
  // The first merge releases the full-size block from MergeSortTwin; later ones pass a scratch
  // already released below, which FreeArray must accept.
  FreeArray(scratch);
  Allocate(scratch, end - start + 1);
  if (scratch->items == nullptr) {
    OutOfMemory();
  }
  PlainCopy(array, scratch, start, end);
  std::int32_t* items = array->items;
  const std::int32_t* runs = scratch->items;
  const std::int64_t leftEnd = static_cast<std::int64_t>(mid) - start + 1;
  // Both ends are exclusive indexes into scratch: start 4, mid 6, rightStart 7, end 9 give leftEnd
  // 3 and rightEnd 6.
  const std::int64_t rightEnd =
      static_cast<std::int64_t>(mid) + (end - static_cast<std::int64_t>(rightStart)) - start + 2;
  std::int64_t li = 0;
  std::int64_t ri = leftEnd;
  std::int64_t k = start;
  while (li < leftEnd && ri < rightEnd) {
    if (runs[li] < runs[ri]) {
      items[k++] = runs[li++];
    } else {
      items[k++] = runs[ri++];
    }
  }
  while (li < leftEnd) {
    items[k++] = runs[li++];
  }
  while (ri < rightEnd) {
    items[k++] = runs[ri++];
  }
  FreeArray(scratch);
}

void MSDivideTwin(Array* array, Array* scratch, int lo, int hi) {
  // Only equality stops the recursion, so callers must pass lo <= hi.
  if (lo == hi) {
    return;
  }
  const int mid = lo + (hi - lo) / 2;
  MSDivideTwin(array, scratch, lo, mid);
  MSDivideTwin(array, scratch, mid + 1, hi);
  MergeTwin(array, scratch, lo, mid, mid + 1, hi);
}

void MergeSortTwin(Array* array) {
  if (array->count < 1) {
    return;
  }
  Array* scratch = static_cast<Array*>(std::malloc(sizeof(Array)));
  if (scratch == nullptr) {
    OutOfMemory();
  }
  Allocate(scratch, array->count);
  if (scratch->items == nullptr) {
    OutOfMemory();
  }
  MSDivideTwin(array, scratch, 0, array->count - 1);
  FreeArray(scratch);
  std::free(scratch);
}

void MergeSortOTwin(Array* array) {
  const std::int64_t n = array->count;
  if (n < 1) {
    return;
  }
  std::int32_t* buffer =
      static_cast<std::int32_t*>(std::malloc(static_cast<std::size_t>(n) * sizeof(std::int32_t)));
  if (buffer == nullptr) {
    OutOfMemory();
  }
  std::int32_t* from = array->items;
  std::int32_t* to = buffer;
  // Each pass merges sorted runs of width w from one block into the other. For n = 5 the widths
  // are 1, 2 and 4, and the last pass merges four elements with one.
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
        if (from[li] > from[ri]) {
          to[out++] = from[ri++];
        } else {
          to[out++] = from[li++];
        }
      }
      while (li <= le) {
        to[out++] = from[li++];
      }
      while (ri <= re) {
        to[out++] = from[ri++];
      }
      left = re + 1;
    }
    // A run without a partner must still be copied, since the next pass reads only the other
    // block.
    while (left < n) {
      to[out++] = from[left++];
    }
    std::int32_t* swapped = from;
    from = to;
    to = swapped;
  }
  // After an odd number of passes the result is in buffer, so the array takes it over and its
  // former block is freed; pointers saved from array->items then dangle.
  array->items = from;
  std::free(to);
}
