/*
 * Wraps a file system so that chosen calls fail, disk space runs out or the power goes off, and
 * works out which files a crash could leave. Each call first asks the shared Control, which counts
 * it and answers with a fault or nothing; a call let through updates the power model and goes on
 * to the wrapped file system. For contents and directory entries alike, the model keeps what was
 * forced apart from what was merely written. Open handles share the Control, so new rules reach
 * them too. trackPowerLoss must come before cutPowerAfter and crashImage, which throw otherwise.
 */
#include "platform/fault_injecting_file_system.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tesk {

using Operation = FaultInjectingFileSystem::Operation;

namespace {

// The stable-storage view of one file.
struct PowerFile {
  std::vector<std::uint8_t> forced;   // as of the last sync
  std::vector<std::uint8_t> written;  // as of the last call
};
using PowerFilePtr = std::shared_ptr<PowerFile>;

// Directory entries set by one call; null removes the entry.
using EntryChange = std::vector<std::pair<std::string, PowerFilePtr>>;

// The entries as of the directory's last sync, and the changes made since, oldest first. The order
// matters: a crash keeps a leading part of the changes, and replaying them in another order could
// give different entries.
struct PowerDirectory {
  std::map<std::string, PowerFilePtr> forced;
  std::vector<EntryChange> unforced;
};

// "a/b/c" gives "a/b"; a bare name gives the empty string. The result is a key of
// PowerModel::directories, compared as plain text, so a directory is found at a sync only under
// the same spelling, without a trailing separator.
std::string directoryOf(const std::string& path) {
  auto cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// What has been forced to stable storage and what has only been written.
struct PowerModel {
  bool tracking = false;
  bool off = false;
  // Compared with `steps`, which counts from the start of tracking. Without a value the power
  // stays on.
  std::optional<std::int64_t> cutAfter;
  std::int64_t steps = 0;
  // The entries as running code sees them, synced or not. `directories` holds the same files as a
  // crash may see them.
  std::map<std::string, PowerFilePtr> entries;
  std::map<std::string, PowerDirectory> directories;

  // Null means the file is not tracked; callers then skip the bookkeeping.
  PowerFilePtr file(const std::string& path) const {
    auto it = entries.find(path);
    return it == entries.end() ? nullptr : it->second;
  }

  // Sets entries as one change of each directory involved.
  void change(const EntryChange& change) {
    // A rename inside one directory stays a single change, so a crash shows it whole or not at
    // all. Between two directories it becomes one change in each, and a crash may keep either
    // without the other.
    std::map<std::string, EntryChange> byDirectory;
    for (const auto& [path, file] : change) {
      if (file) {
        entries[path] = file;
      } else {
        entries.erase(path);
      }
      byDirectory[directoryOf(path)].emplace_back(path, file);
    }
    for (auto& [directory, part] : byDirectory) {
      directories[directory].unforced.push_back(std::move(part));
    }
  }

  // Both contents start empty, and the entry itself is unforced until its directory is synced.
  PowerFilePtr create(const std::string& path) {
    auto file = std::make_shared<PowerFile>();
    change({{path, file}});
    return file;
  }

  void syncDirectory(const std::string& path) {
    auto it = directories.find(path);
    if (it == directories.end()) return;
    // Forces the entries alone. The contents of the files they lead to stay as unforced as they
    // were.
    for (const EntryChange& change : it->second.unforced) apply(it->second.forced, change);
    it->second.unforced.clear();
  }

  static void apply(std::map<std::string, PowerFilePtr>& entries, const EntryChange& change) {
    for (const auto& [path, file] : change) {
      if (file) {
        entries[path] = file;
      } else {
        entries.erase(path);
      }
    }
  }
};

}  // namespace

// The state behind one file system: rules, counters, disk space and power model. The file system
// and its handles own it jointly, so a handle can go on using it after the file system object is
// gone.
class FaultInjectingFileSystem::Control {
 public:
  struct Fault {
    std::error_code error;
    // For a short or disk-full write: how many leading bytes still reach the
    // file before the error.
    std::size_t keepBytes = 0;
  };

