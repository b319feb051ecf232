"""What the trace page prints beside the bars: each routine's code, short and in the names the
routines are described with, one counting rule on at most one line; and each rule in words.

A line is (indent, text, rule): rule is the name a trace gives the counted steps that line
makes, or None for a line that counts nothing. Every rule a routine's trace can hold lies on
exactly one of its lines, so that the page can light the line of any step."""

_PARTITION = [
    (0, "Partition(left, right):", None),
    (1, "i = left; j = right; mid = (left + right) / 2", None),
    (1, "is items[left] strictly between items[mid] and items[right]? if not, is items[right]?",
     "pivot-choice"),
    (1, "pivot = that element, else items[mid]", "pivot"),
    (1, "repeat:", None),
    (2, "while items[i] < pivot: i = i + 1", "left-scan"),
    (2, "while items[j] > pivot: j = j - 1", "right-scan"),
    (2, "if i <= j: Exchange(i, j); i = i + 1; j = j - 1", None),
    (1, "until i > j", None),
]

_EXCHANGE = [
    (0, "Exchange(a, b):", None),
    (1, "temp = items[a]; items[a] = items[b]; items[b] = temp", "exchange"),
]

_REMAKE_HEAP = [
    (1, "p = left; c = 2p + 1; x = items[p]", "sift-hold"),
    (1, "while c <= right:", None),
    (2, "if c < right and items[c] < items[c + 1]: c = c + 1", "sift-child"),
    (2, "if x >= items[c]: leave the loop", "sift-test"),
    (2, "items[p] = items[c]; p = c; c = 2p + 1", "sift-move"),
    (1, "items[p] = x", "sift-store"),
]

CODE = {
    "qui": [
        (0, "QuickSort(items, n): Sort(0, n - 1)", None),
        (0, "Sort(left, right):", None),
        (1, "Partition(left, right), giving i and j", None),
        (1, "if left < j: Sort(left, j)", None),
        (1, "if i < right: Sort(i, right)", None),
    ] + _PARTITION + _EXCHANGE,
    "quio": [
        (0, "QuickSortO(items, n):", None),
        (1, "stack = FPVazia(2 log2 n); lo = 0; hi = n - 1", None),
        (1, "loop:", None),
        (2, "if hi - lo + 1 > 20:", None),
        (3, "Partition(lo, hi), giving i and j", None),
        (3, "if lo < j: if i < hi: PEmpilha(i, hi); then hi = j; next pass", None),
        (3, "else if i < hi: lo = i; next pass", None),
        (2, "else:", None),
        (3, "for s = lo while s < hi:", None),
        (4, "m = s; for k = s + 1 to hi: if items[k] < items[m]: m = k", "select-min"),
        (4, "Exchange(m, s)", None),
        (2, "if PEhVazia(stack): leave the loop", None),
        (2, "(lo, hi) = PDesempilha(stack)", None),
    ] + _PARTITION + _EXCHANGE,
    "hea": [
        (0, "HeapSort(items, n):", None),
        (1, "MakeHeap()", None),
        (1, "for m = n - 1 down to 0:", None),
        (2, "temp = items[0]; items[0] = items[m]; items[m] = temp", "exchange"),
        (2, "RemakeHeap(0, m - 1)", None),
        (0, "MakeHeap():", None),
        (1, "for left = n / 2 down to 0: RemakeHeap(left, n - 1)", None),
        (0, "RemakeHeap(left, right):", None),
    ] + _REMAKE_HEAP,
    "heao": [
        (0, "HeapSortO(items, n):", None),
        (1, "for left = n / 2 down to 0: sift down from left over 0..n - 1", None),
        (1, "for m = n - 1 down to 0:", None),
        (2, "temp = items[0]; items[0] = items[m]; items[m] = temp", "exchange"),
        (2, "sift down from 0 over 0..m - 1", None),
        (0, "sift down from left over 0..right, written out in both loops:", None),
    ] + _REMAKE_HEAP,
    "mer": [
        (0, "MergeSort(items, n): scratch = Allocate(n); MSDivide(0, n - 1)", None),
        (0, "MSDivide(lo, hi):", None),
        (1, "if lo = hi: return", None),
        (1, "mid = (lo + hi) / 2; MSDivide(lo, mid); MSDivide(mid + 1, hi)", None),
        (1, "Merge(lo, mid, mid + 1, hi)", None),
        (0, "Merge(start, mid, rightStart, end):", None),
        (1, "scratch = Allocate(end - start + 1)", None),
        (1, "Copy(items[start..end] to scratch)", "copy"),
        (1, "li = 0; ri = mid - start + 1", None),
        (1, "for k = start to end:", None),
        (2, "if one run is used up: items[k] = the other's next; advance it", "merge-rest"),
        (2, "else if scratch[li] < scratch[ri]: take li, else take ri", "merge-compare"),
        (3, "items[k] = the one taken; advance li or ri", "merge-take"),
    ],
    "mero": [
        (0, "MergeSortO(items, n):", None),
        (1, "buffer = storage for n elements; w = 1", None),
        (1, "while w < n:", None),
        (2, "out = 0; left = 0", None),
        (2, "while left + w < n:", None),
        (3, "rs = left + w; le = rs - 1; re = min(rs + w - 1, n - 1)", None),
        (3, "li = left; ri = rs", None),
        (3, "while li <= le and ri <= re:", None),
        (4, "if items[li] > items[ri]: take ri, else take li", "merge-compare"),
        (4, "buffer[out] = the one taken; advance it and out", "merge-take"),
        (3, "copy the rest of li..le, then of ri..re, to buffer[out..]", "merge-rest"),
        (3, "left = re + 1", None),
        (2, "copy items[left..n - 1] to buffer[out..]", "carry"),
        (2, "exchange the roles of items and buffer; w = 2w", None),
    ],
}

