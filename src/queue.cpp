/*
 * Keeps a linked list whose last node waits for a value: qEnqueue fills it and hangs a fresh empty
 * node behind, so front and back meet when no value is left. qMakeEmpty comes first, because it
 * supplies the node that the first qEnqueue fills.
 */
#include "queue.h"

#include <cstdio>
#include <cstdlib>

static QueueNode* TakeNode() {
  QueueNode* node = static_cast<QueueNode*>(std::malloc(sizeof(QueueNode)));
  if (node == nullptr) {
    std::printf("Error\n");
    std::exit(1);
  }
  node->value = 0;
  node->next = nullptr;
  return node;
}

void qMakeEmpty(Queue* queue) {
  while (!qIsEmpty(queue)) {
    qDequeue(queue, nullptr);
  }
  // Draining leaves one node, shared by front and back, so a single free releases it.
  if (queue->front != nullptr && queue->back != nullptr) {
    std::free(queue->back);
  }
  QueueNode* node = TakeNode();
  queue->front = node;
  queue->back = node;
}

int qIsEmpty(Queue* queue) {
  return (queue->front == nullptr || queue->back == nullptr || queue->front == queue->back) ? 1 : 0;
}

void qEnqueue(Queue* queue, int value) {
  QueueNode* fresh = TakeNode();
  queue->back->next = fresh;
  queue->back->value = value;
  queue->back = fresh;
  fresh->next = nullptr;
}

void qDequeue(Queue* queue, int* out) {
  if (qIsEmpty(queue)) {
    return;
  }
  QueueNode* old = queue->front;
  if (out != nullptr) {
    *out = old->value;
  }
  queue->front = old->next;
  std::free(old);
}
