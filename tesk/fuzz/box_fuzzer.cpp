// A box whose file holds arbitrary bytes: opened, written to (also while
// chosen file operations fail), compacted, closed and opened again. The first opening either refuses the file
// (a frame that passes its checksum but cannot be decoded) and leaves it
// untouched, or loads its good frames and cuts the rest off, keeping the
// cut bytes in a side file when intact frames followed the damage. The
// second opening must load exactly the keys and values the box held in
// memory when it was closed, and find nothing to cut.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "backend/vm/damaged_tail.h"
#include "backend/vm/storage_backend_vm.h"
#include "binary/binary_reader_impl.h"
#include "box/box_base_impl.h"
#include "fuzz_support.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/memory_file_system.h"
#include "tesk/async/future.h"
#include "tesk/tesk_impl.h"

namespace {

using namespace tesk;
using ByteVector = std::vector<std::uint8_t>;

constexpr const char* kDirectory = "/db";
constexpr const char* kBoxFile = "/db/b.tesk";
constexpr const char* kCompactionFile = "/db/b.teskc";

using Contents = std::vector<std::pair<Key, Value>>;

// With TESK_FUZZ_TRACE set, each step is described on standard error, for
// looking into a finding.
const bool kTrace = std::getenv("TESK_FUZZ_TRACE") != nullptr;

void trace(const std::string& line) {
  if (kTrace) std::fprintf(stderr, "%s\n", line.c_str());
}

std::string describe(const Contents& contents) {
  std::string text;
  for (const auto& [key, value] : contents) {
    text += " [" + key.toString() + "]=" + value.toString().substr(0, 20);
  }
  return text;
}

Contents contentsOf(const BoxBaseImpl& box) {
  Contents contents;
  for (const auto& entry : box.keystore().entries()) {
    contents.emplace_back(entry.key(), entry.value()->value());
  }
  return contents;
}

// A key: mostly from a small set, so that writes meet earlier ones.
Key nextKey(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return Key(in.ConsumeIntegralInRange<std::int64_t>(0, 7));
    case 1:
      return Key(in.ConsumeIntegral<std::uint32_t>());
    case 2:
      return Key(std::string(1, static_cast<char>('a' + in.ConsumeIntegralInRange<int>(0, 5))));
    default:
      return Key(in.ConsumeRandomLengthString(300));
  }
}

// A value decoded from the next bytes, as a box file would hold it; a plain
// integer when they decode to nothing.
Value nextValue(FuzzedDataProvider& in, const TypeRegistry& registry) {
  const ByteVector encoded = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 96));
  Value value;
  if (!encoded.empty() && fuzz::decodes([&] {
        BinaryReaderImpl reader(encoded, registry);
        value = reader.read();
      })) {
    return value;
  }
  return Value(in.ConsumeIntegral<std::int32_t>());
}

// Waits for a write; a value or key the format cannot hold is refused with
// TeskError, an injected fault fails it with std::system_error, and the box
// stays usable.
void await(RunLoop& loop, Future<void> write) {
  try {
    loop.run(std::move(write));
    trace("  done");
  } catch (const TeskError& e) {
    trace(std::string("  refused: ") + e.what());
  } catch (const std::system_error& e) { trace(std::string("  failed: ") + e.what()); }
}

// Makes one coming file operation fail. One fault per run: a box is meant
// to come through any single failure with what it holds in memory and on
// disk in step. (After several in a row, such as a failed append whose cut
// fails and then a failed close of the data handle, the cut cannot be
// made, and the failed append's frames are read at the next opening.)
void injectFault(FuzzedDataProvider& in, FaultInjectingFileSystem& faults) {
  using Operation = FaultInjectingFileSystem::Operation;
  static constexpr Operation kOperations[] = {
      Operation::Write, Operation::Truncate, Operation::SetPosition,   Operation::Sync, Operation::Rename,
      Operation::Open,  Operation::Close,    Operation::SyncDirectory, Operation::Read,
  };
  static constexpr const char* kSuffixes[] = {"", "b.tesk", "b.teskc"};
  const int nth = in.ConsumeIntegralInRange<int>(1, 3);
  const char* suffix = kSuffixes[in.ConsumeIntegralInRange<std::size_t>(0, 2)];
  if (in.ConsumeBool()) {
    const auto keep = in.ConsumeIntegralInRange<std::size_t>(0, 300);
    trace("short write " + std::to_string(nth) + " keeping " + std::to_string(keep) + " on '" + suffix + "'");
    faults.shortWrite(nth, keep, suffix);
  } else {
    const auto operation = in.ConsumeIntegralInRange<std::size_t>(0, std::size(kOperations) - 1);
    trace("fail call " + std::to_string(nth) + " of operation #" + std::to_string(operation) + " on '" +
          suffix + "'");
    faults.failCall(kOperations[operation], nth, suffix);
  }
}

