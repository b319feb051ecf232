/*
 * Checks the bounded stack of ranges and the linked integer queue through their return codes and
 * output arguments. Each test keeps its container as a local: a Pilha goes through FPVazia before
 * use and PLibera after it, while a Queue starts as two null pointers and still holds one heap
 * node after qMakeEmpty, which the test frees itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PilhaAD.h"
#include "queue.h"

namespace {

TEST(PilhaTest, CapacityZeroStackTakesNoPushes) {
  Pilha stack;
  ASSERT_EQ(FPVazia(&stack, 0), 1);
  Range item = {1, 5};
  EXPECT_EQ(PEmpilha(&stack, &item), 0);
  EXPECT_EQ(PEhVazia(&stack), 1);
  EXPECT_EQ(PTamanho(&stack), 0);
  EXPECT_EQ(PLibera(&stack), 1);
  // The first release empties the stack's state, so a second one reports 0 instead of freeing
  // again.
  EXPECT_EQ(PLibera(&stack), 0);
}

TEST(PilhaTest, LastInFirstOutWithinCapacity) {
  Pilha stack;
  ASSERT_EQ(FPVazia(&stack, 3), 1);
  Range a = {1, 5};
  Range b = {7, 9};
  Range c = {10, 12};
  EXPECT_EQ(PEmpilha(&stack, &a), 1);
  EXPECT_EQ(PEmpilha(&stack, &b), 1);
  EXPECT_EQ(PEmpilha(&stack, &c), 1);
  EXPECT_EQ(PEmpilha(&stack, &a), 0);  // full
  EXPECT_EQ(PTamanho(&stack), 3);
  Range out = {-1, -1};
  EXPECT_EQ(PDesempilha(&stack, &out), 1);
  EXPECT_EQ(PTamanho(&stack), 2);
  EXPECT_EQ(PDesempilha(&stack, &out), 1);
  EXPECT_EQ(out.left, 7);
  EXPECT_EQ(out.right, 9);
  EXPECT_EQ(PDesempilha(&stack, &out), 1);
  EXPECT_EQ(out.left, 1);
  EXPECT_EQ(out.right, 5);
  EXPECT_EQ(PEhVazia(&stack), 1);
  // Marker values: a refused pop must return 0 and leave the caller's range as it was.
  out = {42, 43};
  EXPECT_EQ(PDesempilha(&stack, &out), 0);
  EXPECT_EQ(out.left, 42);  // untouched
  EXPECT_EQ(PLibera(&stack), 1);
}

// Removes the values in queue order; the loop ends only because qDequeue takes one element per
// call.
std::vector<int> Drain(Queue* queue) {
  std::vector<int> values;
  while (!qIsEmpty(queue)) {
    int value = 0;
    qDequeue(queue, &value);
    values.push_back(value);
  }
  return values;
}

TEST(QueueTest, FirstInFirstOut) {
  Queue queue = {nullptr, nullptr};
  EXPECT_EQ(qIsEmpty(&queue), 1);
  qMakeEmpty(&queue);
  EXPECT_EQ(qIsEmpty(&queue), 1);
  qEnqueue(&queue, 1);
  qEnqueue(&queue, 2);
  qEnqueue(&queue, 3);
  EXPECT_EQ(qIsEmpty(&queue), 0);
  EXPECT_EQ(Drain(&queue), (std::vector<int>{1, 2, 3}));
  int untouched = 99;
  qDequeue(&queue, &untouched);
  EXPECT_EQ(untouched, 99);
  // A drained queue looks like a freshly emptied one: front and back share a single node with no
  // successor.
  EXPECT_EQ(queue.front, queue.back);
  EXPECT_EQ(queue.back->next, nullptr);
  qMakeEmpty(&queue);
  std::free(queue.front);
}

TEST(QueueTest, MakeEmptyDropsValuesAndLeavesOneNode) {
  Queue queue = {nullptr, nullptr};
  qMakeEmpty(&queue);
  qEnqueue(&queue, 4);
  qEnqueue(&queue, 5);
  qDequeue(&queue, nullptr);  // dropped
  qEnqueue(&queue, 6);
  qMakeEmpty(&queue);
  EXPECT_EQ(qIsEmpty(&queue), 1);
  EXPECT_EQ(queue.front, queue.back);
  EXPECT_EQ(queue.front->next, nullptr);
  qEnqueue(&queue, 7);
  EXPECT_EQ(Drain(&queue), (std::vector<int>{7}));
  std::free(queue.front);
}

}  // namespace
