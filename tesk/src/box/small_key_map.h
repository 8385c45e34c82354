#pragma once

// A map from keys to values for the bookkeeping of one batch of writes. A
// batch mostly holds one key or a few: the entries then sit inline, in the
// order they were added, and a lookup compares them in turn, with no
// allocation and no hashing. Past kIndexedSize entries a hash index from key
// to position takes over the lookups, so a large batch stays linear.
//
// Iteration visits every entry once, in the order of addition until an
// entry is erased (an erase moves the last entry into the gap). A key must
// not be changed through an iterator.

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>

#include "tesk/binary/key.h"
#include "util/inline_vector.h"

namespace tesk {

template <typename V>
class SmallKeyMap {
 public:
  // Entries searched in turn before the index takes over.
  static constexpr std::size_t kIndexedSize = 8;

  using value_type = std::pair<Key, V>;
  using iterator = value_type*;
  using const_iterator = const value_type*;

  std::size_t size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }
  iterator begin() noexcept { return entries_.begin(); }
  iterator end() noexcept { return entries_.end(); }
  const_iterator begin() const noexcept { return entries_.begin(); }
  const_iterator end() const noexcept { return entries_.end(); }

  iterator find(const Key& key) noexcept { return entries_.begin() + _position(key); }
  const_iterator find(const Key& key) const noexcept { return entries_.begin() + _position(key); }
  bool contains(const Key& key) const noexcept { return _position(key) != entries_.size(); }

  // Adds the key with `value` unless it is there; the key's entry and
  // whether it was added.
  std::pair<iterator, bool> try_emplace(const Key& key, V value) {
    const std::size_t position = _position(key);
    if (position != entries_.size()) return {entries_.begin() + position, false};
    _append(key, std::move(value));
    return {&entries_.back(), true};
  }
  std::pair<iterator, bool> emplace(const Key& key, V value) { return try_emplace(key, std::move(value)); }
  // Sets the key's value, adding the key when it is not there.
  void insert_or_assign(const Key& key, V value) {
    const std::size_t position = _position(key);
    if (position != entries_.size()) {
      entries_[position].second = std::move(value);
    } else {
      _append(key, std::move(value));
    }
  }

  // Removes the entry; the last entry takes its place.
  void erase(iterator entry) {
    const auto position = static_cast<std::size_t>(entry - entries_.begin());
    const std::size_t last = entries_.size() - 1;
    if (index_) {
      index_->erase(entry->first);
      if (position != last) index_->find(entries_[last].first)->second = position;
    }
    if (position != last) *entry = std::move(entries_[last]);
    entries_.pop_back();
    if (entries_.size() <= kIndexedSize) index_.reset();
  }

 private:
  // The key's position, or size() when it is absent.
  std::size_t _position(const Key& key) const noexcept {
    if (entries_.size() <= kIndexedSize) {
      std::size_t i = 0;
      while (i < entries_.size() && !(entries_[i].first == key)) ++i;
      return i;
    }
    auto found = index_->find(key);
    return found != index_->end() ? found->second : entries_.size();
  }

  void _append(const Key& key, V value) {
    entries_.emplace_back(key, std::move(value));
    const std::size_t count = entries_.size();
    if (count <= kIndexedSize) return;
    try {
      if (count == kIndexedSize + 1) {
        index_ = std::make_unique<Index>();
        index_->reserve(2 * count);
        for (std::size_t i = 0; i < count; ++i) index_->emplace(entries_[i].first, i);
      } else {
        index_->emplace(key, count - 1);
      }
    } catch (...) {
      // Back to the entries before; below the bound they need no index.
      if (count == kIndexedSize + 1) index_.reset();
      entries_.pop_back();
      throw;
    }
  }

  using Index = std::unordered_map<Key, std::size_t, KeyHash>;

  InlineVector<value_type, 1> entries_;
  // From key to position while there are more than kIndexedSize entries;
  // otherwise none, at the cost of one pointer.
  std::unique_ptr<Index> index_;
};

}  // namespace tesk
