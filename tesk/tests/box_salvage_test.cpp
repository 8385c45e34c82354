// Salvage of damaged box files: real files in a temporary directory,
// damaged at many offsets, salvaged into new boxes that are then opened.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "binary/binary_writer_impl.h"
#include "binary/frame.h"
#include "box/box_base_impl.h"
#include "crafted_frames.h"
#include "crypto/crc32.h"
#include "io/frame_scanner.h"
#include "temp_dir.h"
#include "tesk/async/future.h"
#include "tesk/box_salvage.h"
#include "tesk/platform/file_system.h"
#include "tesk/tesk_error.h"
#include "tesk/tesk_impl.h"

namespace tesk {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::nestUndecodableFrames;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// A box file of frames of several sizes: keys written more than once, a
// deletion, integer and string keys.
struct SampleFile {
  Bytes bytes;
  std::vector<KeyedFrame> frames;  // in file order, with offset and length
};

// Builds 23 frames: three rounds of six string keys and one integer key (21), then a deletion of
// key2 and the frame of "last". Nine keys are live at the end: five string keys, the integers 100
// to 102, and "last". The text lengths cycle through 3, 14, 25 and 36 characters, and the round
// number is appended to each, so two frames of one key never hold the same value.
SampleFile sampleFile(const TypeRegistry& registry) {
  SampleFile file;
  BinaryWriterImpl writer(registry);
  auto add = [&](KeyedFrame frame) {
    // The offset has to be taken before the frame is written, because writing moves the writer's
    // position to the end of the frame. The tests use offset and length to find each frame's bytes
    // again.
    frame->offset = static_cast<std::int64_t>(writer.position());
    frame->length = writer.writeFrame(frame);
    file.frames.push_back(frame);
  };
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < 6; ++k) {
      const std::string text(static_cast<std::size_t>(3 + 11 * ((k + round) % 4)), 'a' + k);
      add(KeyedFrame::make(Key("key" + std::to_string(k)), Value(text + std::to_string(round))));
    }
    add(KeyedFrame::make(Key(std::int64_t{100 + round}), Value(std::int64_t{round * 1000})));
  }
  add(KeyedFrame::deletion(Key("key2")));
  add(KeyedFrame::make(Key("last"), Value(List{{Value(true), Value(), Value(2.5)}})));
  auto bytes = writer.toBytes();
  file.bytes.assign(bytes.begin(), bytes.end());
  return file;
}

class BoxSalvageTest : public ::testing::Test {
 protected:
  void SetUp() override { fileSystem = makePlatformFileSystem(loop); }

  // Runs the salvage to its end on the loop, so an error of the salvage is thrown here, which the
  // test with an existing target depends on.
  SalvageResult salvage(const std::string& source, const std::string& target) {
    return loop.run(salvageBoxFile(*fileSystem, source, target, formats));
  }

  // The file system is built on the loop and is declared after it, so it is destroyed first, while
  // the loop still exists.
  TempDir dir;
  RunLoop loop;
  TeskImpl formats;
  std::shared_ptr<FileSystem> fileSystem;
};