void checkRecovery(const MemoryFileSystem& memory, StorageBackendVm& backend, const ByteVector& original) {
  const std::int64_t cut = backend.recoveryOffset();
  std::vector<std::string> sides;
  for (const std::string& path : memory.files()) {
    if (path.find(kDamagedSuffix) != std::string::npos) sides.push_back(path);
  }
  const ByteVector now = *memory.file(kBoxFile);
  if (cut == -1) {
    fuzz::check(now == original, "a whole box file was changed by opening it");
    fuzz::check(sides.empty(), "a side file for a whole box file");
    return;
  }
  fuzz::check(cut >= 0 && static_cast<std::size_t>(cut) < original.size(), "cut outside the file");
  const auto at = static_cast<std::ptrdiff_t>(cut);
  fuzz::check(now == ByteVector(original.begin(), original.begin() + at), "the cut kept the wrong bytes");
  // Damage, or a file with no good frame at its start, is kept; only a
  // torn tail behind good frames is not.
  const auto cutAt = static_cast<std::size_t>(cut);
  if (keepsCutBytes(std::span(original).subspan(cutAt), cutAt)) {
    fuzz::check(sides.size() == 1, "damage in the middle or an emptied file left no side file");
    fuzz::check(*memory.file(sides[0]) == ByteVector(original.begin() + at, original.end()),
                "the side file does not hold exactly the cut bytes");
  } else {
    fuzz::check(sides.empty(), "a torn tail left a side file");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto flags = in.ConsumeIntegral<std::uint8_t>();
  ByteVector file = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 1 << 16));
  if ((flags & 1) != 0) file = fuzz::withRepairedChecksums(file);

  RunLoop loop;
  auto memory = std::make_shared<MemoryFileSystem>(loop);
  auto faults = std::make_shared<FaultInjectingFileSystem>(memory);
  // Bit 1: only a compaction file was left (it becomes the box file);
  // bit 2: a compaction file was left beside the box file (it is deleted).
  if ((flags & 2) != 0) {
    memory->setFile(kCompactionFile, file);
  } else {
    memory->setFile(kBoxFile, file);
    if ((flags & 4) != 0) memory->setFile(kCompactionFile, ByteVector{1, 2, 3});
  }

  Contents expected;
  {
    TeskImpl registry;
    registry.init(kDirectory, faults);
    std::shared_ptr<BoxBaseImpl> box;
    const bool opened =
        fuzz::decodes([&] { box = std::static_pointer_cast<BoxBaseImpl>(loop.run(registry.openBox("b"))); });
    loop.runUntilIdle();
    if (!opened) {
      fuzz::check(memory->file(kBoxFile) == file, "a box that did not open changed its file");
      return 0;
    }
    fuzz::check(!memory->file(kCompactionFile), "a compaction file is left after opening");
    checkRecovery(*memory, static_cast<StorageBackendVm&>(box->backend()), file);

    bool faultInjected = false;
    while (in.remaining_bytes() > 0) {
      switch (in.ConsumeIntegralInRange<int>(0, 5)) {
        case 0: {
          Key key = nextKey(in);
          trace("put [" + key.toString() + "]");
          await(loop, box->put(std::move(key), nextValue(in, registry)));
          break;
        }
        case 1: {
          Entries entries;
          const int n = in.ConsumeIntegralInRange<int>(0, 4);
          for (int i = 0; i < n; ++i) {
            Key key = nextKey(in);
            entries.emplace_back(std::move(key), nextValue(in, registry));
          }
          trace("putAll of " + std::to_string(entries.size()));
          await(loop, box->putAll(std::move(entries)));
          break;
        }
        case 2:
          trace("compact");
          await(loop, box->compact());
          break;
        case 3:
          trace("add");
          try {
            trace("  added [" + std::to_string(loop.run(box->add(nextValue(in, registry)))) + "]");
          } catch (const TeskError& e) {
            trace(std::string("  refused: ") + e.what());
          } catch (const std::system_error& e) { trace(std::string("  failed: ") + e.what()); }
          break;
        case 4:
          if (!faultInjected) injectFault(in, *faults);
          faultInjected = true;
          break;
        default: {
          // A compaction between two writes, none awaited before the next.
          Key first = nextKey(in);
          trace("put [" + first.toString() + "], compact, put, then wait");
          Future<void> a = box->put(std::move(first), nextValue(in, registry));
          Future<void> compaction = box->compact();
          Key second = nextKey(in);
          Future<void> b = box->put(std::move(second), nextValue(in, registry));
          await(loop, std::move(a));
          await(loop, std::move(compaction));
          await(loop, std::move(b));
          break;
        }
      }
    }
    expected = contentsOf(*box);
    trace("in memory:" + describe(expected));
    faults->clearFaults();
    loop.run(box->close());
  }

  TeskImpl registry;
  registry.init(kDirectory, memory);
  auto box = std::static_pointer_cast<BoxBaseImpl>(loop.run(registry.openBox("b")));
  fuzz::check(static_cast<StorageBackendVm&>(box->backend()).recoveryOffset() == -1,
              "a box written by the engine needs recovery");
  const Contents loaded = contentsOf(*box);
  trace("reopened: " + describe(loaded));
  fuzz::check(loaded.size() == expected.size(), "the reopened box holds another number of keys");
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    fuzz::check(loaded[i].first == expected[i].first, "the reopened box holds other keys");
    fuzz::check(fuzz::sameValue(loaded[i].second, expected[i].second), "the reopened box holds other values");
  }
  loop.run(box->close());
  return 0;
}
