// Sorts one generated array with a method's counted routine and with an independent uncounted
// twin in turn, REPS times (the order alternating), and prints each pair's CPU times in ns, as
// sortbench-sort-pairs does for the routine's own uncounted form. The twins are plain
// routines written here from the same steps, without the program's templates, so that the
// pairs measure everything the program's routines cost beyond the steps themselves: the
// counting, and how the steps are written.
//
//   sortbench-independent-pairs METHOD ARRANGEMENT SIZE [REPS]
//   sortbench-independent-pairs --codes
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <utility>

#include "Arrangements.h"
#include "Array.h"
#include "SortHarness.h"

namespace {

// The same seed as sortbench-sort-pairs: the same arrays.
constexpr unsigned kBenchSeed = 1000000000;

long long ThreadNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Median-of-three pivot (the left element only when strictly between the others, then the
// right one, else the middle), Hoare's scans, exchange on i <= j.
void PlainPartition(int* a, long left, long right, long* i, long* j) {
  const long mid = left + (right - left) / 2;
  const int l = a[left];
  const int r = a[right];
  const int m = a[mid];
  int pivot = m;
  if ((r < l && l < m) || (m < l && l < r)) {
    pivot = l;
  } else if ((l < r && r < m) || (m < r && r < l)) {
    pivot = r;
  }
  *i = left;
  *j = right;
  do {
    while (a[*i] < pivot) {
      ++*i;
    }
    while (a[*j] > pivot) {
      --*j;
    }
    if (*i <= *j) {
      std::swap(a[*i], a[*j]);
      ++*i;
      --*j;
    }
  } while (*i <= *j);
}

void PlainQuickSortRange(int* a, long left, long right) {
  long i;
  long j;
  PlainPartition(a, left, right, &i, &j);
  if (left < j) {
    PlainQuickSortRange(a, left, j);
  }
  if (i < right) {
    PlainQuickSortRange(a, i, right);
  }
}

void PlainQuickSort(Array* array) {
  PlainQuickSortRange(array->items, 0, array->count - 1);
}

void PlainQuickSortO(Array* array) {
  int* a = array->items;
  const int capacity =
      static_cast<int>(2 * (std::log(static_cast<double>(array->count)) / 0.6931471805599453));
  std::size_t room = 2 * static_cast<std::size_t>(capacity + 1);
  long* stack = static_cast<long*>(std::malloc(sizeof(long) * room));
  std::size_t top = 0;
  long lo = 0;
  long hi = array->count - 1;
  for (;;) {
    if (hi - lo + 1 > 20) {
      long i;
      long j;
      PlainPartition(a, lo, hi, &i, &j);
      if (lo < j) {
        if (i < hi) {
          if (top == room) {
            room *= 2;
            stack = static_cast<long*>(std::realloc(stack, sizeof(long) * room));
          }
          stack[top++] = i;
          stack[top++] = hi;
        }
        hi = j;
        continue;
      }
      if (i < hi) {
        lo = i;
        continue;
      }
    } else {
      for (long s = lo; s < hi; ++s) {
        long m = s;
        for (long k = s + 1; k <= hi; ++k) {
          if (a[k] < a[m]) {
            m = k;
          }
        }
        std::swap(a[m], a[s]);
      }
    }
    if (top == 0) {
      break;
    }
    hi = stack[--top];
    lo = stack[--top];
  }
  std::free(stack);
}

// Sifts a[p] down within a[0..last]; the right child wins only when strictly larger.
inline void PlainSift(int* a, long p, long last) {
  const int x = a[p];
  long c = 2 * p + 1;
  while (c <= last) {
    if (c < last && a[c] < a[c + 1]) {
      ++c;
    }
    if (x >= a[c]) {
      break;
    }
    a[p] = a[c];
    p = c;
    c = 2 * p + 1;
  }
  a[p] = x;
}

[[gnu::noinline]] void PlainSiftCall(int* a, long p, long last) {
  PlainSift(a, p, last);
}

template <bool kInline>
void PlainHeapSort(Array* array) {
  int* a = array->items;
  const long n = array->count;
  for (long left = n / 2; left >= 0; --left) {
    kInline ? PlainSift(a, left, n - 1) : PlainSiftCall(a, left, n - 1);
  }
  for (long m = n - 1; m >= 0; --m) {
    std::swap(a[0], a[m]);
    kInline ? PlainSift(a, 0, m - 1) : PlainSiftCall(a, 0, m - 1);
  }
}

// Every merge takes zero-filled scratch storage for its range, copies the range into it,
// merges back (ties take the right run's element) and releases it.
void PlainMerge(int* a, long start, long mid, long end) {
  const long length = end - start + 1;
  int* scratch = static_cast<int*>(std::calloc(static_cast<std::size_t>(length), sizeof(int)));
  std::memcpy(scratch, a + start, static_cast<std::size_t>(length) * sizeof(int));
  long li = 0;
  long ri = mid - start + 1;
  const long leftEnd = ri;
  for (long k = start; k <= end; ++k) {
    if (li == leftEnd) {
      a[k] = scratch[ri++];
    } else if (ri == length) {
      a[k] = scratch[li++];
    } else if (scratch[li] < scratch[ri]) {
      a[k] = scratch[li++];
    } else {
      a[k] = scratch[ri++];
    }
  }
  std::free(scratch);
}

void PlainMergeSortRange(int* a, long lo, long hi) {
  if (lo == hi) {
    return;
  }
  const long mid = lo + (hi - lo) / 2;
  PlainMergeSortRange(a, lo, mid);
  PlainMergeSortRange(a, mid + 1, hi);
  PlainMerge(a, lo, mid, hi);
}

void PlainMergeSort(Array* array) {
  PlainMergeSortRange(array->items, 0, array->count - 1);
}

// Runs of width 1, 2, 4, ... merged between the array's storage and one buffer (ties take
// the left run's element); the array keeps whichever block holds the result.
void PlainMergeSortO(Array* array) {
  const long n = array->count;
  int* from = array->items;
  int* to = static_cast<int*>(std::malloc(static_cast<std::size_t>(n) * sizeof(int)));
  for (long w = 1; w < n; w *= 2) {
    long out = 0;
    long left = 0;
    while (left + w < n) {
      const long rs = left + w;
      const long re = rs + w - 1 < n ? rs + w - 1 : n - 1;
      long li = left;
      long ri = rs;
      while (li < rs && ri <= re) {
        to[out++] = from[li] > from[ri] ? from[ri++] : from[li++];
      }
      while (li < rs) {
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
    std::swap(from, to);
  }
  array->items = from;
  std::free(to);
}

struct Twin {
  const char* code;
  void (*sort)(Array*);
};

const Twin kTwins[] = {
    {"qui", PlainQuickSort},       {"quio", PlainQuickSortO}, {"hea", PlainHeapSort<false>},
    {"heao", PlainHeapSort<true>}, {"mer", PlainMergeSort},   {"mero", PlainMergeSortO},
};

const Twin* FindTwin(const char* code) {
  for (const Twin& twin : kTwins) {
    if (std::strcmp(twin.code, code) == 0) {
      return &twin;
    }
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--codes") == 0) {
    for (std::size_t k = 0; k < std::size(kTwins); ++k) {
      std::printf("%s%c", kTwins[k].code, k + 1 < std::size(kTwins) ? ' ' : '\n');
    }
    for (std::size_t k = 0; k < std::size(kArrangements); ++k) {
      std::printf("%s%c", kArrangements[k].code, k + 1 < std::size(kArrangements) ? ' ' : '\n');
    }
    return 0;
  }
  const Method* method = argc >= 4 ? FindMethod(argv[1]) : nullptr;
  const Twin* twin = argc >= 4 ? FindTwin(argv[1]) : nullptr;
  const Arrangement* arrangement = argc >= 4 ? FindArrangement(argv[2]) : nullptr;
  const int n = argc >= 4 ? std::atoi(argv[3]) : 0;
  if (method == nullptr || twin == nullptr || arrangement == nullptr || n < 1) {
    std::fprintf(stderr, "usage: sortbench-independent-pairs METHOD ARRANGEMENT SIZE [REPS]\n");
    return 2;
  }
  const int reps = argc >= 5 ? std::atoi(argv[4]) : 1;
  Array input;
  Allocate(&input, n);
  arrangement->generate(&input, n, kBenchSeed);
  Array work;
  Allocate(&work, n);
  Array reference;
  Allocate(&reference, n);
  for (int r = 0; r < reps; ++r) {
    long long spent[2];
    for (int k = 0; k < 2; ++k) {
      const int form = r % 2 == 0 ? k : 1 - k;  // 0 the program's counted routine, 1 the twin
      std::memcpy(work.items, input.items, static_cast<std::size_t>(n) * sizeof(std::int32_t));
      std::int64_t assignments = 0;
      std::int64_t comparisons = 0;
      const long long start = ThreadNanoseconds();
      if (form == 0) {
        method->sort(&work, &assignments, &comparisons);
      } else {
        twin->sort(&work);
      }
      spent[form] = ThreadNanoseconds() - start;
      if (form == 0) {
        std::memcpy(reference.items, work.items,
                    static_cast<std::size_t>(n) * sizeof(std::int32_t));
      } else if (r == 0 && k == 1 &&
                 std::memcmp(reference.items, work.items,
                             static_cast<std::size_t>(n) * sizeof(std::int32_t)) != 0) {
        std::fprintf(stderr, "sortbench-independent-pairs: the twin sorted differently\n");
        return 1;
      }
    }
    std::printf("%lld %lld\n", spent[0], spent[1]);
  }
  FreeArray(&input);
  FreeArray(&work);
  FreeArray(&reference);
  return 0;
}