  // One planned failure. A rule made with nth = 3 starts with skip = 2: two matching calls pass
  // and the third fails. A rule whose `times` has reached 0 stays in the list but no longer fires.
  struct Rule {
    Operation operation;
    std::string pathSuffix;
    std::int64_t skip;   // matching calls still to let through first
    std::int64_t times;  // failures still to inject; negative: unlimited
    std::error_code error;
    std::optional<std::size_t> keepBytes;  // set for short writes
  };

  // Counts a call and tells whether it fails. `secondPath` is the other
  // path of a rename; `changesDisk` tells whether the call counts as a step
  // towards a power cut.
  std::optional<Fault> decide(Operation operation, const std::string& path, const std::string& secondPath,
                              bool changesDisk) {
    // Counted before anything is decided, so calls that fail are included.
    ++calls[static_cast<std::size_t>(operation)];
    // Once the power is off every call fails, reads too, and no rule is used up.
    if (power.off) return Fault{ioError(), 0};
    if (power.tracking && changesDisk) {
      // With cutAfter = 2 the first two disk-changing calls pass as steps, and the third turns the
      // power off and fails without being counted as a step. This comes before the rules, so a
      // call that a rule makes fail still counts as a step.
      if (power.cutAfter && power.steps >= *power.cutAfter) {
        power.off = true;
        return Fault{ioError(), 0};
      }
      ++power.steps;
    }
    std::optional<Fault> fault;
    // The loop goes on after a match so that the other rules count this call as well. With one
    // rule for the first write and another for the second, the first write fires one and takes the
    // other's skip from 1 to 0, ready for the second write.
    for (Rule& rule : rules) {
      if (rule.operation != operation) continue;
      // For a rename, either path may match.
      if (!endsWith(path, rule.pathSuffix) &&
          (secondPath.empty() || !endsWith(secondPath, rule.pathSuffix))) {
        continue;
      }
      if (rule.skip > 0) {
        --rule.skip;
        continue;
      }
      // A rule that has its turn while another one fires keeps it.
      if (rule.times == 0 || fault) continue;
      // A negative count is never lowered, so such a rule fires until the rules are cleared.
      if (rule.times > 0) --rule.times;
      fault = Fault{rule.error, rule.keepBytes.value_or(0)};
    }
    return fault;
  }

  std::optional<Fault> decide(Operation operation, const std::string& path,
                              const std::string& secondPath = std::string()) {
    return decide(operation, path, secondPath, changesDisk(operation));
  }

  // Which operations count as steps towards a power cut. Open is listed because it can create or
  // empty a file; for plain reading, open() overrides this answer.
  static bool changesDisk(Operation operation) {
    switch (operation) {
      case Operation::CreateDirectories:
      case Operation::CreateFile:
      case Operation::DeleteFile:
      case Operation::Rename:
      case Operation::Open:
      case Operation::SyncDirectory:
      case Operation::Truncate:
      case Operation::Write:
      case Operation::Sync:
        return true;
      default:
        return false;
    }
  }

  // Like decide, for a write of `size` bytes; applies the disk space and
  // counts the bytes that are handed on.
  std::optional<Fault> decideWrite(const std::string& path, std::size_t size) {
    std::optional<Fault> fault = decide(Operation::Write, path);
    // With the power off nothing reaches the file, so neither disk space nor the byte count may
    // change.
    if (fault && power.off) return fault;
    // The rule's share is capped at the size of the write, which keeps the later bytes.first()
    // within its range.
    std::size_t keep = fault ? std::min(fault->keepBytes, size) : size;
    if (diskSpace) {
      auto fits = static_cast<std::size_t>(std::max<std::int64_t>(*diskSpace, 0));
      // With 10 bytes of space left, a write of 16 keeps 10 and fails as disk full, and the next
      // non-empty write keeps none. A fault already chosen by a rule keeps its own error and only
      // has its share lowered. An empty write still succeeds on a full disk.
      if (keep > fits) {
        keep = fits;
        if (!fault) fault = Fault{diskFullError(), 0};
      }
      *diskSpace -= static_cast<std::int64_t>(keep);
    }
    // From here keepBytes is the number of bytes to hand on, whichever limit set it.
    if (fault) fault->keepBytes = keep;
    bytesWritten += static_cast<std::int64_t>(keep);
    return fault;
  }

