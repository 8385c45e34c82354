#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tesk::tool {

// The whole content of a file, read without changing it: no lock, no
// write, and where the system allows it (Linux, for the file's owner) not
// even its access time. Throws std::system_error naming the path when the
// file cannot be opened or read.
std::vector<std::uint8_t> readFileUntouched(const std::string& path);

}  // namespace tesk::tool
