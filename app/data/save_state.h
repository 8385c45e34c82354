#pragma once

// Whether what the store holds in memory is in the box file. Each write
// carries the whole value of its key, so a key is saved again as soon as a
// write of it issued after its last failed one succeeds; until then it is
// unsaved, with the reason of that failure.

#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <system_error>

namespace todo {

// Why a write did not reach the file, for people.
struct WriteFailure {
  // The operating system's error, when the failure was one; empty
  // otherwise (see std::error_code's operator bool).
  std::error_code code;
  // The operating system's words for `code`, or the engine's message.
  std::string reason;

  static WriteFailure of(const std::exception_ptr& error);
};

class SaveState {
 public:
  // A write of `key` was issued; the number identifies it.
  std::uint64_t issued(const std::string& key);
  // The write `write` of `key` settled.
  void succeeded(const std::string& key, std::uint64_t write);
  void failed(const std::string& key, std::uint64_t write, WriteFailure failure);

  // Whether some key holds in the file an older value than in memory
  // because its last write failed.
  bool unsaved() const;
  // The failure that left a key unsaved most recently.
  const WriteFailure& lastFailure() const { return lastFailure_; }
  // Writes issued and not yet settled.
  int pending() const { return pending_; }

 private:
  struct Key {
    std::uint64_t failed = 0;
    std::uint64_t succeeded = 0;
  };
  std::map<std::string, Key> keys_;
  std::uint64_t next_ = 0;
  int pending_ = 0;
  WriteFailure lastFailure_;
};

}  // namespace todo
