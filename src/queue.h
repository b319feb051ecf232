// First-in, first-out queue of integers on singly linked nodes. The back node is always
// an empty node standing behind the last value.
#ifndef SORTBENCH_QUEUE_H
#define SORTBENCH_QUEUE_H

#include <cstdint>

struct QueueNode {
  std::int32_t value;
  QueueNode* next;
};

struct Queue {
  QueueNode* front;
  QueueNode* back;
};

// q for queue: qMakeEmpty empties a queue and gives it its standing back node (a new queue
// starts zero-filled), qIsEmpty is 1 or 0, qEnqueue adds at the back, qDequeue takes the front.
// Ends the program with "Error" and status 1 when no node can be obtained.
void qMakeEmpty(Queue* queue);
int qIsEmpty(Queue* queue);
void qEnqueue(Queue* queue, int value);
// out may be nullptr: the value is then dropped. An empty queue is left as it is.
void qDequeue(Queue* queue, int* out);

#endif