  std::vector<Rule> rules;
  std::array<std::int64_t, kOperationCount> calls{};
  std::int64_t bytesWritten = 0;
  // Without a value the space is unlimited. Only writes use it up; deleting or truncating gives
  // nothing back.
  std::optional<std::int64_t> diskSpace;
  PowerModel power;

 private:
  static bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
  }
};

namespace {

using Control = FaultInjectingFileSystem::Control;

std::exception_ptr injected(const Control::Fault& fault, const char* operation, const std::string& path) {
  return std::make_exception_ptr(
      std::system_error(fault.error, std::string("injected fault: ") + operation + " \"" + path + "\""));
}

// A future that has already failed, returned in place of calling the wrapped file system.
template <typename T>
Future<T> failed(const Control::Fault& fault, const char* operation, const std::string& path) {
  return Future<T>::failed(injected(fault, operation, path));
}

// A handle that asks the Control before each operation and mirrors its effect on the tracked file.
// The mirror is updated before the wrapped call is made and is not rolled back should that call
// fail by itself. The handle keeps its own position, as the model has to know where each write
// lands.
class FaultInjectingFile final : public RandomAccessFile {
 public:
  // `powerFile` is the tracked file the handle is open on, or null.
  FaultInjectingFile(std::shared_ptr<RandomAccessFile> inner, std::shared_ptr<Control> control,
                     PowerFilePtr powerFile)
      : inner_(std::move(inner)),
        control_(std::move(control)),
        powerFile_(std::move(powerFile)) {}

  // Where the handle starts, for the power bookkeeping.
  void setPowerPosition(std::int64_t position) { powerPosition_ = position; }

  const std::string& path() const override { return inner_->path(); }

  Future<std::int64_t> length() override {
    if (auto fault = control_->decide(Operation::Length, path())) {
      return failed<std::int64_t>(*fault, "length", path());
    }
    return inner_->length();
  }

  Future<std::int64_t> position() override {
    if (auto fault = control_->decide(Operation::Position, path())) {
      return failed<std::int64_t>(*fault, "position", path());
    }
    return inner_->position();
  }

  Future<void> setPosition(std::int64_t position) override {
    if (auto fault = control_->decide(Operation::SetPosition, path())) {
      return failed<void>(*fault, "seek", path());
    }
    // A negative position leaves the mirror alone and is left to the wrapped file to judge.
    if (powerFile_ && position >= 0) powerPosition_ = position;
    return inner_->setPosition(position);
  }

  Future<void> truncate(std::int64_t length) override {
    if (auto fault = control_->decide(Operation::Truncate, path())) {
      return failed<void>(*fault, "truncate", path());
    }
    // Only `written` changes, so the old length can come back in a crash until the next sync.
    // Growing fills with zeros.
    if (powerFile_ && length >= 0) powerFile_->written.resize(static_cast<std::size_t>(length));
    return inner_->truncate(length);
  }

  Future<std::size_t> readInto(std::uint8_t* buffer, std::size_t length) override {
    if (auto fault = control_->decide(Operation::Read, path())) {
      return failed<std::size_t>(*fault, "read", path());
    }
    // Moves the mirrored position by what the tracked content can supply. At position 8 of 10
    // bytes, a read of 5 moves it to 10; at or past the end it stays.
    if (powerFile_) {
      const auto size = static_cast<std::int64_t>(powerFile_->written.size());
      if (powerPosition_ < size) {
        powerPosition_ +=
            static_cast<std::int64_t>(std::min(length, static_cast<std::size_t>(size - powerPosition_)));
      }
    }
    return inner_->readInto(buffer, length);
  }

