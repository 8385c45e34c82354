#pragma once

// The queue store: every queue with its items, the current queue and its
// next to-do, kept in memory and written to the box "phoneBox" under the
// keys "QUEUES" and "QUEUE".
//
// Stored layout (a file format shared by every build):
//   "QUEUES": generic list of queues; a queue is the generic list
//             [name (string), items (generic list)]; an item is the generic
//             list [text (string), done (bool)]. Lists are never written as
//             typed lists, not even when empty.
//   "QUEUE":  integer, the position of the current queue or -1.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/save_state.h"
#include "tesk/binary/value.h"

namespace tesk {
class BoxBase;
}

namespace todo {

inline constexpr const char* kBoxName = "phoneBox";
inline constexpr const char* kQueuesKey = "QUEUES";
inline constexpr const char* kQueueKey = "QUEUE";
inline constexpr const char* kInitialQueueName = "General";

struct TodoItem {
  std::string text;
  bool done = false;
  friend bool operator==(const TodoItem&, const TodoItem&) = default;
};

struct TodoQueue {
  std::string name;
  std::vector<TodoItem> items;
  friend bool operator==(const TodoQueue&, const TodoQueue&) = default;
};

class QueueDataBase {
 public:
  // Called whenever a write settles, successful or not: saveState() may
  // have changed.
  using SaveStateHandler = std::function<void()>;

  // Uses the open box "phoneBox" of the registry.
  QueueDataBase();
  explicit QueueDataBase(std::shared_ptr<tesk::BoxBase> box);
  ~QueueDataBase();
  QueueDataBase(const QueueDataBase&) = delete;
  QueueDataBase& operator=(const QueueDataBase&) = delete;

  // All queues in display order; operations change it in place and then
  // call update() or updateQueue().
  std::vector<TodoQueue> queues;
  // Position of the current queue, -1 for none.
  std::int64_t currentQueue = 0;
  // Position of the current queue's first item that is not done, -1 for none.
  std::int64_t top = -1;

  // One queue "General" without items, current; writes "QUEUES" then "QUEUE".
  void createInitialData();
  // Reads both keys. Data that does not follow the stored layout is read as
  // far as it goes (see data_base.cpp) and nothing is written back.
  void load();
  // The same with "QUEUES" already read: the box hands out a copy of the
  // whole list on every read.
  void load(const tesk::Value& storedQueues);
  // Writes "QUEUES", then recomputes top.
  void update();
  // Writes the whole state again, "QUEUES" then "QUEUE": what a write that
  // failed did not store.
  void saveAll();
  // Makes `index` (a valid position or -1) current, writes "QUEUE" and
  // recomputes top.
  void updateQueue(std::int64_t index);
  void updateTop();

  // The current queue, or null when none is current.
  TodoQueue* current();

  // Whether the box file holds what memory holds, and writes under way.
  const SaveState& saveState() const;
  void setSaveStateHandler(SaveStateHandler handler);

  // The stored forms of the two keys.
  static tesk::Value encodeQueues(const std::vector<TodoQueue>& queues);
  // Reads a stored "QUEUES" value as far as it follows the layout.
  static std::vector<TodoQueue> decodeQueues(const tesk::Value& value);
  // Reads a stored "QUEUE" value and brings it into range for `queueCount`
  // queues.
  static std::int64_t decodeCurrent(const tesk::Value& value, std::size_t queueCount);

 private:
  void _put(const char* key, tesk::Value value);

  struct Saving {
    SaveState state;
    SaveStateHandler handler;
  };

  std::shared_ptr<tesk::BoxBase> box_;
  // Shared with pending write callbacks so that a write settling after the
  // store is gone does not reach it.
  std::shared_ptr<Saving> saving_;
};

}  // namespace todo
