"""The labels sortbench writes, in the order reports list them. Everything else reads them here."""

# Method label -> script code; the second form of each algorithm carries the suffix O.
METHOD_CODES = {
    "Quicksort": "qui",
    "QuicksortO": "quio",
    "Heapsort": "hea",
    "HeapsortO": "heao",
    "Mergesort": "mer",
    "MergesortO": "mero",
}
METHODS = tuple(METHOD_CODES)

ARRANGEMENT_CODES = {
    "Sorted": "sor",
    "Random": "ran",
    "Almost Sorted": "als",
    "Inverted": "inv",
}
ARRANGEMENTS = tuple(ARRANGEMENT_CODES)

# The random arrangements are seeded by the clock's second, so their counts vary between
# runs; on these two the counts are a function of the size alone.
EXACT_ARRANGEMENTS = ("Sorted", "Inverted")
# Exact as well when both runs drew their arrays from the same seed.
SEEDED_ARRANGEMENTS = ("Random", "Almost Sorted")

COUNTS = ("assignments", "comparisons")
MEASURES = COUNTS + ("seconds",)

# The log prints seconds with six decimals.
TIME_RESOLUTION = 1e-6
# Times below a hundred times the resolution are too coarse to fit.
DEFAULT_TIME_FLOOR = 1e-4


def method_order(method):
    return METHODS.index(method)


def arrangement_order(arrangement):
    return ARRANGEMENTS.index(arrangement)
