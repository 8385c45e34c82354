#pragma once

#include <functional>
#include <string>
#include <vector>

#include "async/future.h"
#include "binary/frame.h"

namespace tesk {

class Keystore;
class TypeRegistry;

// Yields the live frames of a box at the moment it is called.
using LiveFrames = std::function<std::vector<FramePtr>()>;

// How a box reaches its file.
class StorageBackend {
 public:
  virtual ~StorageBackend() = default;

  virtual std::string path() const = 0;
  virtual bool canCompact() const = 0;
  // Loads every good frame of the file into the key store, without events.
  virtual Future<void> initialize(const TypeRegistry& registry, Keystore& keystore) = 0;
  // Appends a batch after every write started before it; on success each
  // frame carries its length and offset.
  virtual Future<void> writeFrames(FrameBatch frames) = 0;
  // Rewrites the file with only the live, written frames; returns at once
  // while another compaction is pending.
  virtual Future<void> compact(LiveFrames frames) = 0;
  // Closes after everything queued before, releasing handles and the lock.
  virtual Future<void> close() = 0;
};

}  // namespace tesk
