#pragma once

// A vector whose first N elements live inside the object itself: a vector
// of a few elements, made and dropped once per write, then costs no
// allocation. Past N elements they all move to an ordinary std::vector,
// which takes the place of the inline elements: the object is no larger
// than the two together need. Elements must be movable without throwing,
// so that moving them there cannot fail half-way.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/precondition.h"

namespace tesk {

template <typename T, std::size_t N>
class InlineVector {
  static_assert(N > 0 && N <= UINT32_MAX);
  static_assert(std::is_nothrow_move_constructible_v<T>);

 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;

  InlineVector() noexcept {}
  InlineVector(const InlineVector& other) {
    reserve(other.size());
    for (const T& element : other) push_back(element);
  }
  InlineVector(InlineVector&& other) noexcept { _takeFrom(other); }
  InlineVector& operator=(const InlineVector& other) {
    if (this != &other) *this = InlineVector(other);
    return *this;
  }
  InlineVector& operator=(InlineVector&& other) noexcept {
    if (this != &other) {
      _reset();
      _takeFrom(other);
    }
    return *this;
  }
  ~InlineVector() { _reset(); }

  std::size_t size() const noexcept { return spilled_ ? heap_.size() : inlineSize_; }
  bool empty() const noexcept { return size() == 0; }
  T* data() noexcept { return spilled_ ? heap_.data() : inline_; }
  const T* data() const noexcept { return spilled_ ? heap_.data() : inline_; }
  iterator begin() noexcept { return data(); }
  iterator end() noexcept { return data() + size(); }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + size(); }
  T& operator[](std::size_t i) noexcept { return data()[i]; }
  const T& operator[](std::size_t i) const noexcept { return data()[i]; }
  T& back() noexcept { return data()[size() - 1]; }
  const T& back() const noexcept { return data()[size() - 1]; }

  // Room for `count` elements without a further allocation.
  void reserve(std::size_t count) {
    if (spilled_) {
      heap_.reserve(count);
    } else if (count > N) {
      _spill(count);
    }
  }

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (spilled_) return heap_.emplace_back(std::forward<Args>(args)...);
    if (inlineSize_ == N) {
      // Built before the move, in case an argument refers to an element.
      T element(std::forward<Args>(args)...);
      _spill(2 * N);
      return heap_.emplace_back(std::move(element));
    }
    T* element = ::new (static_cast<void*>(inline_ + inlineSize_)) T(std::forward<Args>(args)...);
    ++inlineSize_;
    return *element;
  }
  void push_back(const T& element) { emplace_back(element); }
  void push_back(T&& element) { emplace_back(std::move(element)); }

  void pop_back() noexcept {
    if (spilled_) {
      heap_.pop_back();
    } else {
      std::destroy_at(inline_ + --inlineSize_);
    }
  }

  // Removes every element; memory already taken from the heap is kept.
  void clear() noexcept {
    if (spilled_) {
      heap_.clear();
    } else {
      _destroyInline();
    }
  }

  // Element-wise equality with any range of comparable elements.
  template <std::ranges::input_range Range>
  friend bool operator==(const InlineVector& a, const Range& b) {
    return std::ranges::equal(a, b);
  }
  friend bool operator==(const InlineVector& a, const InlineVector& b) { return std::ranges::equal(a, b); }

 private:
  void _spill(std::size_t capacity) {
    std::vector<T> heap;
    heap.reserve(std::max(capacity, N));
    for (std::size_t i = 0; i < inlineSize_; ++i) heap.push_back(std::move(inline_[i]));
    _destroyInline();
    ::new (static_cast<void*>(&heap_)) std::vector<T>(std::move(heap));
    spilled_ = true;
  }

  void _destroyInline() noexcept {
    std::destroy(inline_, inline_ + inlineSize_);
    inlineSize_ = 0;
  }

  // Back to empty and inline, with no memory from the heap.
  void _reset() noexcept {
    if (spilled_) {
      std::destroy_at(&heap_);
      spilled_ = false;
    } else {
      _destroyInline();
    }
  }

  // Expects this vector empty and inline.
  void _takeFrom(InlineVector& other) noexcept {
    TESK_PRECONDITION(!spilled_ && inlineSize_ == 0);
    if (other.spilled_) {
      ::new (static_cast<void*>(&heap_)) std::vector<T>(std::move(other.heap_));
      spilled_ = true;
      other._reset();
      return;
    }
    for (std::size_t i = 0; i < other.inlineSize_; ++i) {
      ::new (static_cast<void*>(inline_ + i)) T(std::move(other.inline_[i]));
    }
    inlineSize_ = other.inlineSize_;
    other._destroyInline();
  }

  // The elements in place, or, once spilled, the vector that holds them.
  union {
    T inline_[N];
    std::vector<T> heap_;
  };
  std::uint32_t inlineSize_ = 0;
  bool spilled_ = false;
};

}  // namespace tesk
