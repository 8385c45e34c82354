/*
 * Keeps a tree of files in memory and carries out the file system's operations on it as tasks on
 * the event loop. Paths are normalised into keys, which lead to nodes that hold the bytes and the
 * lock. A handle shares the node it opened, so it goes on working after its file is deleted,
 * renamed or replaced. Tasks hold shared pointers to the tree or the handle, so work still queued
 * outlives the object that posted it. Arguments and state are checked when the task runs, and
 * errors arrive through the future. The calls that set up or inspect files directly bypass the
 * loop and act at once.
 */
#include "platform/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <system_error>
#include <utility>

#include "platform/file_task.h"

namespace tesk {

// Files never grow beyond this, so that a position or length taken from
// damaged data cannot make the process allocate without bound.
constexpr std::int64_t kMaxMemoryFileSize = std::int64_t{1} << 31;

// Owned jointly by the tree and the open handles; deleting a file only drops the tree's share. The
// lock sits here and not in the tree, so it follows the file through a rename.
struct MemoryFileSystem::Node {
  std::vector<std::uint8_t> bytes;
  // The handle that holds the lock, or null.
  const void* lockOwner = nullptr;
};

// Keys are normalised paths, and no path is in both containers. The root and the empty path count
// as directories even when the set lacks them.
struct MemoryFileSystem::Tree {
  std::map<std::string, std::shared_ptr<Node>> files;
  std::set<std::string> directories;
};

namespace {

using Node = MemoryFileSystem::Node;
using Tree = MemoryFileSystem::Tree;

// Inside a task the exception ends up in the future; from setFile it reaches the caller directly.
[[noreturn]] void fail(std::errc error, const char* operation, const std::string& path) {
  throw std::system_error(std::make_error_code(error), std::string(operation) + " \"" + path + "\"");
}

// Gives different spellings of a path one key: "a\b//c/" becomes "a/b/c". Case, "." and ".." are
// left as they are.
std::string normalise(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '\\') c = '/';
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  // The length check keeps the root "/" from turning into the empty path.
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// The directory part of a normalised path; "" for a bare name.
std::string parentOf(const std::string& path) {
  auto cut = path.rfind('/');
  if (cut == std::string::npos) return std::string();
  // For "/a" the part before the slash is empty, but the parent is the root.
  if (cut == 0) return "/";
  return path.substr(0, cut);
}

// The empty path is the parent of a bare name, so bare names can be created without making a
// directory first.
bool isDirectory(const Tree& tree, const std::string& path) {
  return path.empty() || path == "/" || tree.directories.count(path) != 0;
}

// `path` is the normalised key, `shown` the caller's spelling for the error message.
void requireParent(const Tree& tree, const std::string& path, const char* operation,
                   const std::string& shown) {
  if (!isDirectory(tree, parentOf(path))) fail(std::errc::no_such_file_or_directory, operation, shown);
}

std::shared_ptr<Node> findFile(const Tree& tree, const std::string& path) {
  auto it = tree.files.find(path);
  return it == tree.files.end() ? nullptr : it->second;
}

// Adds every leading part of the path: "a/b" gives "a", then "a/b". For "/a" the first part is
// empty and is skipped. Directories that already exist are no error, but a file in the way is.
void makeDirectories(Tree& tree, const std::string& path, const std::string& shown) {
  std::string prefix;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    prefix = path.substr(0, end);
    if (!prefix.empty()) {
      if (tree.files.count(prefix) != 0) fail(std::errc::not_a_directory, "create directories", shown);
      tree.directories.insert(prefix);
    }
    start = end + 1;
  }
}

// The state behind one open file, shared by the MemoryFile and its queued tasks. It cannot be
// copied because the lock knows its owner by the handle's address.
struct Handle {
  std::shared_ptr<Node> node;
  std::string path;
  std::int64_t position = 0;
  bool readable = false;
  bool writable = false;
  bool closed = false;

  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // An abandoned handle lets go of its lock once its last queued operation
  // is done, as a descriptor does when it is closed.
  ~Handle() { release(); }

