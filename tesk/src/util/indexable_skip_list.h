#pragma once

// An ordered map kept as a skip list whose links also carry widths: how
// many entries each link spans. Every box holds its whole content in one of
// these, from key to frame.
//
// Layout: one block of memory per node, holding the key, the value, the
// link of level 0 and then those of the levels above inline, exactly as many
// as the node has levels; the blocks come from a pool owned by the list. A
// link of level 0 always spans one entry, so it is only a pointer; a link
// above it also carries its width, in front of its pointer, so that the
// pointer of level L lies L links after that of level 0 and a search finds
// it without asking which level it is on. A node does not record its number
// of levels: what needs it (removal, the checks) finds it from the links
// that reach the node. The list head is a node of all maxHeight levels whose key
// and value take no part.
//
// The level cap of 12 makes the top level a plain linked list of about
// length / 4096 nodes, which would turn every search on a large box into a
// linear walk. The list therefore also keeps its top-level nodes in a sorted
// array, each beside a copy of its key, and finds the starting point on the
// top level by binary search. That reaches exactly the node a walk along the
// top level would reach, so the structure and its widths are the same; only
// the cost of getting there changes.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/node_pool.h"

namespace tesk {

// `Known`, when given, is a comparator the list may meet, with its body in
// view: a type with a static `function` (the comparator as given to the
// constructor) and a static `compare` that does the same. A list built with
// that comparator then calls `compare` directly, where it can be inlined
// into the search loops; any other comparator is called through its
// pointer.
template <typename K, typename V, typename Known = void>
class IndexableSkipList {
 public:
  // Number of levels of the head; levels are numbered 0 to maxHeight - 1.
  static constexpr int maxHeight = 12;

  // Negative, zero or positive when the first key sorts before, equal to or
  // after the second; only the sign counts.
  using Comparator = int (*)(const K&, const K&);

  class Node;

  // A link of level 1 or above.
  struct Link {
    // Position of the node this link belongs to minus the position of its
    // predecessor on the same level (head has position 0, entries 1..n).
    std::int64_t width = 0;
    Node* next = nullptr;
  };

  class Node {
   public:
    const K& key() const noexcept { return key_; }
    const V& value() const noexcept { return value_; }
    V& value() noexcept { return value_; }
    const Node* next(int level) const noexcept {
      return *std::launder(reinterpret_cast<Node* const*>(reinterpret_cast<const std::byte*>(&next0_) +
                                                          static_cast<std::size_t>(level) * sizeof(Link)));
    }
    // The width of the node's link on `level`: always 1 on level 0.
    std::int64_t width(int level) const noexcept { return level == 0 ? 1 : upper()[level - 1].width; }

   private:
    friend class IndexableSkipList;

    template <typename KeyArg, typename ValueArg>
    Node(KeyArg&& key, ValueArg&& value)
        : key_(std::forward<KeyArg>(key)),
          value_(std::forward<ValueArg>(value)) {}

    Node*& nextOf(int level) noexcept {
      return *std::launder(reinterpret_cast<Node**>(reinterpret_cast<std::byte*>(&next0_) +
                                                    static_cast<std::size_t>(level) * sizeof(Link)));
    }
    // The width of a link above level 0.
    std::int64_t& widthOf(int level) noexcept { return upper()[level - 1].width; }
    // The links of levels 1 and up.
    Link* upper() noexcept;
    const Link* upper() const noexcept;

    K key_;
    V value_;
    Node* next0_ = nullptr;
  };

  // Iterates the entries in ascending key order, yielding each node's value
  // (Item V) or the node itself with key() and value() (Item Node). Holds
  // only the list's head, so an iterable taken earlier and walked later
  // shows the content at the time of the walk. The list must not change
  // during a walk.
  template <typename Item>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Item;
    using difference_type = std::ptrdiff_t;
    using pointer = const Item*;
    using reference = const Item&;

    Iterator() = default;
    explicit Iterator(const Node* node) : node_(node) {}

    reference operator*() const {
      if constexpr (std::is_same_v<Item, Node>) {
        return *node_;
      } else {
        return node_->value();
      }
    }
    pointer operator->() const { return &**this; }
    Iterator& operator++() {
      node_ = node_->next(0);
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const Iterator&, const Iterator&) = default;

   private:
    const Node* node_ = nullptr;
  };

