// The usage texts' lists of methods, built at compile time from the method table, so that the
// texts name exactly the methods the program takes.
#ifndef SORTBENCH_METHOD_TEXT_H
#define SORTBENCH_METHOD_TEXT_H

#include <cstddef>

#include "SortHarness.h"

// Text of at most capacity characters, terminated. Building past the capacity is out of bounds,
// which a constant expression refuses: the build fails instead of the text being cut.
template <std::size_t capacity>
struct ConstText {
  char chars[capacity + 1];
  std::size_t length;
};

template <std::size_t capacity>
constexpr void Append(ConstText<capacity>* text, const char* part) {
  for (; *part != '\0'; ++part) {
    text->chars[text->length++] = *part;
  }
  text->chars[text->length] = '\0';
}

// "qui, quio, hea, ...": every code, in the table's order.
template <std::size_t capacity>
constexpr void AppendMethodCodes(ConstText<capacity>* text) {
  for (int k = 0; k < kMethodCount; ++k) {
    Append(text, k == 0 ? "" : ", ");
    Append(text, kMethodFacts[k].code);
  }
}

// "qui, quio (quicksort), hea, ...": every code, each family's name after its last code.
template <std::size_t capacity>
constexpr void AppendMethodFamilies(ConstText<capacity>* text) {
  for (int k = 0; k < kMethodCount; ++k) {
    Append(text, k == 0 ? "" : ", ");
    Append(text, kMethodFacts[k].code);
    if (k + 1 == kMethodCount || !SameText(kMethodFacts[k + 1].family, kMethodFacts[k].family)) {
      Append(text, " (");
      Append(text, kMethodFacts[k].family);
      Append(text, ")");
    }
  }
}

#endif
