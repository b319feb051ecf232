"""Sorting routines as a student writes them, for sortbench.count and sortbench.trace.

Each sorts a in place with a[i], a[i] = x, len(a) and comparisons between elements, so the
same function sorts a list and the counting array sortbench hands it.
"""

import sortbench


def insertion(a):
    for i in range(1, len(a)):
        key = a[i]
        j = i - 1
        while j >= 0 and a[j] > key:
            a[j + 1] = a[j]
            j -= 1
        a[j + 1] = key


def binary_insertion(a):
    for i in range(1, len(a)):
        key = a[i]
        low, high = 0, i
        while low < high:
            mid = (low + high) // 2
            if key < a[mid]:
                high = mid
            else:
                low = mid + 1
        for j in range(i, low, -1):
            a[j] = a[j - 1]
        a[low] = key


def selection(a):
    n = len(a)
    for i in range(n - 1):
        m = i
        for j in range(i + 1, n):
            if a[j] < a[m]:
                m = j
        if m != i:
            a[i], a[m] = a[m], a[i]


def bubble(a):
    n = len(a)
    while n > 1:
        swapped = False
        for j in range(1, n):
            if a[j] < a[j - 1]:
                a[j - 1], a[j] = a[j], a[j - 1]
                swapped = True
        if not swapped:
            return
        n -= 1


# Ciura's gaps, then each next one about 2.25 times the last.
CIURA = (1, 4, 10, 23, 57, 132, 301, 701, 1750)


def _gaps(n):
    gaps = list(CIURA)
    while gaps[-1] < n:
        gaps.append(int(gaps[-1] * 2.25))
    return [g for g in reversed(gaps) if g < n] or [1]


def shell(a):
    n = len(a)
    for gap in _gaps(n):
        for i in range(gap, n):
            key = a[i]
            j = i
            while j >= gap and a[j - gap] > key:
                a[j] = a[j - gap]
                j -= gap
            a[j] = key


def three_way_quicksort(a):
    """Dijkstra's three-way partition around the middle element, smaller part first so
    that the stack stays logarithmic."""
    ranges = [(0, len(a) - 1)]
    while ranges:
        low, high = ranges.pop()
        if low >= high:
            continue
        pivot = a[(low + high) // 2]
        lt, i, gt = low, low, high
        while i <= gt:
            if a[i] < pivot:
                a[lt], a[i] = a[i], a[lt]
                lt += 1
                i += 1
            elif a[i] > pivot:
                a[gt], a[i] = a[i], a[gt]
                gt -= 1
            else:
                i += 1
        parts = sorted([(low, lt - 1), (gt + 1, high)], key=lambda r: r[1] - r[0])
        ranges.extend(reversed(parts))


def merge(a):
    """Bottom-up mergesort with one scratch buffer, as the program's mero merges."""
    n = len(a)
    buffer = sortbench.scratch(n)
    width = 1
    while width < n:
        for start in range(0, n - width, 2 * width):
            mid, end = start + width, min(start + 2 * width, n)
            i, j, k = start, mid, start
            while i < mid and j < end:
                if a[j] < a[i]:
                    buffer[k] = a[j]
                    j += 1
                else:
                    buffer[k] = a[i]
                    i += 1
                k += 1
            while i < mid:
                buffer[k] = a[i]
                i, k = i + 1, k + 1
            while j < end:
                buffer[k] = a[j]
                j, k = j + 1, k + 1
            for k in range(start, end):
                a[k] = buffer[k]
        width *= 2


ROUTINES = {
    "insertion": insertion,
    "binary insertion": binary_insertion,
    "selection": selection,
    "bubble": bubble,
    "shell": shell,
    "three-way quicksort": three_way_quicksort,
}
