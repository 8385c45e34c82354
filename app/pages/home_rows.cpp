/*
 * Puts changes of the stored queues into one frame: note the next to-do's position, run the
 * change, write the store, refresh the two lists, then signal if that position differs. Item
 * changes, queue writes and switching the current queue all pass through it; loading only fills
 * the store and refreshes the counts.
 */
#include "pages/home_rows.h"

#include <utility>

namespace todo {

HomeRows::HomeRows(std::shared_ptr<tesk::BoxBase> box, QObject* parent)
    : QObject(parent),
      store_(std::move(box)),
      items_(store_),
      queues_(store_) {}

void HomeRows::load(const tesk::Value& stored) {
  if (stored.isNull()) {
    store_.createInitialData();
  } else {
    store_.load(stored);
  }
  queues_.refreshCounts();
}

void HomeRows::_followingTop(const std::function<void()>& change) {
  const std::int64_t previousTop = store_.top;
  change();
  if (store_.top != previousTop) emit topChanged();
}

void HomeRows::changeItems(const std::function<void()>& change) {
  _followingTop([this, &change] {
    change();
    store_.update();
    queues_.refreshCounts();
    items_.refreshTopMarks();
  });
}

void HomeRows::writeQueues() {
  _followingTop([this] {
    store_.update();
    queues_.refreshCounts();
  });
}

void HomeRows::makeCurrent(std::int64_t position) {
  _followingTop([this, position] {
    store_.updateQueue(position);
    emit currentChanged();
    queues_.refreshCurrentMarks();
  });
}

// The new name goes into the list first, since writeQueues() stores what is there.
void HomeRows::renameQueue(std::int64_t i, const std::string& name) {
  queues_.rename(i, name);
  writeQueues();
  if (i == current()) emit currentNameChanged();
}

}  // namespace todo