// Slides a window of 6 damaged bytes over the file in steps of 5. Neighbouring windows overlap by
// one byte, so damage falls inside frames, on their length fields and across the border of two
// frames.
TEST_F(BoxSalvageTest, EveryFrameOutsideTheDamageComesBackWithTheLastValueOfItsKey) {
  const SampleFile sample = sampleFile(formats);
  const std::string source = dir.file("source.tesk");
  constexpr std::size_t kDamage = 6;
  int salvaged = 0;
  for (std::size_t at = 0; at + kDamage <= sample.bytes.size(); at += 5) {
    SCOPED_TRACE("damage at " + std::to_string(at));
    Bytes damaged = sample.bytes;
    // XOR with a nonzero mask changes every byte of the window, so no damaged byte can keep its
    // old value by chance.
    for (std::size_t i = at; i < at + kDamage; ++i) damaged[i] ^= 0x5A;
    writeBytes(source, damaged);

    // What must come back: the frames that the damage did not touch,
    // applied in file order.
    std::unordered_map<Key, FramePtr, KeyHash> expected;
    std::int64_t untouched = 0;
    for (const KeyedFrame& frame : sample.frames) {
      const auto start = static_cast<std::size_t>(frame->offset);
      // Both ranges are half open. With damage at 10, bytes 10 to 15 are hit: a frame that ends at
      // 10 or starts at 16 counts as untouched, one that starts at 15 does not.
      if (start + frame->length <= at || start >= at + kDamage) {
        ++untouched;
        // An undamaged deletion removes what earlier frames of its key put in. When the damage
        // hits the deletion of key2 itself, the last undamaged value of key2 is expected to come
        // back.
        if (frame->deleted) {
          expected.erase(frame.key);
        } else {
          expected[frame.key] = frame.frame;
        }
      }
    }

    // Each position gets a target of its own, since salvage refuses a target that already exists.
    // The same name then opens the result as a box in that directory.
    const std::string name = "out" + std::to_string(salvaged++);
    const SalvageResult result = salvage(source, dir.file(name + ".tesk"));
    // Deletions count as frames read but not as frames kept, and neither do overwritten values, so
    // the two numbers differ even where the damage is small.
    EXPECT_EQ(result.framesRead, untouched);
    EXPECT_EQ(result.framesKept, static_cast<std::int64_t>(expected.size()));
    // Damage across a frame border spoils two frames, yet it must be reported as one range. That
    // range may be wider than the damage, because it covers whole frames, but it has to contain
    // all 6 bytes.
    ASSERT_EQ(result.skipped.size(), 1u);
    EXPECT_LE(result.skipped[0].offset, static_cast<std::int64_t>(at));
    EXPECT_GE(result.skipped[0].offset + result.skipped[0].length, static_cast<std::int64_t>(at + kDamage));
    EXPECT_EQ(readBytes(source), damaged) << "the source is only read";

    TeskImpl registry;
    registry.init(dir.path());
    ::testing::internal::CaptureStdout();
    auto box = std::static_pointer_cast<BoxBaseImpl>(loop.run(registry.openBox(name)));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "the new box opens cleanly";
    EXPECT_EQ(box->length(), static_cast<std::int64_t>(expected.size()));
    for (const auto& [key, frame] : expected) EXPECT_EQ(box->get(key), frame->value());
    loop.run(box->close());
  }
  // Guards against a sample too short to prove much: 51 positions need a file of at least 256
  // bytes, as the last window then starts at 250.
  EXPECT_GT(salvaged, 50);
}

TEST_F(BoxSalvageTest, ReadsASideFileWhoseFirstBytesAreDamaged) {
  const SampleFile sample = sampleFile(formats);
  // What opening keeps of a file damaged in its third frame, and the
  // readable frames behind it, as a side file starts.
  const auto cut = static_cast<std::size_t>(sample.frames[2]->offset);
  Bytes side(sample.bytes.begin() + static_cast<std::ptrdiff_t>(cut), sample.bytes.end());
  // The second byte of the little-endian length field is zero in so short a frame. Flipping its
  // bits adds 255 * 256 = 65280 to the length, which then points past the end of the file, hence
  // BeyondEnd below.
  side[1] ^= 0xFF;
  const std::string source = dir.file("b.tesk.damaged-20260101T000000Z");
  writeBytes(source, side);

  const SalvageResult result = salvage(source, dir.file("back.tesk"));
  // Two frames were cut off in front and one is damaged, so 20 of the 23 are read. The skipped
  // range is given relative to the side file, which is why it starts at 0.
  EXPECT_EQ(result.framesRead, static_cast<std::int64_t>(sample.frames.size()) - 3);
  ASSERT_EQ(result.skipped.size(), 1u);
  EXPECT_EQ(result.skipped[0].offset, 0);
  EXPECT_EQ(result.skipped[0].length, sample.frames[2]->length);
  EXPECT_EQ(result.skipped[0].damage, FrameDamage::BeyondEnd);
}

