// Opening a box reads its file in pieces: the outcome must be that of
// parsing the whole file at once and inserting frame by frame, wherever the
// pieces end, whatever the file holds, and whichever file operation fails.
// A file that is mostly dead frames is compacted after it opens.

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "binary/frame_helper.h"
#include "binary_test_util.h"
#include "box/box_base_impl.h"
#include "box/change_notifier.h"
#include "box/key_comparator.h"
#include "box/keystore.h"
#include "io/frame_io_helper.h"
#include "platform/fault_injecting_file_system.h"
#include "temp_dir.h"
#include "tesk/async/event_loop.h"
#include "tesk/tesk_impl.h"

namespace tesk {
namespace {

using testing::ByteVector;
using testing::defaultRegistry;
using testing::encodeFrames;
using testing::rawFrame;
using Operation = FaultInjectingFileSystem::Operation;

// Frames of integer and string keys in random order, with overwrites,
// deletions (of present and absent keys) and values of every size up to
// `largest` bytes.
std::vector<KeyedFrame> randomFrames(std::mt19937& random, std::size_t count, std::size_t largest) {
  std::vector<KeyedFrame> frames;
  const std::size_t keys = count / 3 + 1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t k = random() % keys;
    std::string text = "key-";
    text += std::to_string(k);
    Key key = k % 2 == 0 ? Key(static_cast<std::int64_t>(k)) : Key(text);
    if (random() % 5 == 0) {
      frames.push_back(KeyedFrame::deletion(std::move(key)));
    } else {
      const std::size_t size = random() % 7 == 0 ? random() % (largest + 1) : random() % 40;
      frames.push_back(
          KeyedFrame::make(std::move(key), Value(std::string(size, static_cast<char>('a' + i % 26)))));
    }
  }
  return frames;
}

// Every entry, its frame's value, length and offset, and the counts.
void expectEqualStores(const Keystore& expected, const Keystore& actual) {
  ASSERT_EQ(actual.length(), expected.length());
  EXPECT_EQ(actual.deletedEntries(), expected.deletedEntries());
  EXPECT_EQ(actual.autoIncrementKey(), expected.autoIncrementKey());
  auto a = expected.entries().begin();
  auto b = actual.entries().begin();
  for (; a != expected.entries().end(); ++a, ++b) {
    ASSERT_EQ(b->key(), a->key());
    EXPECT_EQ(b->value()->value(), a->value()->value());
    EXPECT_EQ(b->value()->length, a->value()->length);
    EXPECT_EQ(b->value()->offset, a->value()->offset);
  }
}

// Loads `bytes` from a real file, and frame by frame from memory, into
// stores that hold `already`; both must give the same result, the same
// error and the same store.
void expectLoadsAsFrameByFrame(const ByteVector& bytes, const std::vector<KeyedFrame>& already = {}) {
  testing::TempDir dir;
  const std::string path = dir.file("load.tesk");
  testing::writeBytes(path, bytes);
  RunLoop loop;
  auto fileSystem = makePlatformFileSystem(loop);
  ChangeNotifier notifierA;
  ChangeNotifier notifierB;
  ChangeNotifier notifierC;
  Keystore expected(notifierA, defaultKeyComparator);
  Keystore fromFile(notifierB, defaultKeyComparator);
  Keystore fromMemory(notifierC, defaultKeyComparator);
  for (Keystore* store : {&expected, &fromFile, &fromMemory}) {
    for (const KeyedFrame& frame : already) store->insert(frame, false);
  }
  auto outcome = [](auto&& load) {
    try {
      return std::to_string(load());
    } catch (const std::exception& e) { return std::string("error: ") + e.what(); }
  };
  const std::string wanted =
      outcome([&] { return FrameHelper::framesFromBytes(bytes, expected, defaultRegistry()); });
  FrameIoHelper helper;
  EXPECT_EQ(outcome([&] {
              return loop.run(helper.framesFromFile(*fileSystem, path, fromFile, defaultRegistry()));
            }),
            wanted);
  EXPECT_EQ(outcome([&] { return FrameIoHelper::loadFrames(bytes, fromMemory, defaultRegistry()); }), wanted);
  expectEqualStores(expected, fromFile);
  expectEqualStores(expected, fromMemory);
}

TEST(LoadInPieces, GivesWhatFrameByFrameGivesWhateverTheFileHolds) {
  // Files of several pieces, so that frames straddle the ends of pieces,
  // one of them with frames larger than a piece.
  std::mt19937 random(7);
  const ByteVector good = encodeFrames(randomFrames(random, 40000, 600));
  const ByteVector huge = encodeFrames(randomFrames(random, 300, 3 * FrameIoHelper::kPieceSize / 2));
  ASSERT_GT(good.size(), 2 * FrameIoHelper::kPieceSize);
  ByteVector cut = good;
  cut.resize(good.size() - 3);
  ByteVector cutLengthField = good;
  cutLengthField.insert(cutLengthField.end(), {0x20, 0x00});
  ByteVector damagedMiddle = good;
  damagedMiddle[good.size() / 2] ^= 0x40;
  ByteVector damagedStart = good;
  damagedStart[9] ^= 0x01;
  const ByteVector defectEarly = testing::concat(
      {encodeFrames(randomFrames(random, 50, 40)), rawFrame(testing::hexBytes("00 03 00 00 00 63")), good});
  const ByteVector defectLate = testing::concat(
      {good, rawFrame(testing::hexBytes("01 02 C3 28 00")), encodeFrames(randomFrames(random, 50, 40))});
  const ByteVector lengthBeyondTheEnd = testing::concat({good, testing::hexBytes("FF FF FF 00 00 00 00 00")});
  const struct {
    const char* name;
    const ByteVector* bytes;
  } cases[] = {
      {"good", &good},
      {"frames larger than a piece", &huge},
      {"cut last frame", &cut},
      {"cut length field", &cutLengthField},
      {"damaged middle", &damagedMiddle},
      {"damaged first frame", &damagedStart},
      {"defect among the first frames", &defectEarly},
      {"defect behind every good frame", &defectLate},
      {"length beyond the end", &lengthBeyondTheEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectLoadsAsFrameByFrame(*c.bytes);
  }
  expectLoadsAsFrameByFrame({});
  // A store that holds entries already: the file's deletions and overwrites
  // of its keys count against them.
  std::mt19937 before(9);
  expectLoadsAsFrameByFrame(good, randomFrames(before, 3000, 40));
}

TEST(LoadInPieces, OrdersManyKeysThatShareLongPartsAsFrameByFrame) {
  // Enough frames for the sort of the largest loads, with string keys that
  // agree on more leading bytes than the sort looks at and differ after
  // them, non-ASCII keys, integer keys, overwrites and deletions.
  std::mt19937 random(3);
  std::vector<KeyedFrame> frames;
  const char* const stems[] = {
      "", "a", "same sixteen bytes and then ", "\xC3\xA9t\xC3\xA9 ", "\xEF\xBC\xA1", "\xF0\x9F\x98\x80"};
  for (int i = 0; i < 300000; ++i) {
    const auto k = static_cast<std::int64_t>(random() % 200000);
    if (k % 5 == 0) {
      frames.push_back(KeyedFrame::make(Key(k), Value(i)));
      continue;
    }
    std::string text = stems[static_cast<std::size_t>(k) % std::size(stems)];
    text += std::to_string(k);
    if (random() % 6 == 0) {
      frames.push_back(KeyedFrame::deletion(Key(text)));
    } else {
      frames.push_back(KeyedFrame::make(Key(text), Value(i)));
    }
  }
  expectLoadsAsFrameByFrame(encodeFrames(frames));
}

// A box on a file system that fails on request, with a model of what it
// holds.
class OpenFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    faults = std::make_shared<FaultInjectingFileSystem>(makePlatformFileSystem(loop));
    registry.init(dir.path(), faults);
    auto box = open();
    // Two pieces and more, with overwrites and a deletion.
    Entries entries;
    for (int i = 0; i < 12000; ++i) entries.emplace_back(Key(name(i)), Value(std::string(100, 'v')));
    loop.run(box->putAll(std::move(entries)));
    loop.run(box->put(Key("k7"), Value("seven")));
    loop.run(box->put(Key(3), Value(3)));
    loop.run(box->putAll({{Key("k8"), Value()}}));
    loop.run(box->close());
  }