  Future<void> write(std::span<const std::uint8_t> bytes) override {
    std::optional<Control::Fault> fault = control_->decideWrite(path(), bytes.size());
    // decideWrite returns a fault whenever the power is off, so `fault` has a value here.
    if (control_->power.off) return failed<void>(*fault, "write", path());
    // Tracks the bytes that are handed on, so after a short write the model holds the same leading
    // part as the file.
    _trackWrite(fault ? bytes.first(fault->keepBytes) : bytes);
    if (!fault) return inner_->write(bytes);
    if (fault->keepBytes == 0) return failed<void>(*fault, "write", path());
    // Only the view of the bytes is passed along, so the caller's buffer must live until the
    // future completes, as for a plain write.
    return _writeThenFail(inner_, bytes.first(fault->keepBytes), injected(*fault, "write", path()));
  }

  Future<void> sync() override {
    if (auto fault = control_->decide(Operation::Sync, path())) {
      return failed<void>(*fault, "sync", path());
    }
    // Forces the content but not the entry: a new file can still be missing after a crash until
    // its directory is synced.
    if (powerFile_) powerFile_->forced = powerFile_->written;
    return inner_->sync();
  }

  Future<void> lock() override {
    if (auto fault = control_->decide(Operation::Lock, path())) {
      return failed<void>(*fault, "lock", path());
    }
    return inner_->lock();
  }

  Future<void> close() override {
    std::optional<Control::Fault> fault = control_->decide(Operation::Close, path());
    if (!fault) return inner_->close();
    // The wrapped handle is closed even when the close is to fail, so an injected fault leaves no
    // file open.
    return _closeThenFail(inner_, injected(*fault, "close", path()));
  }

  RandomAccessFile& inner() { return *inner_; }

 private:
  // The handle is held by the coroutine, so the operation finishes even if
  // this object is dropped first.
  static Future<void> _writeThenFail(std::shared_ptr<RandomAccessFile> inner,
                                     std::span<const std::uint8_t> bytes, std::exception_ptr error) {
    // Should the wrapped write fail by itself, its error is raised instead of the injected one.
    co_await inner->write(bytes);
    std::rethrow_exception(error);
  }

  static Future<void> _closeThenFail(std::shared_ptr<RandomAccessFile> inner, std::exception_ptr error) {
    co_await inner->close();
    std::rethrow_exception(error);
  }

  void _trackWrite(std::span<const std::uint8_t> bytes) {
    if (!powerFile_ || bytes.empty()) return;
    std::vector<std::uint8_t>& written = powerFile_->written;
    const auto end = static_cast<std::size_t>(powerPosition_) + bytes.size();
    // Writing past the end fills the gap with zeros. Four bytes at position 8 of a 5-byte file
    // give 12 bytes, of which 5 to 7 are zero. A write inside the content leaves the length alone.
    if (written.size() < end) written.resize(end);
    std::copy(bytes.begin(), bytes.end(), written.begin() + powerPosition_);
    powerPosition_ += static_cast<std::int64_t>(bytes.size());
  }