  template <typename Item>
  class Iterable {
   public:
    explicit Iterable(const Node* head) : head_(head) {}
    Iterator<Item> begin() const { return Iterator<Item>(head_->next(0)); }
    Iterator<Item> end() const { return Iterator<Item>(); }

   private:
    const Node* head_;
  };

  using ValueIterator = Iterator<V>;
  using ValueIterable = Iterable<V>;
  using NodeIterable = Iterable<Node>;

  // A list with a generator seeded from the system's entropy source.
  explicit IndexableSkipList(Comparator comparator)
      : IndexableSkipList(comparator,
                          (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}()) {}

  // A list whose level draws follow a fixed seed; for tests that need to
  // reproduce a structure.
  IndexableSkipList(Comparator comparator, std::uint64_t seed)
      : comparator_(comparator),
        randomState_(seed),
        head_(_newHead()) {}

  ~IndexableSkipList() {
    clear();
    head_->~Node();
  }

  IndexableSkipList(const IndexableSkipList&) = delete;
  IndexableSkipList& operator=(const IndexableSkipList&) = delete;
  // Iterables point into the list, so it stays where it was made.
  IndexableSkipList(IndexableSkipList&&) = delete;
  IndexableSkipList& operator=(IndexableSkipList&&) = delete;

  // Stores `value` under `key`. Returns the value previously stored under a
  // key that compares equal (which is then replaced in place), or nothing
  // when a new entry was added.
  std::optional<V> insert(const K& key, V value) {
    return _withComparison([&](auto compare) { return _insert(key, std::move(value), compare); });
  }
  std::optional<V> insert(K&& key, V value) {
    return _withComparison([&](auto compare) { return _insert(std::move(key), std::move(value), compare); });
  }

  // Removes the entry whose key compares equal and returns its value, or
  // nothing (and changes nothing) when there is none. ("delete" is a
  // keyword.)
  std::optional<V> remove(const K& key);

  // The value stored under a key that compares equal, or null. The pointer
  // is valid until the entry is removed.
  //
  // A lookup of the key found last, or of the key right after it, is
  // answered from that node without a search: reading keys in ascending
  // order, the common way to read a whole box, then costs a comparison or
  // two per key instead of a descent through every level.
  const V* get(const K& key) const {
    const Node* node = _withComparison([&](auto compare) { return _find(key, compare); });
    return node != nullptr ? &node->value_ : nullptr;
  }

  // For the tests, which check the structure: the node whose key compares
  // equal, or null.
  const Node* TEST_getNode(const K& key) const {
    return _withComparison([&](auto compare) { return _getNode(key, compare); });
  }
  // For the tests: the number of levels of the node whose key compares
  // equal, or 0.
  int TEST_levelsOf(const K& key) const;

  ValueIterable values() const { return ValueIterable(head_); }
  NodeIterable nodes() const { return NodeIterable(head_); }

  std::int64_t length() const noexcept { return length_; }
  int height() const noexcept { return height_; }

  // Removes every entry. The height stays as it is.
  void clear() noexcept;

  // Adds `count` new entries behind the last one: `entry(i)` for i from 0
  // to count - 1 gives the i-th as a pair of key and value, and the keys
  // must be strictly ascending and greater than every key in the list
  // (std::invalid_argument otherwise; the entries before the offending one
  // stay added). Each node draws its level by the same rule as insert, and
  // the list ends up as that sequence of inserts would leave it, but without
  // a search per entry: a new node goes behind the last node of each of its
  // levels.
  template <typename EntryAt>
  void appendAscending(std::size_t count, EntryAt&& entry);

  // Adds `count` new entries behind the last one, as appendAscending does,
  // for keys that the caller has already put in strictly ascending order
  // after every key in the list (a sort vouches for it; it is not checked
  // again): `keyAt(i)` gives the i-th key, its value starts empty (V{}),
  // and `placed(i, value)` is told where that value lies, for the caller to
  // fill in before anyone reads the list.
  template <typename KeyAt, typename Placed>
  void appendSorted(std::size_t count, KeyAt&& keyAt, Placed&& placed);

  Comparator comparator() const noexcept { return comparator_; }

  // For the tests: checks every structural invariant: order on each level,
  // which nodes each level links, widths, height, length, the top-level
  // index, and that the finger is one of the list's nodes. Returns a
  // description of the first violation, or an empty string. Walks the
  // whole list.
  std::string TEST_checkInvariants() const;

