#pragma once

// How far a long scan of a box file got, for someone watching it in a
// terminal: a line on standard error, rewritten in place.

#include <chrono>
#include <cstddef>
#include <ostream>

#include "io/frame_scanner.h"

namespace tesk::tool {

class TerminalProgress {
 public:
  // Shows progress through `total` bytes on `err` when `err` is the
  // process's standard error and that is a terminal, and only once the scan
  // has run for a second: a short scan, or output that goes to a file or a
  // program, stays as it is.
  TerminalProgress(std::ostream& err, std::size_t total);
  // Clears the line, if one was shown.
  ~TerminalProgress();
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  // What to hand to the scan; empty when nothing is to be shown.
  ScanProgress callback();

 private:
  void _show(std::size_t done);

  std::ostream& err_;
  std::size_t total_;
  bool enabled_;
  bool shown_ = false;
  int lastPercent_ = -1;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace tesk::tool
