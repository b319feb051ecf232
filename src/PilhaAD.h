// Bounded stack of index ranges, the pending work of the iterative quicksort.
#ifndef SORTBENCH_PILHAAD_H
#define SORTBENCH_PILHAAD_H

#include <cstdint>

struct Range {
  std::int32_t left;
  std::int32_t right;
};

struct Pilha {
  Range* items;  // nullptr when the stack holds no storage
  std::int32_t top;
  std::int32_t capacity;
};

// The names are Portuguese: a Pilha is a stack; FPVazia makes it empty with room for capacity
// ranges, PEmpilha pushes, PDesempilha pops, PEhVazia asks "is it empty", PTamanho gives its
// size and PLibera releases its storage.
// Every operation returns 1 for done and 0 for refused (PTamanho: the number of items).
int FPVazia(Pilha* stack, int capacity);
int PLibera(Pilha* stack);
int PEhVazia(Pilha* stack);
int PEmpilha(Pilha* stack, Range* item);
int PDesempilha(Pilha* stack, Range* out);
int PTamanho(Pilha* stack);

#endif