# The rules in words: what the step is and what it costs.
RULES = {
    "pivot-choice": "Choosing the pivot costs a flat 4 comparisons when the first element is "
                    "strictly between the middle and the last, otherwise 8, whatever the machine "
                    "evaluated; all of them are shown, with their real outcomes.",
    "pivot": "Holding the pivot value costs 1 assignment.",
    "left-scan": "The left scan costs 1 comparison for every element it passes; the comparison "
                 "that stops it is not counted.",
    "right-scan": "The right scan costs 1 comparison for every element it passes; the comparison "
                  "that stops it is not counted.",
    "exchange": "An exchange costs 3 assignments (hold, copy, store), also when an element is "
                "exchanged with itself.",
    "select-min": "The selection sort costs 1 comparison for every element it looks at against "
                  "the minimum so far: k(k - 1)/2 for a range of k elements.",
    "sift-hold": "A sift-down holds the value it moves down: 1 assignment.",
    "sift-child": "Choosing between two children costs 1 comparison; the right child wins only "
                  "when it is strictly larger.",
    "sift-test": "Every pass of the sift-down's loop costs 1 comparison of the held value "
                 "against the larger child, the pass that stops it included.",
    "sift-move": "Every level the sift-down moves costs 1 assignment: the child moves up.",
    "sift-store": "The held value is stored where the sift-down stopped: 1 assignment.",
    "copy": "A merge of m elements first copies them to the scratch array: m assignments.",
    "merge-compare": "1 comparison for every element placed while both runs still hold "
                     "elements.",
    "merge-take": "Placing the element the comparison chose costs 1 assignment.",
    "merge-rest": "Once one run is used up, the other's elements are placed without "
                  "comparisons: 1 assignment each.",
    "carry": "A final run without a partner is copied to the buffer: 1 assignment per element, "
             "so that every pass writes all n elements.",
}


def rules_of(method):
    """The rules method's code names, in the order of its lines."""
    return [rule for _, _, rule in CODE[method] if rule is not None]


def page_data():
    """The code and the rules as the page's script reads them."""
    return {"code": {m: [[indent, text, rule] for indent, text, rule in lines]
                     for m, lines in CODE.items()},
            "rules": RULES}
