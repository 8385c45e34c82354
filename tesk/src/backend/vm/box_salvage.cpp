/*
 * Builds a new box file from the frames of another that can still be read. The scan feeds each
 * readable frame to an in-memory key store, which settles what survives, and collects the damaged
 * ranges for the result. The survivors' original bytes are then gathered in one buffer and written
 * to the target.
 */
#include "tesk/box_salvage.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "box/change_notifier.h"
#include "box/key_comparator.h"
#include "box/keystore.h"
#include "io/frame_scanner.h"
#include "tesk/tesk_error.h"

namespace tesk {

namespace {

std::string directoryOf(const std::string& path) {
  // A bare file name yields ".", so there is still a directory to sync.
  const auto cut = path.find_last_of(std::string("/") + pathSeparator());
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

}  // namespace

Future<SalvageResult> salvageBoxFile(FileSystem& fileSystem, std::string source, std::string target,
                                     const TypeRegistry& registry, ScanProgress onProgress) {
  // Checked first because the open below truncates whatever has this name.
  bool taken = co_await fileSystem.fileExists(target);
  if (!taken) taken = co_await fileSystem.directoryExists(target);
  if (taken) throw TeskError("The file " + target + " already exists.");
  const ByteBuffer bytes = co_await fileSystem.readFile(source);

  // The key store applies the frames as opening a box does: the last frame
  // of a key wins, a deletion removes it.
  SalvageResult result;
  ChangeNotifier notifier;
  Keystore keystore(notifier, defaultKeyComparator);
  scanFrames(
      bytes.span(), registry,
      [&](KeyedFrame frame) {
        ++result.framesRead;
        keystore.insert(std::move(frame), false);
      },
      [&](const DamagedRange& range) { result.skipped.push_back(range); }, onProgress);

  std::vector<FramePtr> kept;
  kept.reserve(static_cast<std::size_t>(keystore.length()));
  for (const FramePtr& frame : keystore.frames()) kept.push_back(frame);
  std::sort(kept.begin(), kept.end(),
            [](const FramePtr& a, const FramePtr& b) { return a->offset < b->offset; });
  std::vector<std::uint8_t> out;
  for (const FramePtr& frame : kept) {
    // Offsets and lengths refer to the source: survivors at 0 (20 bytes) and 50 (30 bytes) become
    // 50 adjoining bytes.
    const auto from = bytes.span().begin() + frame->offset;
    out.insert(out.end(), from, from + frame->length);
  }
  result.framesKept = static_cast<std::int64_t>(kept.size());

  std::unique_ptr<RandomAccessFile> file = co_await fileSystem.open(target, OpenMode::ReadWriteTruncate);
  // A coroutine cannot co_await inside a catch handler, so the exception is stored and the cleanup
  // runs afterwards.
  std::exception_ptr failure;
  try {
    co_await file->write(out);
    co_await file->sync();
    co_await file->close();
    co_await fileSystem.syncDirectory(directoryOf(target));
  } catch (...) { failure = std::current_exception(); }
  if (failure) {
    // A partial box would pass for what was salvaged.
    try {
      co_await file->close();
      co_await fileSystem.deleteFile(target);
    } catch (...) {}
    std::rethrow_exception(failure);
  }
  co_return result;
}

}  // namespace tesk
