#pragma once

#include <cstdio>
#include <string_view>

namespace tesk {

// Prints one line to the console (standard output) at once.
inline void printConsoleLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace tesk