  // Operations other than close get at the node through this check, so one that runs after the
  // close fails.
  Node& open(const char* operation) const {
    if (closed) fail(std::errc::bad_file_descriptor, operation, path);
    return *node;
  }

  // Closing twice does nothing the second time. A lock held by another handle is left alone.
  void release() {
    if (closed) return;
    if (node && node->lockOwner == this) node->lockOwner = nullptr;
    closed = true;
  }
};

// Its tasks capture the handle, not `this`, so the object may be destroyed while operations are
// still queued.
class MemoryFile final : public RandomAccessFile {
 public:
  MemoryFile(EventLoop& loop, std::shared_ptr<Handle> handle) : loop_(loop), handle_(std::move(handle)) {}

  const std::string& path() const override { return handle_->path; }

  Future<std::int64_t> length() override {
    return detail::runFileTask(
        loop_, [h = handle_] { return static_cast<std::int64_t>(h->open("stat").bytes.size()); });
  }

  Future<std::int64_t> position() override {
    return detail::runFileTask(loop_, [h = handle_] {
      h->open("seek");
      return h->position;
    });
  }

  Future<void> setPosition(std::int64_t position) override {
    return detail::runFileTask(loop_, [h = handle_, position] {
      h->open("seek");
      if (position < 0) fail(std::errc::invalid_argument, "seek", h->path);
      // A position beyond the end is allowed: reads there return 0 bytes, and a write fills the
      // gap with zeros.
      h->position = position;
    });
  }

  Future<void> truncate(std::int64_t length) override {
    return detail::runFileTask(loop_, [h = handle_, length] {
      Node& node = h->open("truncate");
      if (!h->writable) fail(std::errc::invalid_argument, "truncate", h->path);
      if (length < 0) fail(std::errc::invalid_argument, "truncate", h->path);
      if (length > kMaxMemoryFileSize) fail(std::errc::file_too_large, "truncate", h->path);
      // This can also lengthen the file, with zeros. Positions do not move, so one may end up
      // beyond the new end.
      node.bytes.resize(static_cast<std::size_t>(length));
    });
  }

  // The buffer must stay valid until the future settles. Near the end the read is short: with 10
  // bytes, position 8 and length 4 it returns 2, and the next read returns 0.
  Future<std::size_t> readInto(std::uint8_t* buffer, std::size_t length) override {
    return detail::runFileTask(loop_, [h = handle_, buffer, length] {
      Node& node = h->open("read");
      if (!h->readable) fail(std::errc::bad_file_descriptor, "read", h->path);
      const auto size = static_cast<std::int64_t>(node.bytes.size());
      // Must come before the subtraction below, which would go negative and become a huge unsigned
      // length.
      if (h->position >= size) return std::size_t{0};
      std::size_t n = std::min(length, static_cast<std::size_t>(size - h->position));
      std::memcpy(buffer, node.bytes.data() + h->position, n);
      h->position += static_cast<std::int64_t>(n);
      return n;
    });
  }

  // Only the span is captured, not the bytes, so the caller must keep them alive and unchanged
  // until the future settles.
  Future<void> write(std::span<const std::uint8_t> bytes) override {
    return detail::runFileTask(loop_, [h = handle_, bytes] {
      Node& node = h->open("write");
      if (!h->writable) fail(std::errc::bad_file_descriptor, "write", h->path);
      // Subtracts from the limit because position plus size could overflow: setPosition sets no
      // upper bound. A write that ends exactly at the limit still fits.
      if (h->position > kMaxMemoryFileSize - static_cast<std::int64_t>(bytes.size())) {
        fail(std::errc::file_too_large, "write", h->path);
      }
      const auto end = static_cast<std::size_t>(h->position) + bytes.size();
      // Writing 2 bytes at position 5 of a 3-byte file makes it 7 bytes long, with zeros at
      // offsets 3 and 4.
      if (node.bytes.size() < end) node.bytes.resize(end);
      // An empty span may carry a null pointer, which memcpy must not be given.
      if (!bytes.empty()) { std::memcpy(node.bytes.data() + h->position, bytes.data(), bytes.size()); }
      h->position += static_cast<std::int64_t>(bytes.size());
    });
  }

