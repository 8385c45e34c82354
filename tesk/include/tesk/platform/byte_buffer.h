#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>

namespace tesk {

// A heap block of bytes whose storage is not zero-filled when it is made:
// it is meant to be read into at once (a whole file, a read buffer), so
// clearing it first would only cost a pass over memory.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  // `size` bytes of uninitialised storage.
  explicit ByteBuffer(std::size_t size)
      : data_(size == 0 ? nullptr : std::make_unique_for_overwrite<std::uint8_t[]>(size)),
        size_(size),
        capacity_(size) {}

  ByteBuffer(ByteBuffer&& other) noexcept
      : data_(std::move(other.data_)),
        size_(other.size_),
        capacity_(other.capacity_) {
    other.size_ = 0;
    other.capacity_ = 0;
  }
  ByteBuffer& operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
      data_ = std::move(other.data_);
      size_ = other.size_;
      capacity_ = other.capacity_;
      other.size_ = 0;
      other.capacity_ = 0;
    }
    return *this;
  }
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  std::uint8_t* data() noexcept { return data_.get(); }
  const std::uint8_t* data() const noexcept { return data_.get(); }
  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }

  std::uint8_t* begin() noexcept { return data(); }
  std::uint8_t* end() noexcept { return data() + size_; }
  const std::uint8_t* begin() const noexcept { return data(); }
  const std::uint8_t* end() const noexcept { return data() + size_; }

  std::uint8_t& operator[](std::size_t i) noexcept { return data_[i]; }
  const std::uint8_t& operator[](std::size_t i) const noexcept { return data_[i]; }

  std::span<std::uint8_t> span() noexcept { return {data(), size_}; }
  std::span<const std::uint8_t> span() const noexcept { return {data(), size_}; }
  operator std::span<const std::uint8_t>() const noexcept { return span(); }

  // Shrinks the visible size; the storage stays.
  void shrinkTo(std::size_t size) {
    if (size > size_) throw std::length_error("ByteBuffer::shrinkTo beyond size");
    size_ = size;
  }

  // Grows the visible size to `size`, keeping the bytes already there; new
  // bytes are uninitialised. Storage grows at least geometrically.
  void growTo(std::size_t size) {
    if (size <= size_) return;
    if (size > capacity_) {
      std::size_t capacity = capacity_ + capacity_ / 2;
      if (capacity < size) capacity = size;
      auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
      if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
      data_ = std::move(grown);
      capacity_ = capacity;
    }
    size_ = size;
  }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace tesk