  std::shared_ptr<RandomAccessFile> inner_;
  std::shared_ptr<Control> control_;
  PowerFilePtr powerFile_;
  std::int64_t powerPosition_ = 0;
};

// Waits for the wrapped open and puts the fault-injecting handle around its result. If that open
// fails, its error passes through and no handle is made.
Future<std::unique_ptr<RandomAccessFile>> wrapOpened(Future<std::unique_ptr<RandomAccessFile>> opening,
                                                     std::shared_ptr<Control> control, PowerFilePtr powerFile,
                                                     std::int64_t powerPosition) {
  std::unique_ptr<RandomAccessFile> file = co_await opening;
  auto wrapped = std::make_unique<FaultInjectingFile>(std::shared_ptr<RandomAccessFile>(std::move(file)),
                                                      std::move(control), std::move(powerFile));
  wrapped->setPowerPosition(powerPosition);
  co_return wrapped;
}

// What a crash leaves of one file.
std::vector<std::uint8_t> crashedContent(const PowerFile& file, FaultInjectingFileSystem::CrashMode mode,
                                         std::mt19937& random) {
  using CrashMode = FaultInjectingFileSystem::CrashMode;
  const std::vector<std::uint8_t>& forced = file.forced;
  const std::vector<std::uint8_t>& written = file.written;
  // Random picks one of the other modes for each file, so one image can mix them.
  if (mode == CrashMode::Random) {
    static constexpr CrashMode kModes[] = {CrashMode::LoseUnforced, CrashMode::KeepUnforced,
                                           CrashMode::PartlyKept, CrashMode::Zeros, CrashMode::Garbage};
    mode = kModes[random() % std::size(kModes)];
  }
  switch (mode) {
    case CrashMode::LoseUnforced:
      return forced;
    case CrashMode::KeepUnforced:
      return written;
    case CrashMode::PartlyKept: {
      if (written.size() < forced.size()) {
        // An unforced truncation is kept or undone as a whole; the bytes
        // written since stay over the old ones.
        if (random() % 2 == 0) return written;
        // With 10 bytes forced and 6 written, the result is the 6 written bytes followed by forced
        // bytes 6 to 9.
        std::vector<std::uint8_t> undone = written;
        undone.insert(undone.end(), forced.begin() + static_cast<std::ptrdiff_t>(written.size()),
                      forced.end());
        return undone;
      }
      std::size_t unforced = written.size() - forced.size();
      // With 4 bytes forced and 10 written, this keeps between 4 and 10 bytes. They come from
      // `written`, so overwrites within the first 4 survive even without a sync.
      std::size_t kept = forced.size() + (unforced == 0 ? 0 : random() % (unforced + 1));
      return std::vector<std::uint8_t>(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(kept));
    }
    case CrashMode::Zeros:
    case CrashMode::Garbage: {
      std::vector<std::uint8_t> content = written;
      // Only bytes beyond the forced length are replaced: the file has its new length, but the
      // added part never arrived. Content that has not grown is returned as written.
      for (std::size_t i = forced.size(); i < content.size(); ++i) {
        content[i] = mode == CrashMode::Zeros ? 0 : static_cast<std::uint8_t>(random());
      }
      return content;
    }
    // Replaced by another mode above; the case only completes the switch.
    case CrashMode::Random:
      break;
  }
  return written;
}

}  // namespace

std::error_code FaultInjectingFileSystem::ioError() { return std::error_code(EIO, std::generic_category()); }

std::error_code FaultInjectingFileSystem::diskFullError() {
  return std::error_code(ENOSPC, std::generic_category());
}

FaultInjectingFileSystem::FaultInjectingFileSystem(std::shared_ptr<FileSystem> inner)
    : inner_(std::move(inner)),
      control_(std::make_shared<Control>()) {
  if (!inner_) throw std::invalid_argument("FaultInjectingFileSystem needs a file system to wrap");
}

void FaultInjectingFileSystem::failCall(Operation operation, int nth, std::string pathSuffix, int times,
                                        std::error_code error) {
  // nth counts matching calls made after the rule was added, not those since the file system was
  // built.
  if (nth < 1) throw std::invalid_argument("failCall: nth counts from 1");
  control_->rules.push_back(
      Control::Rule{operation, std::move(pathSuffix), nth - 1, times, error, std::nullopt});
}

void FaultInjectingFileSystem::failWrite(int nth, std::string pathSuffix) {
  failCall(Operation::Write, nth, std::move(pathSuffix));
}

void FaultInjectingFileSystem::shortWrite(int nth, std::size_t keepBytes, std::string pathSuffix) {
  if (nth < 1) throw std::invalid_argument("shortWrite: nth counts from 1");
  // Fires once. Setting keepBytes is what lets the leading bytes through; rules from failCall
  // leave it empty, which counts as 0.
  control_->rules.push_back(
      Control::Rule{Operation::Write, std::move(pathSuffix), nth - 1, 1, ioError(), keepBytes});
}

