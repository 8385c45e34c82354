#pragma once

// Gathers bytes and writes them out in large pieces: nothing reaches the
// file until at least the flush threshold is pending, then all pending bytes
// go out in one write at the file's current position.

#include <cstdint>
#include <span>
#include <vector>

#include "tesk/async/future.h"
#include "tesk/platform/file_system.h"

namespace tesk {

class BufferedFileWriter {
 public:
  static constexpr std::int64_t kDefaultFlushThreshold = 64000;

  // Writes to `file` at its current position; `file` must outlive the
  // writer, which never closes it.
  explicit BufferedFileWriter(RandomAccessFile& file, std::int64_t flushThreshold = kDefaultFlushThreshold);
  BufferedFileWriter(const BufferedFileWriter&) = delete;
  BufferedFileWriter& operator=(const BufferedFileWriter&) = delete;

  // Copies `bytes` into the pending bytes; if that makes the threshold or
  // more pending, completes when they have been written.
  Future<void> write(std::span<const std::uint8_t> bytes);
  // As write(), for a caller that goes on at once when nothing is to be
  // written: copies `bytes` into the pending bytes and says whether that
  // makes the threshold or more pending, in which case the caller writes
  // them out with flush() before it goes on.
  bool append(std::span<const std::uint8_t> bytes);
  // Writes all pending bytes in one write; completes at once when there are
  // none. On failure the bytes taken for the write are gone.
  Future<void> flush();

  std::int64_t pendingBytes() const { return static_cast<std::int64_t>(pending_.size()); }

 private:
  RandomAccessFile& file_;
  std::int64_t flushThreshold_;
  std::vector<std::uint8_t> pending_;
};

}  // namespace tesk