  std::shared_ptr<BoxBaseImpl> open() {
    return std::static_pointer_cast<BoxBaseImpl>(loop.run(registry.openBox("b")));
  }

  static std::string name(int i) {
    std::string text = "k";
    text += std::to_string(i);
    return text;
  }

  void expectModel(BoxBaseImpl& box) {
    EXPECT_EQ(box.length(), 12001);
    EXPECT_EQ(box.get(Key("k7")), Value("seven"));
    EXPECT_EQ(box.get(Key("k11999")), Value(std::string(100, 'v')));
    EXPECT_EQ(box.get(Key(3)), Value(3));
    EXPECT_TRUE(box.get(Key("k8")).isNull());
  }

  testing::TempDir dir;
  RunLoop loop;
  TeskImpl registry;
  std::shared_ptr<FaultInjectingFileSystem> faults;
};

TEST_F(OpenFaultTest, AFailedFileOperationFailsTheOpeningAndTheNextOpeningLoadsAll) {
  // Each call of each file operation of an opening, failed once and for
  // good: the opening fails (a failed lock reads as a box open elsewhere)
  // or, where the call is not needed, succeeds; either way the box file is
  // unchanged, and an opening without faults loads everything.
  const std::vector<std::uint8_t> before = testing::readBytes(dir.file("b.tesk"));
  for (const Operation operation : {Operation::Open, Operation::Length, Operation::Read,
                                    Operation::SetPosition, Operation::Lock, Operation::Close}) {
    for (const int times : {1, FaultInjectingFileSystem::kEveryTime}) {
      const std::int64_t calls = [&] {
        const std::int64_t start = faults->calls(operation);
        auto box = open();
        const std::int64_t made = faults->calls(operation) - start;
        loop.run(box->close());
        return made;
      }();
      for (int nth = 1; nth <= calls; ++nth) {
        SCOPED_TRACE(std::to_string(static_cast<int>(operation)) + " call " + std::to_string(nth) +
                     " times " + std::to_string(times));
        faults->failCall(operation, nth, "", times);
        try {
          auto box = open();
          expectModel(*box);
          loop.run(box->close());
        } catch (const std::exception&) {}
        faults->clearFaults();
        loop.runUntilIdle();
        EXPECT_EQ(testing::readBytes(dir.file("b.tesk")), before);
        auto box = open();
        expectModel(*box);
        loop.run(box->close());
      }
    }
  }
}