void FaultInjectingFileSystem::setDiskSpace(std::int64_t bytes) {
  control_->diskSpace = std::max<std::int64_t>(bytes, 0);
}

void FaultInjectingFileSystem::setUnlimitedDiskSpace() { control_->diskSpace.reset(); }

// Lifts the rules and the space limit. The counters stay, and so does the power model: a power cut
// is not undone.
void FaultInjectingFileSystem::clearFaults() {
  control_->rules.clear();
  control_->diskSpace.reset();
}

std::int64_t FaultInjectingFileSystem::calls(Operation operation) const {
  return control_->calls[static_cast<std::size_t>(operation)];
}

std::int64_t FaultInjectingFileSystem::bytesWritten() const { return control_->bytesWritten; }

void FaultInjectingFileSystem::trackPowerLoss(
    const std::map<std::string, std::vector<std::uint8_t>>& forcedFiles) {
  PowerModel& power = control_->power;
  // Starts afresh, with the power on and no steps taken. Handles opened earlier keep the tracked
  // file they had, or none, and do not join the new model.
  power = PowerModel();
  power.tracking = true;
  for (const auto& [path, bytes] : forcedFiles) {
    auto file = std::make_shared<PowerFile>();
    file->forced = bytes;
    // Listed files count as fully forced, entry included. An existing file left out is unknown to
    // the model and is tracked as new and empty once it is opened for writing.
    file->written = bytes;
    power.entries[path] = file;
    power.directories[directoryOf(path)].forced[path] = file;
  }
}

std::int64_t FaultInjectingFileSystem::powerSteps() const { return control_->power.steps; }

void FaultInjectingFileSystem::cutPowerAfter(std::int64_t steps) {
  if (!control_->power.tracking) throw std::logic_error("cutPowerAfter: power loss is not tracked");
  // Steps count from trackPowerLoss, not from this call. If that many have already been taken, the
  // next disk-changing call cuts the power.
  control_->power.cutAfter = std::max<std::int64_t>(steps, 0);
}

bool FaultInjectingFileSystem::powerIsOff() const { return control_->power.off; }

std::map<std::string, std::vector<std::uint8_t>> FaultInjectingFileSystem::crashImage(
    CrashMode mode, std::uint32_t seed) const {
  const PowerModel& power = control_->power;
  if (!power.tracking) throw std::logic_error("crashImage: power loss is not tracked");
  // The seed and the sorted maps fix the order of the draws, so the same state, mode and seed give
  // the same image.
  std::mt19937 random(seed);
  std::map<std::string, std::vector<std::uint8_t>> image;
  for (const auto& [directory, state] : power.directories) {
    std::map<std::string, PowerFilePtr> entries = state.forced;
    // A leading part of the changes is kept: all of them, none for LoseUnforced, or a random
    // number for Random, so 3 changes keep 0 to 3. A later change never survives without the
    // earlier ones of its directory.
    std::size_t kept = state.unforced.size();
    if (mode == CrashMode::LoseUnforced) kept = 0;
    if (mode == CrashMode::Random) kept = random() % (state.unforced.size() + 1);
    for (std::size_t i = 0; i < kept; ++i) PowerModel::apply(entries, state.unforced[i]);
    // A synced file appears only if an entry leading to it survived. After an unforced rename,
    // LoseUnforced shows it under the old name.
    for (const auto& [path, file] : entries) image[path] = crashedContent(*file, mode, random);
  }
  return image;
}

Future<bool> FaultInjectingFileSystem::directoryExists(const std::string& path) {
  if (auto fault = control_->decide(Operation::DirectoryExists, path)) {
    return failed<bool>(*fault, "stat", path);
  }
  return inner_->directoryExists(path);
}

Future<void> FaultInjectingFileSystem::createDirectories(const std::string& path) {
  if (auto fault = control_->decide(Operation::CreateDirectories, path)) {
    return failed<void>(*fault, "create directories", path);
  }
  return inner_->createDirectories(path);
}