TEST_F(BoxSalvageTest, AnExistingTargetIsLeftAloneAndNothingIsWritten) {
  const SampleFile sample = sampleFile(formats);
  writeBytes(dir.file("source.tesk"), sample.bytes);
  writeBytes(dir.file("taken.tesk"), Bytes{1, 2, 3});
  EXPECT_THROW(salvage(dir.file("source.tesk"), dir.file("taken.tesk")), TeskError);
  EXPECT_EQ(readBytes(dir.file("taken.tesk")), (Bytes{1, 2, 3}));
  // The directory itself is a target that exists as well, and it is refused with the same kind of
  // error.
  EXPECT_THROW(salvage(dir.file("source.tesk"), dir.path()), TeskError);
}

TEST_F(BoxSalvageTest, ASoundFileIsCopiedWithoutItsDeadFrames) {
  const SampleFile sample = sampleFile(formats);
  writeBytes(dir.file("source.tesk"), sample.bytes);
  const SalvageResult result = salvage(dir.file("source.tesk"), dir.file("copy.tesk"));
  EXPECT_TRUE(result.skipped.empty());
  EXPECT_EQ(result.framesRead, static_cast<std::int64_t>(sample.frames.size()));
  // The live frames, byte for byte, in file order.
  Bytes expected;
  // Replays the frames in file order to find the last one of each key. A second pass is needed
  // because the map has no order, while the copy must keep that of the file.
  std::unordered_map<Key, FramePtr, KeyHash> last;
  for (const KeyedFrame& frame : sample.frames) {
    if (frame->deleted) {
      last.erase(frame.key);
    } else {
      last[frame.key] = frame.frame;
    }
  }
  for (const KeyedFrame& frame : sample.frames) {
    auto it = last.find(frame.key);
    // Passes over keys that were deleted and frames that a later one replaced, which leaves 9 of
    // the 23 frames to be copied.
    if (it == last.end() || it->second != frame.frame) continue;
    const auto from = sample.bytes.begin() + frame->offset;
    expected.insert(expected.end(), from, from + frame->length);
  }
  EXPECT_EQ(readBytes(dir.file("copy.tesk")), expected);
}

// One input for the scanner, with the kinds of damage it must report, in order, and the number of
// frames it must still read.
struct ScanCase {
  const char* name;
  Bytes bytes;
  std::vector<FrameDamage> damage;
  std::int64_t goodFrames;
};

