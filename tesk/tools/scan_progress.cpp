/*
 * Rewrites one percentage line on a terminal while a scan runs. The scan calls the function from
 * callback() with the bytes done so far; it passes them to _show, which prints when the whole
 * percent has changed. The destructor blanks the line if one was printed. That function holds a
 * pointer to the object, so the object must outlive the scan.
 */
#include "scan_progress.h"

#include <iostream>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <io.h>
#include <stdio.h>
#else
#include <unistd.h>
#endif

namespace tesk::tool {

namespace {

constexpr std::string_view kLine = "tesk: read 100% of the file";

bool standardErrorIsATerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return ::isatty(STDERR_FILENO) != 0;
#endif
}

}  // namespace

TerminalProgress::TerminalProgress(std::ostream& err, std::size_t total)
    : err_(err),
      total_(total),
      enabled_(&err == &std::cerr && standardErrorIsATerminal()) {}

TerminalProgress::~TerminalProgress() {
  // Spaces over the line rather than an escape sequence, which not every
  // console takes.
  if (shown_) err_ << '\r' << std::string(kLine.size() + 4, ' ') << '\r' << std::flush;
}

ScanProgress TerminalProgress::callback() {
  if (!enabled_) return {};
  return [this](std::size_t done) { _show(done); };
}

void TerminalProgress::_show(std::size_t done) {
  if (total_ == 0) return;
  if (!shown_ && std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
  // Computed in double so that 100 * done cannot overflow.
  const int percent = static_cast<int>(100 * static_cast<double>(done) / static_cast<double>(total_));
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  shown_ = true;
  err_ << "\rtesk: read " << percent << "% of the file" << std::flush;
}

}  // namespace tesk::tool