Future<bool> FaultInjectingFileSystem::fileExists(const std::string& path) {
  if (auto fault = control_->decide(Operation::FileExists, path)) {
    return failed<bool>(*fault, "stat", path);
  }
  return inner_->fileExists(path);
}

Future<void> FaultInjectingFileSystem::createFile(const std::string& path) {
  if (auto fault = control_->decide(Operation::CreateFile, path)) {
    return failed<void>(*fault, "create", path);
  }
  PowerModel& power = control_->power;
  // A file already tracked keeps its content.
  if (power.tracking && !power.file(path)) power.create(path);
  return inner_->createFile(path);
}

Future<void> FaultInjectingFileSystem::deleteFile(const std::string& path) {
  if (auto fault = control_->decide(Operation::DeleteFile, path)) {
    return failed<void>(*fault, "delete", path);
  }
  PowerModel& power = control_->power;
  // Removes only the live entry. Until the directory is synced, a crash can bring the file back.
  if (power.tracking && power.file(path)) power.change({{path, nullptr}});
  return inner_->deleteFile(path);
}

Future<void> FaultInjectingFileSystem::rename(const std::string& from, const std::string& to) {
  if (auto fault = control_->decide(Operation::Rename, from, to)) {
    return failed<void>(*fault, "rename", from);
  }
  PowerModel& power = control_->power;
  // With equal paths the change would set the entry and then erase it, losing the file from the
  // model.
  if (power.tracking && from != to) {
    // The target is replaced in one step; an untracked source leaves an
    // untracked target.
    power.change({{to, power.file(from)}, {from, nullptr}});
  }
  return inner_->rename(from, to);
}

Future<ByteBuffer> FaultInjectingFileSystem::readFile(const std::string& path) {
  if (auto fault = control_->decide(Operation::ReadFile, path)) {
    return failed<ByteBuffer>(*fault, "read", path);
  }
  return inner_->readFile(path);
}

Future<std::unique_ptr<RandomAccessFile>> FaultInjectingFileSystem::open(const std::string& path,
                                                                         OpenMode mode) {
  // Opening for reading changes nothing on disk, so it must not count as a step towards a power
  // cut.
  if (auto fault = control_->decide(Operation::Open, path, std::string(), mode != OpenMode::Read)) {
    return failed<std::unique_ptr<RandomAccessFile>>(*fault, "open", path);
  }
  PowerModel& power = control_->power;
  PowerFilePtr file;
  std::int64_t position = 0;
  if (power.tracking) {
    file = power.file(path);
    // A read-only open of an untracked file leaves `file` null, and the handle then does no power
    // bookkeeping.
    if (!file && mode != OpenMode::Read) file = power.create(path);
    // Empties the written content only; the forced content can still come back in a crash.
    if (file && mode == OpenMode::ReadWriteTruncate) file->written.clear();
    // Appending starts at the end of the tracked content; the other modes start at 0.
    if (file && mode == OpenMode::Append) position = static_cast<std::int64_t>(file->written.size());
  }
  return wrapOpened(inner_->open(path, mode), control_, std::move(file), position);
}

Future<void> FaultInjectingFileSystem::syncDirectory(const std::string& path) {
  if (auto fault = control_->decide(Operation::SyncDirectory, path)) {
    return failed<void>(*fault, "sync directory", path);
  }
  if (control_->power.tracking) control_->power.syncDirectory(path);
  return inner_->syncDirectory(path);
}

Future<bool> FaultInjectingFileSystem::isSameFile(RandomAccessFile& file, const std::string& path) {
  if (auto fault = control_->decide(Operation::IsSameFile, path)) {
    return failed<bool>(*fault, "stat", path);
  }
  // The wrapped file system has to be given the handle it made itself, so the wrapper is taken off
  // first. Other handles are passed on as they are.
  auto* wrapped = dynamic_cast<FaultInjectingFile*>(&file);
  return inner_->isSameFile(wrapped != nullptr ? wrapped->inner() : file, path);
}

}  // namespace tesk
