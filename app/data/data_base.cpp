#include "data/data_base.h"

#include <cmath>
#include <exception>
#include <utility>

#include "tesk/async/future.h"
#include "tesk/box/box_base.h"
#include "tesk/tesk_impl.h"

namespace todo {

using tesk::List;
using tesk::Value;

QueueDataBase::QueueDataBase() : QueueDataBase(tesk::Tesk().box(kBoxName)) {}

QueueDataBase::QueueDataBase(std::shared_ptr<tesk::BoxBase> box)
    : box_(std::move(box)),
      saving_(std::make_shared<Saving>()) {}

QueueDataBase::~QueueDataBase() = default;

const SaveState& QueueDataBase::saveState() const { return saving_->state; }

void QueueDataBase::setSaveStateHandler(SaveStateHandler handler) { saving_->handler = std::move(handler); }

void QueueDataBase::createInitialData() {
  queues = {TodoQueue{kInitialQueueName, {}}};
  _put(kQueuesKey, encodeQueues(queues));
  currentQueue = 0;
  _put(kQueueKey, Value(currentQueue));
}

void QueueDataBase::load() { load(box_->get(kQueuesKey)); }

void QueueDataBase::load(const Value& storedQueues) {
  queues = decodeQueues(storedQueues);
  currentQueue = decodeCurrent(box_->get(kQueueKey), queues.size());
  updateTop();
}

void QueueDataBase::update() {
  _put(kQueuesKey, encodeQueues(queues));
  updateTop();
}

void QueueDataBase::saveAll() {
  _put(kQueuesKey, encodeQueues(queues));
  _put(kQueueKey, Value(currentQueue));
}

void QueueDataBase::updateQueue(std::int64_t index) {
  currentQueue = index;
  _put(kQueueKey, Value(index));
  updateTop();
}

void QueueDataBase::updateTop() {
  top = -1;
  const TodoQueue* queue = current();
  if (queue == nullptr) return;
  for (std::size_t i = 0; i < queue->items.size(); ++i) {
    if (!queue->items[i].done) {
      top = static_cast<std::int64_t>(i);
      return;
    }
  }
}

TodoQueue* QueueDataBase::current() {
  if (currentQueue < 0 || currentQueue >= static_cast<std::int64_t>(queues.size())) return nullptr;
  return &queues[static_cast<std::size_t>(currentQueue)];
}

void QueueDataBase::_put(const char* key, Value value) {
  // The write is not waited for: memory is the reference, and the box keeps
  // the order in which puts were issued. Its outcome is noted in the save
  // state.
  const std::uint64_t write = saving_->state.issued(key);
  tesk::Future<void> written = box_->put(key, std::move(value));
  std::weak_ptr<Saving> saving = saving_;
  written.onSettled([written, saving, name = std::string(key), write] {
    std::exception_ptr failure;
    try {
      written.get();
    } catch (...) { failure = std::current_exception(); }
    const std::shared_ptr<Saving> s = saving.lock();
    if (!s) return;
    if (failure) {
      s->state.failed(name, write, WriteFailure::of(failure));
    } else {
      s->state.succeeded(name, write);
    }
    if (s->handler) s->handler();
  });
}

Value QueueDataBase::encodeQueues(const std::vector<TodoQueue>& queues) {
  // Built in place, each text copied once: a braced list of values would be
  // copied element by element, a queue's whole item list included.
  auto pair = [](auto&& first, auto&& second) {
    std::vector<Value> elements;
    elements.reserve(2);
    elements.emplace_back(std::forward<decltype(first)>(first));
    elements.emplace_back(std::forward<decltype(second)>(second));
    return List{std::move(elements)};
  };
  List stored;
  stored.items.reserve(queues.size());
  for (const TodoQueue& queue : queues) {
    List items;
    items.items.reserve(queue.items.size());
    for (const TodoItem& item : queue.items) items.items.emplace_back(pair(item.text, item.done));
    stored.items.emplace_back(pair(queue.name, std::move(items)));
  }
  return Value(std::move(stored));
}

namespace {

// The elements of a generic list, or null for any other value.
const std::vector<Value>* elementsOf(const Value& value) {
  const List* list = value.getIf<List>();
  return list ? &list->items : nullptr;
}

std::string textOf(const std::vector<Value>& elements) {
  if (elements.empty()) return {};
  const std::string* text = elements[0].getIf<std::string>();
  return text ? *text : std::string();
}

// An item is [text, done]. A bare string is read as an item that is not
// done; a missing or malformed done flag reads as not done.
bool decodeItem(const Value& value, TodoItem& item) {
  if (const std::string* text = value.getIf<std::string>()) {
    item = TodoItem{*text, false};
    return true;
  }
  const std::vector<Value>* elements = elementsOf(value);
  if (elements == nullptr) return false;
  item.text = textOf(*elements);
  const bool* done = elements->size() > 1 ? (*elements)[1].getIf<bool>() : nullptr;
  item.done = done ? *done : false;
  return true;
}

}  // namespace

std::vector<TodoQueue> QueueDataBase::decodeQueues(const Value& value) {
  std::vector<TodoQueue> result;
  const std::vector<Value>* stored = elementsOf(value);
  if (stored == nullptr) return result;
  for (const Value& storedQueue : *stored) {
    const std::vector<Value>* elements = elementsOf(storedQueue);
    if (elements == nullptr) continue;  // not a queue at all: dropped
    TodoQueue queue{textOf(*elements), {}};
    if (elements->size() > 1) {
      if (const std::vector<Value>* items = elementsOf((*elements)[1])) {
        for (const Value& storedItem : *items) {
          TodoItem item;
          if (decodeItem(storedItem, item)) queue.items.push_back(std::move(item));
        }
      }
    }
    result.push_back(std::move(queue));
  }
  return result;
}

std::int64_t QueueDataBase::decodeCurrent(const Value& value, std::size_t queueCount) {
  if (queueCount == 0) return -1;
  const auto last = static_cast<std::int64_t>(queueCount) - 1;
  if (const std::int64_t* stored = value.getIf<std::int64_t>()) {
    if (*stored == -1) return -1;  // no queue current, as stored
    if (*stored < 0) return 0;
    return *stored > last ? last : *stored;
  }
  if (const double* stored = value.getIf<double>()) {
    // A whole number read as a double; compared before the cast so that the
    // cast stays defined.
    if (std::isfinite(*stored) && *stored == std::trunc(*stored)) {
      if (*stored == -1.0) return -1;
      if (*stored < 0.0) return 0;
      if (*stored >= static_cast<double>(last)) return last;
      return static_cast<std::int64_t>(*stored);
    }
  }
  // Absent or not a position: the first queue.
  return 0;
}

}  // namespace todo
