#pragma once

// An immutable byte array shared by reference: copying one (and so copying
// a value that holds one, as every read of a box does) adds a reference
// instead of copying the bytes. The bytes and their count of references sit
// in one allocation; the array itself is a pointer and a size.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace tesk {

class ByteArray {
 public:
  using value_type = std::uint8_t;
  using size_type = std::size_t;
  using const_iterator = const std::uint8_t*;
  using iterator = const_iterator;

  ByteArray() noexcept = default;
  // Copies the given bytes once into a new shared buffer.
  ByteArray(std::span<const std::uint8_t> bytes)  // NOLINT(google-explicit-constructor)
      : ByteArray(bytes.size()) {
    if (!bytes.empty()) std::memcpy(_mutableData(), bytes.data(), bytes.size());
  }
  ByteArray(const std::vector<std::uint8_t>& bytes)  // NOLINT(google-explicit-constructor)
      : ByteArray(std::span<const std::uint8_t>(bytes)) {}
  ByteArray(std::initializer_list<std::uint8_t> bytes)
      : ByteArray(std::span<const std::uint8_t>(bytes.begin(), bytes.size())) {}

  ByteArray(const ByteArray& other) noexcept : buffer_(other.buffer_), size_(other.size_) {
    if (buffer_ != nullptr) buffer_->references.fetch_add(1, std::memory_order_relaxed);
  }
  ByteArray(ByteArray&& other) noexcept
      : buffer_(std::exchange(other.buffer_, nullptr)),
        size_(std::exchange(other.size_, 0)) {}
  ByteArray& operator=(const ByteArray& other) noexcept {
    ByteArray(other).swap(*this);
    return *this;
  }
  ByteArray& operator=(ByteArray&& other) noexcept {
    ByteArray(std::move(other)).swap(*this);
    return *this;
  }
  ~ByteArray() {
    // Values may be handed between threads by an application, so the count
    // is atomic, as a shared_ptr's would be.
    if (buffer_ != nullptr && buffer_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      buffer_->~Buffer();
      ::operator delete(static_cast<void*>(buffer_));
    }
  }

  // A new array of `size` bytes that `fill` writes once, given their
  // address; how a decoder builds one without a second copy.
  template <typename Fill>
  static ByteArray filled(std::size_t size, Fill&& fill) {
    ByteArray array(size);
    if (size != 0) fill(array._mutableData());
    return array;
  }

  const std::uint8_t* data() const noexcept {
    return buffer_ == nullptr ? nullptr : reinterpret_cast<const std::uint8_t*>(buffer_ + 1);
  }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + size_; }
  std::uint8_t operator[](std::size_t i) const noexcept { return data()[i]; }
  operator std::span<const std::uint8_t>() const noexcept { return {data(), size_}; }  // NOLINT
  std::vector<std::uint8_t> toVector() const { return {begin(), end()}; }
  void swap(ByteArray& other) noexcept {
    std::swap(buffer_, other.buffer_);
    std::swap(size_, other.size_);
  }

  friend bool operator==(const ByteArray& a, const ByteArray& b) noexcept {
    return a.size_ == b.size_ &&
           (a.buffer_ == b.buffer_ || a.size_ == 0 || std::memcmp(a.data(), b.data(), a.size_) == 0);
  }
  friend bool operator==(const ByteArray& a, std::span<const std::uint8_t> b) noexcept {
    return a.size_ == b.size() && (a.size_ == 0 || std::memcmp(a.data(), b.data(), a.size_) == 0);
  }

 private:
  // The header of the allocation; the bytes follow it.
  struct Buffer {
    std::atomic<std::uint32_t> references{1};
  };

  explicit ByteArray(std::size_t size) : size_(size) {
    if (size == 0) return;
    buffer_ = ::new (::operator new(sizeof(Buffer) + size)) Buffer();
  }
  std::uint8_t* _mutableData() noexcept { return reinterpret_cast<std::uint8_t*>(buffer_ + 1); }

  Buffer* buffer_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace tesk
