#pragma once

// The queues of a busy user, the same in every run: `queueCount` queues
// named "Queue 1", "Queue 2", ..., each with `itemCount` items of ordinary
// to-do texts (about 20 to 50 characters), every third one done.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "data/data_base.h"

namespace todo::bench {

inline constexpr std::size_t kDefaultQueueCount = 10;
inline constexpr std::size_t kDefaultItemCount = 200;

// The text of item `item` of queue `queue`; `variant` gives another text of
// about the same length for the same item (an edit).
inline std::string sampleItemText(std::size_t queue, std::size_t item, std::size_t variant = 0) {
  static constexpr std::array<const char*, 8> kTasks = {
      "Call the plumber about the kitchen sink",
      "Buy milk, bread and eggs",
      "Reply to the landlord's letter",
      "Book the dentist appointment",
      "Renew the library books",
      "Pay the electricity bill before Friday",
      "Write the birthday card for Anna",
      "Take the bicycle in for repair",
  };
  const std::size_t pick = (queue * 31 + item * 7 + variant * 3) % kTasks.size();
  return std::string(kTasks[pick]) + " (" + std::to_string(item + 1) + ")";
}

inline std::vector<TodoQueue> sampleQueues(std::size_t queueCount = kDefaultQueueCount,
                                           std::size_t itemCount = kDefaultItemCount) {
  std::vector<TodoQueue> queues;
  queues.reserve(queueCount);
  for (std::size_t q = 0; q < queueCount; ++q) {
    TodoQueue queue{"Queue " + std::to_string(q + 1), {}};
    queue.items.reserve(itemCount);
    for (std::size_t i = 0; i < itemCount; ++i) {
      queue.items.push_back(TodoItem{sampleItemText(q, i), i % 3 == 0});
    }
    queues.push_back(std::move(queue));
  }
  return queues;
}

}  // namespace todo::bench
