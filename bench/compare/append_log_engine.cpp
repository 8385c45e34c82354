/*
 * Keeps every entry in a hash map that answers reads, and appends each write to a log file from
 * which the map is rebuilt on opening. A write reaches the file before the map, so a put whose
 * write throws leaves the map as it was. Putting and compacting share one buffer, which each
 * operation clears before encoding its records into it. open() has to come first, since it fills
 * the map and sets the descriptor that puts use.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <unordered_map>

#include "engine.h"

namespace compare {
namespace {

// Takes the error code from errno, so it must be called before anything else can change it.
[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), "append log: " + what);
}

// The cheapest durable store there can be: a file of records
// [key length u32][value length u32][key][value] appended with one write()
// per put (one per batch), no checksum, nothing synced; the whole file is
// loaded into a hash map when it is opened.
class AppendLogEngine : public Engine {
 public:
  ~AppendLogEngine() override { close(); }

  void open(const std::filesystem::path& dir) override {
    dir_ = dir;
    // Loading comes first: a missing file counts as an empty store there, and the open below then
    // creates it.
    load();
    fd_ = ::open(path().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) fail("open");
  }

  void close() override {
    if (fd_ >= 0) ::close(fd_);
    // Lets close() run twice, as when the destructor follows an explicit close().
    fd_ = -1;
    map_.clear();
  }

  void put(std::string_view key, std::string_view value) override {
    buffer_.clear();
    encode(key, value);
    writeAll(fd_, buffer_);
    map_.insert_or_assign(std::string(key), std::string(value));
  }

  void putBatch(std::span<const Entry> entries) override {
    buffer_.clear();
    for (const Entry& entry : entries) encode(entry.key, entry.value);
    writeAll(fd_, buffer_);
    // In entry order, so a key repeated in a batch keeps its last value, just as load() would
    // replay it.
    for (const Entry& entry : entries)
      map_.insert_or_assign(std::string(entry.key), std::string(entry.value));
  }

  bool get(std::string_view key, std::string& out) override {
    auto it = map_.find(std::string(key));
    if (it == map_.end()) return false;
    out.assign(it->second);
    return true;
  }

  // The list of keys is ignored; entries arrive in the map's unspecified order.
  void scan(std::span<const std::string>, const Visitor& visit) override {
    for (const auto& [key, value] : map_) visit(key, value);
  }

  // Writes the live records to a new file in one write and renames it over
  // the log.
  void compact() override {
    // The map holds one record per key: a 3-byte key with a 5-byte value, put twice, takes 32
    // bytes in the log and 16 here.
    buffer_.clear();
    for (const auto& [key, value] : map_) encode(key, value);
    std::filesystem::path temporary = dir_ / "log.tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("open");
    writeAll(fd, buffer_);
    ::close(fd);
    std::filesystem::rename(temporary, path());
    ::close(fd_);
    // The old descriptor still refers to the replaced file, so without reopening, later puts would
    // miss the new log.
    fd_ = ::open(path().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0) fail("open");
  }

 private:
  std::filesystem::path path() const { return dir_ / "log"; }

  void encode(std::string_view key, std::string_view value) {
    auto keyLength = static_cast<std::uint32_t>(key.size());
    auto valueLength = static_cast<std::uint32_t>(value.size());
    buffer_.append(reinterpret_cast<const char*>(&keyLength), 4);
    buffer_.append(reinterpret_cast<const char*>(&valueLength), 4);
    buffer_.append(key);
    buffer_.append(value);
  }

  static void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t written = ::write(fd, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        fail("write");
      }
      // write() may accept only part: 4 of 10 bytes leaves 6 for the next pass.
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  // Reads the whole file in one piece; a cut-off last record is ignored.
  void load() {
    map_.clear();
    int fd = ::open(path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return;
      fail("open");
    }
    off_t size = ::lseek(fd, 0, SEEK_END);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
      // Reads at an explicit offset, because lseek left the file position at the end.
      ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    std::string_view rest(bytes.data(), done);
    while (rest.size() >= 8) {
      std::uint32_t keyLength;
      std::uint32_t valueLength;
      std::memcpy(&keyLength, rest.data(), 4);
      std::memcpy(&valueLength, rest.data() + 4, 4);
      // Adding in 64 bits keeps two large lengths from wrapping. Lengths 3 and 5 need 8 bytes
      // after the header; with 7 left, loading stops.
      if (rest.size() - 8 < std::uint64_t{keyLength} + valueLength) break;
      std::string_view key = rest.substr(8, keyLength);
      std::string_view value = rest.substr(8 + keyLength, valueLength);
      map_.insert_or_assign(std::string(key), std::string(value));
      rest.remove_prefix(8 + std::size_t{keyLength} + valueLength);
    }
  }

  int fd_ = -1;
  std::string buffer_;
  std::unordered_map<std::string, std::string> map_;
};

}  // namespace

std::unique_ptr<Engine> makeAppendLogEngine() { return std::make_unique<AppendLogEngine>(); }

}  // namespace compare
