#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binary/frame.h"
#include "tesk/async/future.h"

namespace tesk {

class Keystore;
class TypeRegistry;

// Yields the live frames of a box at the moment it is called.
using LiveFrames = std::function<std::vector<FramePtr>()>;

// Told of an append's outcome inside the turn in which the append settles,
// before anything that awaits its result can run.
class AppendObserver {
 public:
  virtual ~AppendObserver() = default;
  // `failure` is null when the frames reached the file. Settles `done`, the
  // append's result, now or later.
  virtual void appendSettled(const std::exception_ptr& failure, Completer<void> done) noexcept = 0;
};

// How a box reaches its file.
class StorageBackend {
 public:
  virtual ~StorageBackend() = default;

  virtual std::string path() const = 0;
  virtual bool canCompact() const = 0;
  // Loads every good frame of the file into the key store, without events.
  virtual Future<void> initialize(const TypeRegistry& registry, Keystore& keystore) = 0;
  // Appends a batch after every write started before it; on success each
  // frame carries its length and offset. The outcome settles `done`, or,
  // where there is an observer, goes to the observer, which settles it.
  virtual void appendFrames(FrameBatch frames, Completer<void> done,
                            std::shared_ptr<AppendObserver> observer) = 0;
  // The same, settling the result it returns.
  Future<void> writeFrames(FrameBatch frames) {
    Completer<void> done;
    Future<void> result = done.future();
    appendFrames(std::move(frames), std::move(done), nullptr);
    return result;
  }
  // Rewrites the file with only the live, written frames. A request made
  // while a compaction is pending settles with that one. A failure leaves
  // the box writable on whichever file is the box then, and the next
  // request compacts again.
  virtual Future<void> compact(LiveFrames frames) = 0;
  // Closes after everything queued before, releasing handles and the lock.
  virtual Future<void> close() = 0;
};

}  // namespace tesk