 private:
  // A node that reaches the top level, with a copy of its key: the binary
  // search over these reads one small array instead of a node per step.
  struct TopEntry {
    K key;
    Node* node;
  };

  static constexpr std::size_t kLinksOffset =
      (sizeof(Node) + alignof(Link) - 1) / alignof(Link) * alignof(Link);
  static_assert(alignof(Node) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  static_assert(alignof(Link) <= alignof(Node));
  // The pointer of level L lies L links after that of level 0.
  static_assert(std::is_standard_layout_v<Node> && offsetof(Node, next0_) + sizeof(Node*) == kLinksOffset &&
                offsetof(Link, next) + sizeof(Node*) == sizeof(Link));

  template <typename KeyArg, typename Compare>
  std::optional<V> _insert(KeyArg&& key, V value, Compare compare);
  template <typename Compare>
  const Node* _getNode(const K& key, Compare compare) const;
  // _getNode, starting from the finger where the key is at or right after
  // it, and moving the finger to what it found.
  template <typename Compare>
  const Node* _find(const K& key, Compare compare) const;
  // Every change to the list calls this before it changes anything, so the
  // finger never points to a node that was removed or to a list that was
  // rebuilt.
  void _forgetFinger() const noexcept { finger_ = nullptr; }
  // Fills `update` with the last node before `key` on every level in use
  // and returns the node after it on level 0 (not less than `key`), or
  // null.
  Node* _predecessors(const K& key, Node** update) const;
  // The levels of `node`, given the predecessors of its key.
  int _levelsAt(const Node* node, Node* const* update) const noexcept {
    int levels = 0;
    while (levels < height_ && update[levels]->next(levels) == node) ++levels;
    return levels;
  }

  static constexpr std::size_t _nodeSize(int levels) noexcept {
    const std::size_t size = kLinksOffset + static_cast<std::size_t>(levels - 1) * sizeof(Link);
    return (size + alignof(Node) - 1) / alignof(Node) * alignof(Node);
  }
  template <typename KeyArg>
  Node* _newNode(KeyArg&& key, V&& value, int levels);
  // The last node on every level (or the head) and its position, for
  // appending behind them.
  void _lasts(Node** last, std::int64_t* lastPosition) const;
  // Links `node`, of levels 0 to `top`, behind the last nodes as the new
  // last entry.
  void _linkLast(Node* node, int top, Node** last, std::int64_t* lastPosition) noexcept;
  void _freeNode(Node* node, int levels) noexcept {
    node->~Node();
    pool_.release(node, _nodeSize(levels), levels - 1);
  }
  // The head: a node of every level, in the list's own memory.
  Node* _newHead() {
    Node* head = ::new (headMemory_) Node(K{}, V{});
    std::byte* linkMemory = headMemory_ + kLinksOffset;
    for (int level = 1; level < maxHeight; ++level) ::new (linkMemory + (level - 1) * sizeof(Link)) Link{};
    return head;
  }

  // The top-level index's entry for a new node of every level, with room
  // made for it in the index, so that adding it cannot fail. Frees the node
  // on failure.
  TopEntry _prepareTopEntry(Node* node) {
    try {
      if (top_.size() == top_.capacity()) top_.reserve(top_.empty() ? 16 : 2 * top_.size());
      return TopEntry{node->key_, node};
    } catch (...) {
      _freeNode(node, maxHeight);
      throw;
    }
  }

  // Asks for the cache line of a node's key, which a search may compare
  // next. A null node is allowed.
  static void _prefetchNode([[maybe_unused]] const Node* node) noexcept {
#if defined(__GNUC__)
    __builtin_prefetch(node);
#endif
  }

  // The starting point of a search on the top level: the last top-level
  // node whose key is less than `key`, or the head.
  template <typename Compare>
  Node* _topStart(const K& key, Compare compare) const;
  template <typename Compare>
  std::size_t _topLowerBound(const K& key, Compare compare) const;

  // The next random level: level k < maxHeight - 1 with probability
  // 1 / 2^(k + 1), the top level with 1 / 2^(maxHeight - 1). This is one
  // draw of uniform bits per new node, read as a sequence of coin flips
  // stopped at the first 1 or after the last level.
  int _randomTop() noexcept {
    // splitmix64
    std::uint64_t z = (randomState_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return std::countr_zero(z | (std::uint64_t{1} << (maxHeight - 1)));
  }

  int _compare(const K& a, const K& b) const {
    if constexpr (!std::is_void_v<Known>) {
      if (comparator_ == Known::function) return Known::compare(a, b);
    }
    return comparator_(a, b);
  }

  // Calls `body` with the comparison to use: the known comparator's inline
  // body when the list was built with it, otherwise the pointer. Deciding
  // once per operation keeps the test out of the search loops.
  struct KnownComparison {
    int operator()(const K& a, const K& b) const { return Known::compare(a, b); }
  };
  template <typename Body>
  decltype(auto) _withComparison(Body&& body) const {
    if constexpr (!std::is_void_v<Known>) {
      if (comparator_ == Known::function) return body(KnownComparison{});
    }
    return body(comparator_);
  }

  Comparator comparator_;
  std::uint64_t randomState_;
  int height_ = 1;
  std::int64_t length_ = 0;
  alignas(Node) std::byte headMemory_[kLinksOffset + (maxHeight - 1) * sizeof(Link)];
  Node* head_;
  // The nodes that reach the top level, in key order.
  std::vector<TopEntry> top_;
  detail::NodePool pool_;
  // The node the last successful lookup found, or null. A lookup changes no
  // entry, so it stays const and moves this; the list, like the engine, is
  // used from one thread.
  mutable const Node* finger_ = nullptr;
};

template <typename K, typename V, typename Known>
auto IndexableSkipList<K, V, Known>::Node::upper() noexcept -> Link* {
  return std::launder(reinterpret_cast<Link*>(reinterpret_cast<std::byte*>(this) + kLinksOffset));
}

template <typename K, typename V, typename Known>
auto IndexableSkipList<K, V, Known>::Node::upper() const noexcept -> const Link* {
  return std::launder(reinterpret_cast<const Link*>(reinterpret_cast<const std::byte*>(this) + kLinksOffset));
}

template <typename K, typename V, typename Known>
template <typename KeyArg>
auto IndexableSkipList<K, V, Known>::_newNode(KeyArg&& key, V&& value, int levels) -> Node* {
  static_assert(maxHeight == detail::NodePool::kSizeClasses);
  void* memory = pool_.allocate(_nodeSize(levels), levels - 1);
  Node* node;
  try {
    node = ::new (memory) Node(std::forward<KeyArg>(key), std::move(value));
  } catch (...) {
    pool_.release(memory, _nodeSize(levels), levels - 1);
    throw;
  }
  std::byte* linkMemory = static_cast<std::byte*>(memory) + kLinksOffset;
  for (int level = 1; level < levels; ++level) ::new (linkMemory + (level - 1) * sizeof(Link)) Link{};
  return node;
}

template <typename K, typename V, typename Known>
template <typename Compare>
std::size_t IndexableSkipList<K, V, Known>::_topLowerBound(const K& key, Compare compare) const {
  // Number of top-level nodes whose key is less than `key`.
  std::size_t low = 0;
  std::size_t count = top_.size();
  while (count > 0) {
    const std::size_t half = count / 2;
    if (compare(key, top_[low + half].key) > 0) {
      low += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return low;
}

template <typename K, typename V, typename Known>
template <typename Compare>
auto IndexableSkipList<K, V, Known>::_topStart(const K& key, Compare compare) const -> Node* {
  const std::size_t below = _topLowerBound(key, compare);
  return below == 0 ? head_ : top_[below - 1].node;
}

template <typename K, typename V, typename Known>
template <typename Compare>
auto IndexableSkipList<K, V, Known>::_getNode(const K& key, Compare compare) const -> const Node* {
  const Node* current = head_;
  int level = height_ - 1;
  if (level == maxHeight - 1) {
    current = _topStart(key, compare);
    --level;
  }
  // A node found not less than `key` on one level is often the next node on
  // the level below too; it is not compared twice.
  const Node* bound = nullptr;
  for (; level >= 0; --level) {
    for (;;) {
      const Node* next = current->next(level);
      if (next == nullptr || next == bound) {
        bound = next;
        break;
      }
      // Where the search goes after this comparison is either `next` or
      // the current node's successor one level down. Fetching the latter
      // while the comparison waits for `next` overlaps the two cache misses
      // of a large list instead of taking them one after the other.
      if (level > 0) _prefetchNode(current->next(level - 1));
      if (compare(key, next->key_) <= 0) {
        bound = next;
        break;
      }
      current = next;
    }
  }
  if (bound != nullptr && compare(key, bound->key_) == 0) return bound;
  return nullptr;
}

template <typename K, typename V, typename Known>
template <typename Compare>
auto IndexableSkipList<K, V, Known>::_find(const K& key, Compare compare) const -> const Node* {
  if (const Node* finger = finger_) {
    const int order = compare(key, finger->key_);
    if (order == 0) return finger;
    if (order > 0) {
      const Node* next = finger->next0_;
      // After the last entry.
      if (next == nullptr) return nullptr;
      const int nextOrder = compare(key, next->key_);
      if (nextOrder == 0) {
        // The entries after it are likely asked for next. What the value
        // of the one two ahead points to is fetched while the caller reads
        // this one (one ahead leaves too little time to hide the miss).
        if (const Node* after = next->next0_) {
          if (const Node* further = after->next0_) {
            _prefetchNode(further->next0_);
            if constexpr (requires(const V& value) { value.prefetch(); }) further->value_.prefetch();
          }
        }
        finger_ = next;
        return next;
      }
      // Between two neighbours.
      if (nextOrder < 0) return nullptr;
    }
  }
  const Node* node = _getNode(key, compare);
  if (node != nullptr) finger_ = node;
  return node;
}

template <typename K, typename V, typename Known>
template <typename KeyArg, typename Compare>
std::optional<V> IndexableSkipList<K, V, Known>::_insert(KeyArg&& key, V value, Compare compare) {
  _forgetFinger();
  // One descent records, on every level, the last node before the key
  // (`update`) and how many entries the walk on that level stepped over
  // (`skipped`); the widths of the new node follow from the latter.
  Node* update[maxHeight];
  std::int64_t skipped[maxHeight];
  Node* current = head_;
  int level = height_ - 1;
  if (level == maxHeight - 1) {
    current = _topStart(key, compare);
    update[level] = current;
    skipped[level] = 0;  // not needed: no width is computed from the top level
    --level;
  }
  Node* bound = nullptr;
  for (; level >= 0; --level) {
    std::int64_t steps = 0;
    for (;;) {
      Node* next = current->nextOf(level);
      if (next == nullptr || next == bound) {
        bound = next;
        break;
      }
      // As in _getNode: the step one level down is fetched while `next`
      // is compared.
      if (level > 0) _prefetchNode(current->next(level - 1));
      if (compare(key, next->key_) <= 0) {
        bound = next;
        break;
      }
      current = next;
      steps += current->width(level);
    }
    update[level] = current;
    skipped[level] = steps;
  }

  // Present: replace in place. No draw, no structural change.
  if (bound != nullptr && compare(key, bound->key_) == 0) {
    std::optional<V> previous(std::move(bound->value_));
    bound->value_ = std::move(value);
    return previous;
  }

  int top = _randomTop();
  if (top >= height_) {
    // The height grows by at most one per insertion; the new level is empty,
    // so the head precedes the new node there.
    top = height_;
    ++height_;
    update[top] = head_;
    skipped[top] = 0;
  }

  Node* node = _newNode(std::forward<KeyArg>(key), std::move(value), top + 1);
  // What can fail is done before the node is linked in.
  std::optional<TopEntry> topEntry;
  if (top == maxHeight - 1) topEntry = _prepareTopEntry(node);
  // Level 0: between the predecessor and its successor; no widths change.
  node->next0_ = update[0]->next0_;
  update[0]->next0_ = node;
  // Entries strictly between update[level] and the new node.
  std::int64_t between = skipped[0];
  for (level = 1; level < height_; ++level) {
    Node* before = update[level];
    Node* after = before->nextOf(level);
    if (level <= top) {
      const std::int64_t width = between + 1;
      node->nextOf(level) = after;
      node->widthOf(level) = width;
      before->nextOf(level) = node;
      if (after != nullptr) after->widthOf(level) -= width - 1;
    } else if (after != nullptr) {
      after->widthOf(level) += 1;
    }
    between += skipped[level];
  }

  if (topEntry) {
    top_.insert(top_.begin() + static_cast<std::ptrdiff_t>(_topLowerBound(node->key_, compare)),
                std::move(*topEntry));
  }
  ++length_;
  return std::nullopt;
}

template <typename K, typename V, typename Known>
auto IndexableSkipList<K, V, Known>::_predecessors(const K& key, Node** update) const -> Node* {
  Node* current = head_;
  int level = height_ - 1;
  if (level == maxHeight - 1) {
    current = _topStart(key, comparator_);
    update[level] = current;
    --level;
  }
  Node* bound = nullptr;
  for (; level >= 0; --level) {
    for (;;) {
      Node* next = current->nextOf(level);
      if (next == nullptr || next == bound || _compare(key, next->key_) <= 0) {
        bound = next;
        break;
      }
      current = next;
    }
    update[level] = current;
  }
  return bound;
}

template <typename K, typename V, typename Known>
int IndexableSkipList<K, V, Known>::TEST_levelsOf(const K& key) const {
  Node* update[maxHeight];
  const Node* node = _predecessors(key, update);
  if (node == nullptr || _compare(key, node->key_) != 0) return 0;
  return _levelsAt(node, update);
}

template <typename K, typename V, typename Known>
std::optional<V> IndexableSkipList<K, V, Known>::remove(const K& key) {
  _forgetFinger();
  Node* update[maxHeight];
  Node* node = _predecessors(key, update);
  if (node == nullptr || _compare(key, node->key_) != 0) return std::nullopt;

  const int levels = _levelsAt(node, update);
  update[0]->next0_ = node->next0_;
  for (int level = 1; level < height_; ++level) {
    Node* before = update[level];
    if (level >= levels) {
      if (Node* after = before->nextOf(level)) after->widthOf(level) -= 1;
    } else {
      Node* after = node->nextOf(level);
      before->nextOf(level) = after;
      if (after != nullptr) after->widthOf(level) += node->widthOf(level) - 1;
    }
  }

  if (levels == maxHeight) {
    auto at = top_.begin() + static_cast<std::ptrdiff_t>(_topLowerBound(node->key_, comparator_));
    top_.erase(at);
  }
  // The height falls by at most one per deletion, and only when the removed
  // node was on the highest level in use.
  if (levels == height_ && height_ > 1 && head_->next(height_ - 1) == nullptr) --height_;
  --length_;

  std::optional<V> result(std::move(node->value_));
  _freeNode(node, levels);
  return result;
}

template <typename K, typename V, typename Known>
void IndexableSkipList<K, V, Known>::_lasts(Node** last, std::int64_t* lastPosition) const {
  Node* current = head_;
  std::int64_t position = 0;
  int level = height_ - 1;
  for (; level >= 0; --level) {
    while (Node* next = current->nextOf(level)) {
      position += next->width(level);
      current = next;
    }
    last[level] = current;
    lastPosition[level] = position;
  }
  for (level = height_; level < maxHeight; ++level) {
    last[level] = head_;
    lastPosition[level] = 0;
  }
}

template <typename K, typename V, typename Known>
void IndexableSkipList<K, V, Known>::_linkLast(Node* node, int top, Node** last,
                                               std::int64_t* lastPosition) noexcept {
  const std::int64_t nodePosition = length_ + 1;
  last[0]->next0_ = node;
  last[0] = node;
  for (int level = 1; level <= top; ++level) {
    node->widthOf(level) = nodePosition - lastPosition[level];
    last[level]->nextOf(level) = node;
    last[level] = node;
    lastPosition[level] = nodePosition;
  }
  ++length_;
}

template <typename K, typename V, typename Known>
template <typename EntryAt>
void IndexableSkipList<K, V, Known>::appendAscending(std::size_t count, EntryAt&& entry) {
  _forgetFinger();
  Node* last[maxHeight];
  std::int64_t lastPosition[maxHeight];
  _lasts(last, lastPosition);
  const Node* lastNode = length_ == 0 ? nullptr : last[0];

  for (std::size_t i = 0; i < count; ++i) {
    auto [key, value] = entry(i);
    if (lastNode != nullptr && _compare(key, lastNode->key_) <= 0) {
      throw std::invalid_argument("appendAscending: keys not strictly ascending");
    }
    int top = _randomTop();
    if (top >= height_) {
      top = height_;
      ++height_;
    }
    Node* node = _newNode(std::move(key), std::move(value), top + 1);
    std::optional<TopEntry> topEntry;
    if (top == maxHeight - 1) topEntry = _prepareTopEntry(node);
    _linkLast(node, top, last, lastPosition);
    if (topEntry) top_.push_back(std::move(*topEntry));
    lastNode = node;
  }
}

template <typename K, typename V, typename Known>
template <typename KeyAt, typename Placed>
void IndexableSkipList<K, V, Known>::appendSorted(std::size_t count, KeyAt&& keyAt, Placed&& placed) {
  _forgetFinger();
  Node* last[maxHeight];
  std::int64_t lastPosition[maxHeight];
  _lasts(last, lastPosition);
  for (std::size_t i = 0; i < count; ++i) {
    int top = _randomTop();
    if (top >= height_) {
      top = height_;
      ++height_;
    }
    Node* node = _newNode(keyAt(i), V{}, top + 1);
    if (top == maxHeight - 1) {
      TopEntry topEntry = _prepareTopEntry(node);
      _linkLast(node, top, last, lastPosition);
      top_.push_back(std::move(topEntry));
    } else {
      _linkLast(node, top, last, lastPosition);
    }
    placed(i, node->value_);
  }
}

template <typename K, typename V, typename Known>
void IndexableSkipList<K, V, Known>::clear() noexcept {
  _forgetFinger();
  Node* node = head_->next0_;
  while (node != nullptr) {
    Node* next = node->next0_;
    node->~Node();
    node = next;
  }
  pool_.releaseAll();
  head_->next0_ = nullptr;
  for (int level = 1; level < maxHeight; ++level) {
    head_->nextOf(level) = nullptr;
    head_->widthOf(level) = 0;
  }
  top_.clear();
  length_ = 0;
}

template <typename K, typename V, typename Known>
std::string IndexableSkipList<K, V, Known>::TEST_checkInvariants() const {
  if (height_ < 1 || height_ > maxHeight) return "height out of range: " + std::to_string(height_);
  for (int level = 1; level < maxHeight; ++level) {
    if (head_->width(level) != 0) return "head has a non-zero width";
  }
  // Level 0: order and positions.
  std::vector<const Node*> nodes;
  for (const Node* node = head_->next(0); node != nullptr; node = node->next(0)) {
    if (!nodes.empty() && _compare(nodes.back()->key_, node->key_) >= 0) {
      return "level 0 not strictly ascending at position " + std::to_string(nodes.size() + 1);
    }
    nodes.push_back(node);
    if (nodes.size() > static_cast<std::size_t>(length_)) break;
  }
  if (static_cast<std::int64_t>(nodes.size()) != length_) {
    return "length " + std::to_string(length_) + " but " + std::to_string(nodes.size()) + " nodes";
  }
  if (finger_ != nullptr && std::find(nodes.begin(), nodes.end(), finger_) == nodes.end()) {
    return "the finger points outside the list";
  }
  // Each level above links, in order, a subset of the nodes of the level
  // below: levels[i] counts the levels node i is linked on.
  std::vector<int> levels(nodes.size(), 1);
  for (int level = 1; level < maxHeight; ++level) {
    std::int64_t previousPosition = 0;
    std::size_t index = 0;
    const Node* actual = head_->next(level);
    if (level >= height_ && actual != nullptr) return "link above the height";
    for (; actual != nullptr; actual = actual->next(level)) {
      while (index < nodes.size() && nodes[index] != actual) ++index;
      if (index == nodes.size() || levels[index] != level) {
        return "level " + std::to_string(level) + " links the wrong nodes";
      }
      levels[index] = level + 1;
      const std::int64_t position = static_cast<std::int64_t>(index) + 1;
      if (actual->width(level) != position - previousPosition) {
        return "wrong width on level " + std::to_string(level) + " at position " + std::to_string(position);
      }
      previousPosition = position;
      ++index;
    }
  }
  std::vector<const Node*> topNodes;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (levels[i] == maxHeight) topNodes.push_back(nodes[i]);
  }
  if (topNodes.size() != top_.size()) return "top-level index out of step with the top level";
  for (std::size_t i = 0; i < topNodes.size(); ++i) {
    if (top_[i].node != topNodes[i] || _compare(top_[i].key, topNodes[i]->key_) != 0) {
      return "top-level index out of step with the top level";
    }
  }
  return {};
}

}  // namespace tesk
