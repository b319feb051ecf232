"""How numbers read in every output: counts, times, ratios, percentages."""


def plural(k, word):
    return "%d %s%s" % (k, word, "" if k == 1 else "s")


def fmt_count(x):
    if isinstance(x, int) or float(x).is_integer():
        return str(int(x))
    return "%.1f" % x


def fmt_sig(x):
    # Three significant digits, keeping trailing zeros so "2.00" reads as an exact fit
    # rather than a rounded one.
    return ("%#.3g" % x).rstrip(".")


def fmt_pct(x):
    return "%.1f%%" % (100.0 * x)


def fmt_seconds(x):
    return "%.6f" % x


def fmt_opt(x, fmt):
    return "-" if x is None else fmt % x


def fmt_exp(x):
    return "%.2f" % x


def fmt_ratio(x):
    if x is None:
        return "-"
    return "%.3f" % x


def fmt_interval(low, high):
    if low is None:
        return "-"
    return "%.3f-%.3f" % (low, high)


def fmt_time(x):
    """A time in the unit that suits it: s, ms or \u00b5s, three significant digits."""
    if x is None:
        return "-"
    if x == 0:
        return "0"
    for unit, scale in (("s", 1.0), ("ms", 1e-3)):
        if abs(x) >= scale:
            return "%s %s" % (fmt_sig(x / scale), unit)
    return "%s \u00b5s" % fmt_sig(x / 1e-6)