  Future<void> sync() override {
    return detail::runFileTask(loop_, [h = handle_] { h->open("sync"); });
  }

  // Fails at once instead of waiting when another handle holds the lock; locking again through the
  // same handle succeeds. Reads and writes do not look at the lock.
  Future<void> lock() override {
    return detail::runFileTask(loop_, [h = handle_] {
      Node& node = h->open("lock");
      if (!h->writable) fail(std::errc::bad_file_descriptor, "lock", h->path);
      if (node.lockOwner != nullptr && node.lockOwner != h.get()) {
        fail(std::errc::resource_unavailable_try_again, "lock", h->path);
      }
      node.lockOwner = h.get();
    });
  }

  Future<void> close() override {
    return detail::runFileTask(loop_, [h = handle_] { h->release(); });
  }

  const std::shared_ptr<Handle>& handle() const { return handle_; }

 private:
  EventLoop& loop_;
  std::shared_ptr<Handle> handle_;
};

}  // namespace

// The loop is held by reference and must outlive the file system and its files.
MemoryFileSystem::MemoryFileSystem(EventLoop& loop) : loop_(loop), tree_(std::make_shared<Tree>()) {}

MemoryFileSystem::~MemoryFileSystem() = default;

// Creates missing parent directories. The content goes into a new node, so handles opened earlier
// keep the old bytes and no longer count as the same file.
void MemoryFileSystem::setFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string key = normalise(path);
  const std::string parent = parentOf(key);
  if (!parent.empty() && parent != "/") makeDirectories(*tree_, parent, path);
  if (tree_->directories.count(key) != 0) fail(std::errc::is_a_directory, "write", path);
  auto node = std::make_shared<Node>();
  node->bytes.assign(bytes.begin(), bytes.end());
  tree_->files[key] = std::move(node);
}

std::optional<std::vector<std::uint8_t>> MemoryFileSystem::file(const std::string& path) const {
  std::shared_ptr<Node> node = findFile(*tree_, normalise(path));
  if (!node) return std::nullopt;
  return node->bytes;
}

// Normalised paths in sorted order, without directories.
std::vector<std::string> MemoryFileSystem::files() const {
  std::vector<std::string> paths;
  paths.reserve(tree_->files.size());
  for (const auto& entry : tree_->files) paths.push_back(entry.first);
  return paths;
}

Future<bool> MemoryFileSystem::directoryExists(const std::string& path) {
  return detail::runFileTask(loop_,
                             [tree = tree_, key = normalise(path)] { return isDirectory(*tree, key); });
}

Future<void> MemoryFileSystem::createDirectories(const std::string& path) {
  return detail::runFileTask(loop_, [tree = tree_, path] { makeDirectories(*tree, normalise(path), path); });
}

Future<bool> MemoryFileSystem::fileExists(const std::string& path) {
  return detail::runFileTask(loop_,
                             [tree = tree_, key = normalise(path)] { return tree->files.count(key) != 0; });
}

Future<void> MemoryFileSystem::createFile(const std::string& path) {
  return detail::runFileTask(loop_, [tree = tree_, path] {
    const std::string key = normalise(path);
    // An existing file keeps its content, and the call succeeds.
    if (tree->files.count(key) != 0) return;
    if (isDirectory(*tree, key)) fail(std::errc::is_a_directory, "create", path);
    requireParent(*tree, key, "create", path);
    tree->files[key] = std::make_shared<Node>();
  });
}