TEST_F(BoxSalvageTest, ScanNamesEachKindOfDamage) {
  const SampleFile sample = sampleFile(formats);
  const Bytes& good = sample.bytes;
  const auto second = static_cast<std::size_t>(sample.frames[1]->offset);
  const auto last = static_cast<std::size_t>(sample.frames.back()->offset);
  const auto frames = static_cast<std::int64_t>(sample.frames.size());
  auto with = [&](std::size_t at, std::uint8_t value) {
    Bytes bytes = good;
    bytes[at] = value;
    return bytes;
  };
  Bytes torn(good.begin(), good.end() - 3);
  // Two bytes behind a sound file are too few for a four-byte length, so they form a torn tail
  // while all the real frames stay readable.
  Bytes tornLength(good.begin(), good.end());
  tornLength.insert(tornLength.end(), {9, 0});
  // A frame whose checksum holds but whose key kind does not exist.
  Bytes undecodable = good;
  {
    // The length 14 counts the 10 bytes listed here and the 4 checksum bytes added below. The byte
    // after the length field is the key kind, here 2.
    Bytes frame = {14, 0, 0, 0, 2, 1, 2, 3, 4, 5};
    const std::uint32_t crc = Crc32::compute(frame.data(), 0, frame.size());
    // The checksum covers everything before it, the length field included, and is stored with its
    // low byte first.
    for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    undecodable.insert(undecodable.begin() + static_cast<std::ptrdiff_t>(second), frame.begin(), frame.end());
  }
  // Frames start with a four-byte length that counts itself, so 3 is too small to be one. Setting
  // a high byte of the length makes it reach far past the end. That is BeyondEnd even for the last
  // frame, whereas a last frame merely cut by 3 bytes is a torn tail. Offset 6 lies behind the
  // length field, so a flipped bit there leaves the length right and only the checksum wrong. The
  // undecodable frame is an extra one, so no good frame is lost to it.
  const ScanCase cases[] = {
      {"sound", good, {}, frames},
      {"torn last frame", torn, {FrameDamage::TornTail}, frames - 1},
      {"torn length field", tornLength, {FrameDamage::TornTail}, frames},
      {"bad checksum", with(second + 6, good[second + 6] ^ 1), {FrameDamage::BadChecksum}, frames - 1},
      {"bad length", with(second, 3), {FrameDamage::BadLength}, frames - 1},
      {"beyond the end", with(second + 3, 0x7F), {FrameDamage::BeyondEnd}, frames - 1},
      {"the last frame's length field", with(last + 2, 0x01), {FrameDamage::BeyondEnd}, frames - 1},
      {"undecodable", undecodable, {FrameDamage::Undecodable}, frames},
  };
  for (const ScanCase& c : cases) {
    std::vector<FrameDamage> damage;
    std::int64_t goodFrames = 0;
    // Good frames and damaged ranges together must add up to the file size, which shows up bytes
    // that are left out or reported twice.
    std::int64_t covered = 0;
    scanFrames(
        c.bytes, formats,
        [&](const KeyedFrame& frame) {
          ++goodFrames;
          covered += frame->length;
        },
        [&](const DamagedRange& range) {
          damage.push_back(range.damage);
          covered += range.length;
          if (range.damage == FrameDamage::Undecodable) {
            EXPECT_EQ(range.detail, "TeskError: Unsupported key type. Frame might be corrupted.");
          }
        });
    EXPECT_EQ(damage, c.damage) << c.name;
    EXPECT_EQ(goodFrames, c.goodFrames) << c.name;
    EXPECT_EQ(covered, static_cast<std::int64_t>(c.bytes.size())) << c.name;
  }
}

// What a scan of `bytes` reports.
struct Scan {
  std::vector<DamagedRange> damage;
  std::int64_t goodFrames = 0;
  std::vector<std::size_t> progress;
};

// Collects the three kinds of callback in one result. The progress callback is optional; the test
// above scans without it.
Scan scan(const Bytes& bytes, const TypeRegistry& registry) {
  Scan result;
  scanFrames(
      bytes, registry, [&](const KeyedFrame&) { ++result.goodFrames; },
      [&](const DamagedRange& range) { result.damage.push_back(range); },
      [&](std::size_t done) { result.progress.push_back(done); });
  return result;
}

TEST_F(BoxSalvageTest, LengthsThatFitEverywhereAreSearchedToTheEnd) {
  // A good frame, then bytes that put a large length that fits and a
  // string key at every fourth offset, then the good frames again:
  // checksummed whole, each of those would cost about 1 MiB at each of
  // 2^18 offsets.
  const SampleFile sample = sampleFile(formats);
  Bytes bytes(sample.bytes.begin(), sample.bytes.begin() + sample.frames[1]->offset);
  const std::size_t craftedStart = bytes.size();
  // Read as a little-endian length, the four bytes give 0x00100001, or 1,048,577. The 2^19 copies
  // fill 2 MiB, so that length fits inside the file for about the first half of them.
  for (int i = 0; i < (1 << 19); ++i) bytes.insert(bytes.end(), {0x01, 0x00, 0x10, 0x00});
  const std::size_t craftedEnd = bytes.size();
  bytes.insert(bytes.end(), sample.bytes.begin(), sample.bytes.end());

  const Scan result = scan(bytes, formats);
  // One frame stands before the crafted bytes and all 23 behind them, so 24 must be found, with
  // the crafted part as a single range between them.
  EXPECT_EQ(result.goodFrames, 1 + static_cast<std::int64_t>(sample.frames.size()));
  ASSERT_EQ(result.damage.size(), 1u);
  EXPECT_EQ(result.damage[0].offset, static_cast<std::int64_t>(craftedStart));
  EXPECT_EQ(result.damage[0].length, static_cast<std::int64_t>(craftedEnd - craftedStart));
  EXPECT_FALSE(result.damage[0].searchStopped);
  ASSERT_FALSE(result.progress.empty());
  EXPECT_TRUE(std::is_sorted(result.progress.begin(), result.progress.end()));
  EXPECT_GT(result.progress.size(), 10u) << "the search reports how far it got";
  EXPECT_EQ(result.progress.back(), bytes.size());
}

