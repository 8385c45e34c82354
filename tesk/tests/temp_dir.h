#pragma once

// A fresh directory under the system's temporary directory for one test,
// removed with everything in it when the test ends.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace tesk::testing {

// A path as UTF-8 text, the form the engine takes paths in.
inline std::string utf8Path(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

inline std::filesystem::path nativePath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

class TempDir {
 public:
  TempDir() {
    static std::atomic<std::uint64_t> counter{0};
    std::random_device entropy;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::uint64_t tag =
          (static_cast<std::uint64_t>(entropy()) << 32) ^ entropy() ^
          static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
          (counter.fetch_add(1) << 48);
      std::filesystem::path candidate = base / ("tesk-test-" + std::to_string(tag));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) {
        path_ = candidate;
        return;
      }
    }
    throw std::runtime_error("could not create a temporary directory");
  }

  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory itself, and a path inside it, as UTF-8.
  std::string path() const { return utf8Path(path_); }
  std::string file(const std::string& name) const { return utf8Path(path_ / nativePath(name)); }
  const std::filesystem::path& nativeDir() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Whole-file helpers that bypass the engine's file layer, for setting up
// and checking fixtures.
inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(nativePath(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("could not write " + path);
}

inline std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::ifstream in(nativePath(path), std::ios::binary);
  if (!in) throw std::runtime_error("could not read " + path);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether `path` still shows up after the file there was deleted while a
// handle on it is open. POSIX systems and current Windows remove the name at
// once; older Windows file systems, and emulations of Windows, keep it until
// the last handle closes.
inline bool nameOutlivesDelete(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(nativePath(path), error) || error;
}

// `size` bytes that differ from their neighbours and from any shifted copy
// of themselves, so a misplaced byte shows.
inline std::vector<std::uint8_t> patternBytes(std::size_t size, std::uint32_t seed = 1) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

}  // namespace tesk::testing
