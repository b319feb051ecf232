/*
 * Keeps copies of ranges in one malloc block of fixed size, where top is both the number held and
 * the slot the next push writes; FPVazia must run before the other calls, and PLibera ends the
 * block's life.
 */
#include "PilhaAD.h"

#include <cstdlib>

int FPVazia(Pilha* stack, int capacity) {
  if (capacity < 0) {
    capacity = 0;
  }
  stack->capacity = capacity;
  stack->top = 0;
  // At least one byte, so that a capacity of 0 is a stack with storage that takes no pushes.
  const std::size_t bytes = capacity > 0 ? static_cast<std::size_t>(capacity) * sizeof(Range) : 1;
  stack->items = static_cast<Range*>(std::malloc(bytes));
  // With capacity back at 0 and items null, later pushes are refused instead of writing.
  if (stack->items == nullptr) {
    stack->capacity = 0;
    return 0;
  }
  return 1;
}

int PLibera(Pilha* stack) {
  if (stack->items == nullptr) {
    return 0;
  }
  std::free(stack->items);
  stack->items = nullptr;
  stack->capacity = 0;
  stack->top = 0;
  return 1;
}

int PEhVazia(Pilha* stack) {
  return stack->top == 0 ? 1 : 0;
}

int PEmpilha(Pilha* stack, Range* item) {
  if (stack->items == nullptr || stack->top >= stack->capacity) {
    return 0;
  }
  stack->items[stack->top] = *item;
  ++stack->top;
  return 1;
}

int PDesempilha(Pilha* stack, Range* out) {
  if (stack->top <= 0) {
    return 0;
  }
  --stack->top;
  *out = stack->items[stack->top];
  return 1;
}

int PTamanho(Pilha* stack) {
  return stack->top;
}