TEST_F(BoxSalvageTest, FramesThatPassTheirChecksumButDoNotDecodeStopTheSearchAtItsBudget) {
  const SampleFile sample = sampleFile(formats);
  const auto first = static_cast<std::size_t>(sample.frames[1]->offset);
  constexpr std::size_t kNest = std::size_t{2} << 20;
  Bytes bytes(sample.bytes.begin(), sample.bytes.begin() + static_cast<std::ptrdiff_t>(first));
  // The region must exist before frames can be nested in it. The sound frames are appended only
  // afterwards, so that they lie directly behind it.
  bytes.resize(first + kNest);
  nestUndecodableFrames(bytes, first, kNest, 64);
  bytes.insert(bytes.end(), sample.bytes.begin(), sample.bytes.end());

  const Scan result = scan(bytes, formats);
  // The 23 sound frames behind the nest are not reached. Once the budget is spent, the rest of the
  // file belongs to the damaged range, and progress still ends at the file size.
  EXPECT_EQ(result.goodFrames, 1);
  ASSERT_EQ(result.damage.size(), 1u);
  EXPECT_EQ(result.damage[0].offset, static_cast<std::int64_t>(first));
  EXPECT_EQ(result.damage[0].length, static_cast<std::int64_t>(bytes.size() - first));
  EXPECT_EQ(result.damage[0].damage, FrameDamage::Undecodable);
  EXPECT_TRUE(result.damage[0].searchStopped);
  EXPECT_EQ(result.progress.back(), bytes.size());

  // A few such frames are searched past: the budget is a few passes over
  // the file.
  Bytes few(sample.bytes.begin(), sample.bytes.begin() + static_cast<std::ptrdiff_t>(first));
  few.resize(first + kNest);
  nestUndecodableFrames(few, first, kNest, 4);
  few.insert(few.end(), sample.bytes.begin(), sample.bytes.end());
  // With 4 nested frames instead of 64 the search gets through, so the range ends with the nest
  // and the sound frames behind it are read.
  const Scan past = scan(few, formats);
  EXPECT_EQ(past.goodFrames, 1 + static_cast<std::int64_t>(sample.frames.size()));
  ASSERT_EQ(past.damage.size(), 1u);
  EXPECT_EQ(past.damage[0].length, static_cast<std::int64_t>(kNest));
  EXPECT_FALSE(past.damage[0].searchStopped);
}

TEST_F(BoxSalvageTest, OrdinaryDamageIsSearchedToItsEnd) {
  const SampleFile sample = sampleFile(formats);
  Bytes flipped = sample.bytes;
  // Changes one bit behind the length field of the second frame, so only its checksum fails.
  // Finding the next frame must not come near the search budget.
  flipped[static_cast<std::size_t>(sample.frames[1]->offset) + 6] ^= 1;
  const Scan result = scan(flipped, formats);
  ASSERT_EQ(result.damage.size(), 1u);
  EXPECT_FALSE(result.damage[0].searchStopped);
}

}  // namespace
}  // namespace tesk