// The application's box as a long use leaves it when nothing compacted it:
// sixty dead copies of each of its two frames before the live ones.
ByteVector mostlyDeadFile() {
  std::vector<KeyedFrame> frames;
  for (int copy = 0; copy <= 60; ++copy) {
    std::string queues = "queues ";
    queues += std::to_string(copy);
    frames.push_back(KeyedFrame::make("QUEUES", Value(queues)));
    frames.push_back(KeyedFrame::make("QUEUE", Value(copy)));
  }
  return encodeFrames(frames);
}

TEST(CompactionAfterOpening, LeavesOnlyTheLiveFramesWithoutDelayingTheOpening) {
  testing::TempDir dir;
  testing::writeBytes(dir.file("b.tesk"), mostlyDeadFile());
  RunLoop loop;
  TeskImpl registry;
  registry.init(dir.path());
  auto box = loop.run(registry.openBox("b"));
  EXPECT_EQ(box->get("QUEUE"), Value(60));
  loop.runUntilIdle();
  const ByteVector live =
      encodeFrames({KeyedFrame::make("QUEUES", Value("queues 60")), KeyedFrame::make("QUEUE", Value(60))});
  EXPECT_EQ(testing::readBytes(dir.file("b.tesk")), live);
  // The next write goes behind the live frames.
  loop.run(box->put("QUEUE", Value(61)));
  loop.run(box->close());
  box = loop.run(registry.openBox("b"));
  EXPECT_EQ(box->get("QUEUES"), Value("queues 60"));
  EXPECT_EQ(box->get("QUEUE"), Value(61));
  loop.run(box->close());
}

TEST(CompactionAfterOpening, AFailureGoesToTheHookAndLeavesTheBoxUsable) {
  testing::TempDir dir;
  const ByteVector before = mostlyDeadFile();
  testing::writeBytes(dir.file("b.tesk"), before);
  RunLoop loop;
  auto faults = std::make_shared<FaultInjectingFileSystem>(makePlatformFileSystem(loop));
  TeskImpl registry;
  registry.init(dir.path(), faults);
  std::vector<std::exception_ptr> unhandled;
  UnhandledErrorHook previous =
      setUnhandledErrorHook([&unhandled](std::exception_ptr error) { unhandled.push_back(error); });
  // The compaction file cannot be made.
  faults->failCall(Operation::Open, 1, ".teskc");
  auto box = loop.run(registry.openBox("b"));
  loop.runUntilIdle();
  setUnhandledErrorHook(std::move(previous));
  ASSERT_EQ(unhandled.size(), 1u);
  EXPECT_THROW(std::rethrow_exception(unhandled[0]), std::system_error);
  EXPECT_EQ(testing::readBytes(dir.file("b.tesk")), before);
  EXPECT_EQ(box->get("QUEUE"), Value(60));
  loop.run(box->put("QUEUE", Value(61)));
  loop.run(box->close());
  box = loop.run(registry.openBox("b"));
  EXPECT_EQ(box->get("QUEUE"), Value(61));
  EXPECT_EQ(box->get("QUEUES"), Value("queues 60"));
  loop.run(box->close());
}

}  // namespace
}  // namespace tesk
