#pragma once

#include <stdexcept>
#include <string>

namespace tesk {

// The engine's own failure. what() is "TeskError: " followed by the message.
class TeskError : public std::exception {
 public:
  explicit TeskError(std::string message) : message_(std::move(message)), text_("TeskError: " + message_) {}

  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string message_;
  std::string text_;
};

// Opening found the box's lock file held: the box is open in another
// process, or through another handle of this process.
class BoxLockedError : public TeskError {
 public:
  using TeskError::TeskError;
};

// Text that does not follow the format it claims (malformed UTF-8, a big
// integer that is no integer).
class FormatError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Message of the out-of-range error raised by every short read.
inline constexpr const char* kNotEnoughBytes = "Not enough bytes available.";

}  // namespace tesk
