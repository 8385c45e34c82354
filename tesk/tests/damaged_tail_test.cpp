/*
 * Tests how a box file with damaged bytes is judged, forecast and recovered when the box is
 * opened. The tests build a file of three frames, or let a box write one, then flip, cut or append
 * bytes at offsets taken from the undamaged copy. Some call the judging functions directly on the
 * bytes. Others write the file to a temporary directory, open the box through a registry driven by
 * a run loop, and compare the printed text, the shortened box file and the side file. A cut drops
 * the first bad frame and everything after it, and the cut bytes go to a side file first when they
 * count as lost data.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "backend/vm/damaged_tail.h"
#include "binary/binary_writer_impl.h"
#include "binary/byte_order.h"
#include "binary/frame.h"
#include "box/box_base_impl.h"
#include "crypto/crc32.h"
#include "platform/fault_injecting_file_system.h"
#include "temp_dir.h"
#include "tesk/async/future.h"
#include "tesk/platform/file_system.h"
#include "tesk/tesk_impl.h"

namespace tesk {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// Three frames, "k0" to "k2", each holding a string, and where each starts.
struct ThreeFrames {
  Bytes bytes;
  // Frame i runs from start[i] to start[i + 1], and the last one to end. The offsets describe the
  // undamaged bytes and stay as they are when a test changes or shortens bytes.
  std::size_t start[3];
  std::size_t end;
};

// Writes the frames one after another with no registry or file, noting the writer's position
// before each, so that tests can aim at a given part of a given frame.
ThreeFrames threeFrames() {
  TeskImpl formats;
  BinaryWriterImpl writer(formats);
  ThreeFrames frames{};
  for (int i = 0; i < 3; ++i) {
    frames.start[i] = writer.position();
    writer.writeFrame(KeyedFrame::make(Key("k" + std::to_string(i)), Value("value " + std::to_string(i))));
  }
  auto bytes = writer.toBytes();
  frames.bytes.assign(bytes.begin(), bytes.end());
  frames.end = frames.bytes.size();
  return frames;
}

// Damages a copy of the three frames, then asks whether an intact frame still follows the first
// bad one. The answer separates damage with good data behind it from a bad end of the file.
TEST(HasIntactFrameAfterTest, TellsDamageInTheMiddleFromATornTail) {
  const ThreeFrames good = threeFrames();
  struct Case {
    const char* name;
    // The value 3 means that all three frames are good and the bad bytes begin after them.
    std::size_t bad;  // index of the first bad frame
    // Receives the undamaged frames as well, since offsets must come from them and not from the
    // copy being changed.
    void (*damage)(Bytes&, const ThreeFrames&);
    bool intactAfter;
  };
  const Case cases[] = {
      {"value byte of the middle frame", 1, [](Bytes& b, const ThreeFrames& f) { b[f.start[2] - 6] ^= 0x40; },
       true},
      {"length field of the middle frame", 1, [](Bytes& b, const ThreeFrames& f) { b[f.start[1]] ^= 0x08; },
       true},
      {"first frame zeroed", 0,
       [](Bytes& b, const ThreeFrames& f) { std::fill(b.begin(), b.begin() + f.start[1], 0); }, true},
      {"last frame cut short", 2, [](Bytes& b, const ThreeFrames&) { b.resize(b.size() - 3); }, false},
      {"last frame's checksum", 2, [](Bytes& b, const ThreeFrames&) { b.back() ^= 0x01; }, false},
      {"zeros after the last frame", 3, [](Bytes& b, const ThreeFrames&) { b.insert(b.end(), 300, 0); },
       false},
      {"garbage after the last frame", 3,
       [](Bytes& b, const ThreeFrames&) {
         Bytes garbage = testing::patternBytes(300);
         b.insert(b.end(), garbage.begin(), garbage.end());
       },
       false},
  };
  for (const Case& c : cases) {
    Bytes bytes = good.bytes;
    c.damage(bytes, good);
    // For example, bad = 1 gives the start of the middle frame, while bad = 3 has no entry in
    // start and gives the end of the good data.
    const std::size_t bad = c.bad < 3 ? good.start[c.bad] : good.end;
    EXPECT_EQ(hasIntactFrameAfter(bytes, bad), c.intactAfter) << c.name;
  }
}

TEST(HasIntactFrameAfterTest, DataThatWouldTakeLongToChecksumFrameByFrameIsSearchedWhole) {
  // Every fourth offset carries a large length that fits and an integer
  // key, so that checksumming each of those frames whole would cost time
  // quadratic in the size. The search goes through all of it and answers
  // exactly: nothing, or the one frame at the end.
  Bytes bytes(1 << 20);
  // Read as a little-endian number, 00 00 08 00 is 0x00080000, or 524288 bytes. That is half of
  // the 1048576-byte buffer, so such a length fits at the fourth offsets from 0 up to 524288.
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    bytes[i] = 0x00;
    bytes[i + 1] = 0x00;
    bytes[i + 2] = 0x08;
    bytes[i + 3] = 0x00;
  }
  EXPECT_FALSE(hasIntactFrameAfter(bytes, 0));
  const ThreeFrames frames = threeFrames();
  // Appends the last of the three frames alone, so the single intact frame lies behind the whole
  // megabyte and a search that gave up early would miss it.
  bytes.insert(bytes.end(), frames.bytes.begin() + static_cast<std::ptrdiff_t>(frames.start[2]),
               frames.bytes.end());
  EXPECT_TRUE(hasIntactFrameAfter(bytes, 0));
}

TEST(DamagedSideFilePathTest, NamesCarryTheUtcTimeAndACounter) {
  using namespace std::chrono;
  // Single-digit fields make the zero padding visible: 9 March 07:05:02 must become 0309T070502.
  const sys_time<seconds> when = sys_days{year{2024} / 3 / 9} + hours{7} + minutes{5} + seconds{2};
  EXPECT_EQ(damagedSideFilePath("dir/b.tesk", when), "dir/b.tesk.damaged-20240309T070502Z");
  EXPECT_EQ(damagedSideFilePath("dir/b.tesk", when, 3), "dir/b.tesk.damaged-20240309T070502Z-3");
}

// Gives each test an empty directory, a registry rooted in it and the loop that runs the
// registry's futures to their end. The box is named "b", so its file is b.tesk in that directory.
class DamagedBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { registry.init(dir.path()); }

  // Runs the opening to its end, so recovery is over when this returns. An opening that fails
  // throws from here.
  std::shared_ptr<BoxBaseImpl> open() {
    return std::static_pointer_cast<BoxBaseImpl>(loop.run(registry.openBox("b")));
  }
  // Opens the box and returns what it printed.
  std::string openAndClose() {
    ::testing::internal::CaptureStdout();
    std::string printed;
    try {
      auto box = open();
      // The output is taken before the close, so the result holds only what opening printed.
      printed = ::testing::internal::GetCapturedStdout();
      loop.run(box->close());
    } catch (...) {
      printed = ::testing::internal::GetCapturedStdout();
      throw;
    }
    return printed;
  }

  std::string boxFile() const { return dir.file("b.tesk"); }
  std::vector<std::string> sideFiles() const { return damagedSideFiles(dir.path(), "b"); }

  // Members are destroyed in reverse order, so the directory object outlives the registry and the
  // loop that use it.
  TempDir dir;
  TeskImpl registry;
  RunLoop loop;
};

// The side file must hold everything from the bad frame on, including the intact third frame, and
// the box file must shrink to the first frame alone.
TEST_F(DamagedBoxTest, DamageInTheMiddleIsKeptInASideFileBeforeTheCut) {
  ThreeFrames frames = threeFrames();
  frames.bytes[frames.start[1] + 7] ^= 0x10;  // inside the middle frame's key
  writeBytes(boxFile(), frames.bytes);

  const std::string printed = openAndClose();
  const std::vector<std::string> sides = sideFiles();
  ASSERT_EQ(sides.size(), 1u);
  EXPECT_EQ(printed, "Recovering corrupted box.\nKept the damaged part of the box in " + sides[0] + ".\n");
  const Bytes expectedCut(frames.bytes.begin() + static_cast<std::ptrdiff_t>(frames.start[1]),
                          frames.bytes.end());
  EXPECT_EQ(readBytes(sides[0]), expectedCut);
  EXPECT_EQ(readBytes(boxFile()),
            Bytes(frames.bytes.begin(), frames.bytes.begin() + static_cast<std::ptrdiff_t>(frames.start[1])));
  // The second opening starts from the shortened file. "k2" is gone although its own frame was
  // sound, because it lay behind the cut; its bytes survive only in the side file.
  auto box = open();
  EXPECT_EQ(box->get("k0"), Value("value 0"));
  EXPECT_FALSE(box->containsKey("k2"));
}

TEST_F(DamagedBoxTest, ATornTailIsCutWithoutASideFile) {
  ThreeFrames frames = threeFrames();
  // Takes five bytes off the last frame, so its length field now promises more than the file
  // holds. Opening must cut back to where that frame began.
  frames.bytes.resize(frames.bytes.size() - 5);
  writeBytes(boxFile(), frames.bytes);
  EXPECT_EQ(openAndClose(), "Recovering corrupted box.\n");
  EXPECT_TRUE(sideFiles().empty());
  EXPECT_EQ(readBytes(boxFile()).size(), frames.start[2]);
}

// When the cut would fall at offset 0, the bytes are kept even if they look like a torn append:
// the three-byte case is shorter than a length field and still gets a side file.
TEST_F(DamagedBoxTest, AFileWithNoGoodFrameAtItsStartIsKeptWholeAndTheBoxOpensEmpty) {
  ThreeFrames three = threeFrames();
  Bytes oneFrame(three.bytes.begin(), three.bytes.begin() + static_cast<std::ptrdiff_t>(three.start[1]));
  oneFrame[6] ^= 0x04;
  Bytes foreign(300);
  // The first four bytes come out as 11, 48, 85 and 122. As a little-endian length that is over
  // two billion, far beyond the 300 bytes present.
  for (std::size_t i = 0; i < foreign.size(); ++i) foreign[i] = static_cast<std::uint8_t>(i * 37 + 11);
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"a foreign file", foreign},
      {"a one-frame file with a damaged frame", oneFrame},
      {"the torn first append of a new box", Bytes(three.bytes.begin(), three.bytes.begin() + 3)},
  };
  for (const auto& c : cases) {
    // Clears the side file of the previous case, which would otherwise break the count of one
    // below.
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    writeBytes(boxFile(), c.bytes);

    const std::string printed = openAndClose();
    const std::vector<std::string> sides = sideFiles();
    ASSERT_EQ(sides.size(), 1u) << c.name;
    EXPECT_EQ(printed, "Recovering corrupted box.\nKept the damaged part of the box in " + sides[0] + ".\n")
        << c.name;
    EXPECT_EQ(readBytes(sides[0]), c.bytes) << c.name;
    EXPECT_TRUE(readBytes(boxFile()).empty()) << c.name;

    auto box = open();
    EXPECT_EQ(box->length(), 0) << c.name;
    // A write, a close and another opening show that the emptied file is a working box again and
    // not just one that happens to open.
    loop.run(box->put("new", Value(1)));
    loop.run(box->close());
    box = open();
    EXPECT_EQ(box->get("new"), Value(1)) << c.name;
    loop.run(box->close());
  }
}

// Checks two forecasts against each other and against a real opening: one is given the registry,
// the other works from the bytes alone.
TEST_F(DamagedBoxTest, TheForecastTellsWhatOpeningWillDoWithoutChangingTheFile) {
  const ThreeFrames three = threeFrames();
  auto damaged = [&](std::size_t at) {
    Bytes bytes = three.bytes;
    bytes[at] ^= 0x10;
    return bytes;
  };
  const struct {
    const char* name;
    Bytes bytes;
    // Offset at which opening will cut the file, or -1 when it leaves the file whole. A cut at 0
    // empties it.
    std::int64_t cutAt;
    // Whether the cut takes more than a torn append or trailing zeros. It also decides whether a
    // side file is expected.
    bool losesData;
  } cases[] = {
      {"an empty file", {}, -1, false},
      {"a sound file", three.bytes, -1, false},
      {"a torn last frame", Bytes(three.bytes.begin(), three.bytes.end() - 4),
       static_cast<std::int64_t>(three.start[2]), false},
      {"a damaged last frame", damaged(three.end - 6), static_cast<std::int64_t>(three.start[2]), true},
      {"zeros after the last frame",
       [&] {
         Bytes bytes = three.bytes;
         bytes.insert(bytes.end(), 64, 0);
         return bytes;
       }(),
       static_cast<std::int64_t>(three.end), false},
      {"a damaged middle frame", damaged(three.start[1] + 7), static_cast<std::int64_t>(three.start[1]),
       true},
      {"a damaged first frame", damaged(6), 0, true},
      {"a foreign file", testing::patternBytes(300), 0, true},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    writeBytes(boxFile(), c.bytes);

    const OpeningForecast forecast = forecastOpening(c.bytes, registry);
    EXPECT_EQ(forecast.cutAt, c.cutAt) << c.name;
    EXPECT_EQ(forecast.losesData, c.losesData) << c.name;
    const OpeningForecast checked = forecastCutByChecksums(c.bytes);
    EXPECT_EQ(checked.cutAt, c.cutAt) << c.name;
    EXPECT_EQ(checked.losesData, c.losesData) << c.name;
    EXPECT_EQ(readBytes(boxFile()), c.bytes) << c.name;

    // Opening does what was foretold.
    openAndClose();
    // With -1 the whole file must remain; otherwise just the bytes before the cut, so a torn last
    // frame leaves start[2] bytes.
    const std::size_t kept = c.cutAt == -1 ? c.bytes.size() : static_cast<std::size_t>(c.cutAt);
    EXPECT_EQ(readBytes(boxFile()),
              Bytes(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(kept)))
        << c.name;
    EXPECT_EQ(sideFiles().size(), c.losesData ? 1u : 0u) << c.name;
  }
}

// The checksums alone take a frame that cannot be decoded for a good one:
// they see the damage after it, where opening raises that frame's error.
TEST_F(DamagedBoxTest, TheForecastFromChecksumsPassesOverAFrameThatCannotBeDecoded) {
  const ThreeFrames three = threeFrames();
  // A frame of an unknown key kind, with its checksum.
  Bytes undecodable = {0x0a, 0x00, 0x00, 0x00, 0x02, 0x00};
  const std::uint32_t crc = Crc32::compute(undecodable.data(), 0, undecodable.size());
  // Appends the checksum low byte first. The six bytes before it and these four make 10, the 0x0a
  // in the length field, which thus counts itself and the checksum.
  for (int i = 0; i < 4; ++i) undecodable.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  Bytes bytes = undecodable;
  bytes.insert(bytes.end(), three.bytes.begin(), three.bytes.end());
  // Damages the key of the middle frame, now shifted by the 10 bytes put in front. The expected
  // cut below is shifted by the same amount.
  bytes[undecodable.size() + three.start[1] + 7] ^= 0x10;

  EXPECT_ANY_THROW(forecastOpening(bytes, registry));
  const OpeningForecast checked = forecastCutByChecksums(bytes);
  EXPECT_EQ(checked.cutAt, static_cast<std::int64_t>(undecodable.size() + three.start[1]));
  EXPECT_TRUE(checked.losesData);
}

// Lets a real box write the file, then tries three bit flips in each byte of the last frame and
// each way of cutting that frame short. Flips must leave a side file and cuts must not.
TEST_F(DamagedBoxTest, ADamagedLastFrameIsKeptAndATornOneIsCutWithoutAWord) {
  {
    auto box = open();
    for (int i = 0; i < 3; ++i)
      loop.run(box->put("k" + std::to_string(i), Value("value " + std::to_string(i))));
    loop.run(box->close());
  }
  const Bytes sound = readBytes(boxFile());
  // A frame's length field covers the whole frame, so the first length is also the offset of the
  // second frame, and adding the second length gives the third.
  const std::size_t second = byte_order::load32(sound.data());
  const std::size_t last = second + byte_order::load32(sound.data() + second);
  ASSERT_LT(last, sound.size());
  const std::size_t length = sound.size() - last;

  // A bit flipped anywhere in the last frame leaves a frame that is whole
  // by its length, or whole but for its length field: the user's last
  // change, damaged. A frame cut short is a torn append.
  struct Case {
    std::string name;
    Bytes bytes;
    bool kept;
  };
  std::vector<Case> cases;
  for (std::size_t at = last; at < sound.size(); ++at) {
    // The length field is the first four bytes of the frame and the checksum the last four. The
    // name only labels a failure.
    const char* part = at < last + 4 ? "length field" : at + 4 >= sound.size() ? "checksum" : "key or value";
    for (std::uint8_t bit : {std::uint8_t{0x01}, std::uint8_t{0x10}, std::uint8_t{0x80}}) {
      Bytes bytes = sound;
      bytes[at] ^= bit;
      cases.push_back(
          {std::string(part) + ", byte " + std::to_string(at - last) + ", bit " + std::to_string(bit), bytes,
           true});
    }
  }
  // Stops one short of the full length: removing the entire frame would leave a sound two-frame
  // file with nothing to cut. A 20-byte frame would give 60 flips and 19 cuts.
  for (std::size_t cut = 1; cut < length; ++cut) {
    cases.push_back({"cut " + std::to_string(cut) + " bytes short",
                     Bytes(sound.begin(), sound.end() - static_cast<std::ptrdiff_t>(cut)), false});
  }
  // The two sound frames, which must remain whichever way the third was spoiled.
  const Bytes before(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(last));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    writeBytes(boxFile(), c.bytes);

    const OpeningForecast forecast = forecastOpening(c.bytes, registry);
    EXPECT_EQ(forecast.cutAt, static_cast<std::int64_t>(last));
    EXPECT_EQ(forecast.losesData, c.kept);
    // Asks the rule directly, passing the cut bytes and their offset in the file; it must agree
    // with the forecast and with the side file found after opening.
    EXPECT_EQ(keepsCutBytes(std::span(c.bytes).subspan(last), last), c.kept);

    const std::string printed = openAndClose();
    const std::vector<std::string> sides = sideFiles();
    // Must stop the test on a mismatch, since sides[0] is read next.
    ASSERT_EQ(sides.size(), c.kept ? 1u : 0u);
    if (c.kept) {
      EXPECT_EQ(printed,
                "Recovering corrupted box.\nKept the damaged part of the box in " + sides[0] + ".\n");
      EXPECT_EQ(readBytes(sides[0]),
                Bytes(c.bytes.begin() + static_cast<std::ptrdiff_t>(last), c.bytes.end()));
    } else {
      EXPECT_EQ(printed, "Recovering corrupted box.\n");
    }
    EXPECT_EQ(readBytes(boxFile()), before);
    auto box = open();
    EXPECT_EQ(box->get("k1"), Value("value 1"));
    EXPECT_FALSE(box->containsKey("k2"));
    // Closed before the next round deletes the directory and writes a new file for the same box.
    loop.run(box->close());
  }
}

// Occupies the names that opening would choose, then checks that the damaged bytes land under
// another name and the old files keep their content.
TEST_F(DamagedBoxTest, AnExistingSideFileIsNeverReplaced) {
  ThreeFrames frames = threeFrames();
  frames.bytes[frames.start[0] + 9] ^= 0x01;
  // A side file for this very second, and the next ones, already exists.
  const auto now = std::chrono::system_clock::now();
  std::vector<std::string> taken;
  // Three consecutive seconds are taken, so the name is still occupied if the clock moves on
  // between here and the opening.
  for (int s = 0; s < 3; ++s) {
    taken.push_back(damagedSideFilePath(boxFile(), now + std::chrono::seconds(s)));
    writeBytes(taken.back(), Bytes{'o', 'l', 'd'});
  }
  writeBytes(boxFile(), frames.bytes);
  openAndClose();
  const std::vector<std::string> sides = sideFiles();
  // Three old files and one new. The damage is in the first frame, so the new one holds the whole
  // damaged file.
  ASSERT_EQ(sides.size(), 4u);
  int kept = 0;
  for (const std::string& side : sides) {
    if (readBytes(side) == frames.bytes) ++kept;
  }
  EXPECT_EQ(kept, 1);
  for (const std::string& old : taken) EXPECT_EQ(readBytes(old), Bytes({'o', 'l', 'd'}));
  EXPECT_TRUE(readBytes(boxFile()).empty());
}

// The side file must be written and synced before the box is shortened. If either step fails,
// opening must throw, leave the box file byte for byte as it was and leave no partial side file.
TEST_F(DamagedBoxTest, TheBoxIsNotCutWhenTheSideFileCannotBeWritten) {
  ThreeFrames frames = threeFrames();
  frames.bytes[frames.start[1] + 7] ^= 0x10;
  writeBytes(boxFile(), frames.bytes);
  for (auto operation :
       {FaultInjectingFileSystem::Operation::Write, FaultInjectingFileSystem::Operation::Sync}) {
    // Faults wrap the real file system, and only this registry uses them; the test's own reads and
    // writes go around them.
    auto faults = std::make_shared<FaultInjectingFileSystem>(makePlatformFileSystem(loop));
    // Fails the first such call and every later one, so a retry cannot succeed.
    faults->failCall(operation, 1, "", FaultInjectingFileSystem::kEveryTime);
    TeskImpl failing;
    failing.init(dir.path(), faults);
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(loop.run(failing.openBox("b")), std::system_error);
    ::testing::internal::GetCapturedStdout();
    // Lets work still queued after the failure finish before the files are inspected.
    loop.runUntilIdle();
    // The file was written once, before the loop, so the second round also relies on the first
    // having left it untouched.
    EXPECT_EQ(readBytes(boxFile()), frames.bytes);
    EXPECT_TRUE(sideFiles().empty());
  }
}

}  // namespace
}  // namespace tesk
