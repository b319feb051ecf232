#include "Array.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifndef __wasi__
#include <sys/mman.h>
#endif

void Allocate(Array* array, int n) {
  array->count = n;
  array->items = nullptr;
  if (n > 0) {
    array->items =
        static_cast<std::int32_t*>(std::calloc(static_cast<std::size_t>(n), sizeof(std::int32_t)));
  }
}

// Asks for the block's pages as transparent huge pages (2 MiB) from the first touch on. The
// random exchanges of a large array miss the TLB at nearly every element, and a miss walks the
// page tables of the guest and, on a virtual machine, of the host: with 2 MiB pages the TLB
// reaches 512 times as far and the walk is shorter. Only whole pages inside the block are
// advised, so no neighbour's memory is touched by the advice; a kernel without transparent
// huge pages, or one set to "never", ignores it.
static void AdviseHugePages(void* block, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  if (bytes < kHugePageBlock) {
    return;
  }
  constexpr std::uintptr_t kPage = 4096;
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kPage - 1);
  madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

void ReuseOrAllocate(Array* array, int n) {
#ifdef __GLIBC__
  // The block's real size, which is also right after a bottom-up mergesort handed back its
  // run buffer in place of the block the array had.
  if (n > 0 && array->items != nullptr) {
    const std::size_t needed = static_cast<std::size_t>(n) * sizeof(std::int32_t);
    const std::size_t held = malloc_usable_size(array->items);
    if (held >= needed && held - needed <= kReuseSlack) {
      array->count = n;
      return;
    }
  }
#endif
  std::free(array->items);
  Allocate(array, n);
  if (array->items != nullptr) {
    AdviseHugePages(array->items, static_cast<std::size_t>(n) * sizeof(std::int32_t));
  }
}

void FixAllocatorThresholds() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 8 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
#endif
}

void FreeArray(Array* array) {
  std::free(array->items);
  array->items = nullptr;
  array->count = 0;
}

void Print(Array* array) {
  std::printf("\nArray:\n");
  for (std::int32_t i = 0; i < array->count; ++i) {
    std::printf("%d - ", array->items[i]);
  }
  std::printf("\n");
}

int IsSorted(Array* array) {
  const std::int32_t* items = array->items;
  for (std::int64_t i = 0; i + 1 < array->count; ++i) {
    if (items[i] > items[i + 1]) {
      return static_cast<int>(i);
    }
  }
  return -1;
}
