#pragma once

// A fresh directory for one benchmark run, removed with everything in it
// when the object goes.

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

class TempDir {
 public:
  // Makes "<prefix>-XXXXXX" (a unique name) in `base`; std::system_error
  // when it cannot be made.
  TempDir(const std::filesystem::path& base, const std::string& prefix) {
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp in " + base.string());
    }
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace bench