Future<void> MemoryFileSystem::deleteFile(const std::string& path) {
  return detail::runFileTask(loop_, [tree = tree_, path] {
    if (tree->files.erase(normalise(path)) == 0) {
      fail(std::errc::no_such_file_or_directory, "delete", path);
    }
  });
}

Future<void> MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  return detail::runFileTask(loop_, [tree = tree_, from, to] {
    const std::string source = normalise(from);
    const std::string target = normalise(to);
    std::shared_ptr<Node> node = findFile(*tree, source);
    if (!node) fail(std::errc::no_such_file_or_directory, "rename", from);
    if (isDirectory(*tree, target)) fail(std::errc::is_a_directory, "rename", to);
    requireParent(*tree, target, "rename", to);
    // All checks are done by now, so a failed rename changes nothing. Erasing first matters when
    // both paths have the same key: the other order would delete the file. An existing target is
    // replaced.
    tree->files.erase(source);
    tree->files[target] = std::move(node);
  });
}

Future<ByteBuffer> MemoryFileSystem::readFile(const std::string& path) {
  return detail::runFileTask(loop_, [tree = tree_, path] {
    std::shared_ptr<Node> node = findFile(*tree, normalise(path));
    if (!node) fail(std::errc::no_such_file_or_directory, "open", path);
    ByteBuffer bytes(node->bytes.size());
    if (!node->bytes.empty()) std::memcpy(bytes.data(), node->bytes.data(), node->bytes.size());
    return bytes;
  });
}

Future<std::unique_ptr<RandomAccessFile>> MemoryFileSystem::open(const std::string& path, OpenMode mode) {
  // The task captures the loop itself, since the file system may be gone when it runs.
  EventLoop& loop = loop_;
  return detail::runFileTask(loop_, [&loop, tree = tree_, path, mode]() -> std::unique_ptr<RandomAccessFile> {
    const std::string key = normalise(path);
    if (tree->directories.count(key) != 0) fail(std::errc::is_a_directory, "open", path);
    std::shared_ptr<Node> node = findFile(*tree, key);
    if (!node) {
      if (mode == OpenMode::Read) fail(std::errc::no_such_file_or_directory, "open", path);
      requireParent(*tree, key, "open", path);
      node = std::make_shared<Node>();
      tree->files[key] = node;
    }
    auto handle = std::make_shared<Handle>();
    handle->node = node;
    handle->path = path;
    handle->readable = mode != OpenMode::Append;
    handle->writable = mode != OpenMode::Read;
    // Empties the shared node, so other handles on this file see the change too.
    if (mode == OpenMode::ReadWriteTruncate) node->bytes.clear();
    // The position is set to the end once, here; writes do not return to it by themselves.
    if (mode == OpenMode::Append) handle->position = static_cast<std::int64_t>(node->bytes.size());
    return std::make_unique<MemoryFile>(loop, std::move(handle));
  });
}

Future<void> MemoryFileSystem::syncDirectory(const std::string& path) {
  return detail::runFileTask(loop_, [tree = tree_, path] {
    if (!isDirectory(*tree, normalise(path))) fail(std::errc::no_such_file_or_directory, "open", path);
  });
}

Future<bool> MemoryFileSystem::isSameFile(RandomAccessFile& file, const std::string& path) {
  auto* memoryFile = dynamic_cast<MemoryFile*>(&file);
  // A foreign handle is reported through an already failed future, without going through the loop.
  if (memoryFile == nullptr) {
    return Future<bool>::failed(std::make_exception_ptr(
        std::invalid_argument("isSameFile: the handle does not belong to this file system")));
  }
  return detail::runFileTask(loop_, [tree = tree_, h = memoryFile->handle(), path] {
    h->open("stat");
    // Compares nodes, not paths: after a rename the new path matches and the old one does not, and
    // a file deleted and created again is a different one.
    return findFile(*tree, normalise(path)) == h->node;
  });
}

}  // namespace tesk
