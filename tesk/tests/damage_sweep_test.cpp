// Damage swept over real box files written by the engine: every byte of a
// small box, and an even sample of the bytes of large ones, flipped in
// turn; and the files cut at every frame boundary and inside frames. What
// salvage keeps, the range it reports as unreadable, and what opening
// would set aside are checked against the frames of the sound file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend/vm/damaged_tail.h"
#include "io/frame_scanner.h"
#include "platform/memory_file_system.h"
#include "temp_dir.h"
#include "tesk/async/future.h"
#include "tesk/box/box_base.h"
#include "tesk/box_salvage.h"
#include "tesk/tesk_impl.h"

namespace tesk {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::readBytes;
using testing::TempDir;

// A box file as the engine wrote it, and its frames in file order.
struct RealBox {
  std::string name;
  Bytes bytes;
  std::vector<KeyedFrame> frames;
};

// An app-like list of queues holding `items` items in all.
Value queuesOf(int items, int round) {
  std::vector<Value> queues;
  constexpr int kQueues = 3;
  for (int q = 0; q < kQueues; ++q) {
    std::vector<Value> queueItems;
    for (int i = q; i < items; i += kQueues) {
      queueItems.push_back(Value::list(
          {Value("item " + std::to_string(i) + " of round " + std::to_string(round)), Value(i % 3 == 0)}));
    }
    queues.push_back(Value::list({Value("queue " + std::to_string(q)), Value::list(std::move(queueItems))}));
  }
  return Value::list(std::move(queues));
}

class DamageSweepTest : public ::testing::Test {
 protected:
  void SetUp() override { registry.init(dir.path()); }

  // Writes box `name` through the engine and reads its frames back.
  RealBox writeBox(const std::string& name, const std::function<void(BoxBase&)>& write) {
    auto box = loop.run(registry.openBox(name));
    write(*box);
    loop.run(box->close());
    RealBox real{name, readBytes(dir.file(name + ".tesk")), {}};
    scanFrames(
        real.bytes, registry, [&](KeyedFrame frame) { real.frames.push_back(std::move(frame)); },
        [&](const DamagedRange& range) { ADD_FAILURE() << "damage at " << range.offset << " in " << name; });
    return real;
  }

  RealBox smallBox() {
    return writeBox("small", [&](BoxBase& box) {
      for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < 5; ++k) {
          const std::string text(static_cast<std::size_t>(1 + 9 * ((k + round) % 4)),
                                 static_cast<char>('a' + k));
          loop.run(box.put("key" + std::to_string(k), Value(text + std::to_string(round))));
        }
        loop.run(box.put(std::int64_t{100 + round}, Value(std::int64_t{round * 1000})));
        loop.run(box.put("list", Value::list({Value(true), Value(), Value(2.5 * round)})));
      }
      loop.run(box.putAll({{"a", Value(1)}, {"b", Value("two")}, {std::int64_t{7}, Value(3.5)}}));
    });
  }

  // One queue of 2,000 items, saved three times.
  RealBox queueBox() {
    return writeBox("queue", [&](BoxBase& box) {
      for (int round = 0; round < 3; ++round) {
        StringList items;
        for (int i = 0; i < 2000; ++i)
          items.items.push_back("item " + std::to_string(i) + " " + std::to_string(round));
        loop.run(box.put("QUEUES", Value(std::move(items))));
      }
    });
  }

  // The app's layout with 30,000 items, saved twice, the current queue
  // after each.
  RealBox largeBox() {
    return writeBox("large", [&](BoxBase& box) {
      for (int round = 0; round < 2; ++round) {
        loop.run(box.put("QUEUES", queuesOf(30000, round)));
        loop.run(box.put("QUEUE", Value(std::int64_t{round})));
      }
    });
  }

  // What salvage must write when the frames `kept` (indexes into
  // box.frames) are what can be read: the last of each key, byte for byte,
  // in file order.
  static Bytes expectedSalvage(const RealBox& box, const std::function<bool(std::size_t)>& kept) {
    std::unordered_map<Key, std::size_t, KeyHash> last;
    for (std::size_t i = 0; i < box.frames.size(); ++i) {
      if (!kept(i)) continue;
      if (box.frames[i]->deleted) {
        last.erase(box.frames[i].key);
      } else {
        last[box.frames[i].key] = i;
      }
    }
    std::vector<std::size_t> order;
    for (const auto& [key, index] : last) order.push_back(index);
    std::sort(order.begin(), order.end());
    Bytes out;
    for (std::size_t i : order) {
      const auto from = box.bytes.begin() + box.frames[i]->offset;
      out.insert(out.end(), from, from + box.frames[i]->length);
    }
    return out;
  }

  struct Salvaged {
    SalvageResult result;
    Bytes written;
  };

  // Salvages `damaged` in memory: thousands of salvages, each forcing its
  // file to disk, would take minutes and show nothing more.
  Salvaged salvage(const Bytes& damaged) {
    const std::string source = "/sweep/source.tesk";
    const std::string target = "/sweep/salvaged.tesk";
    memory.setFile(source, damaged);
    if (memory.file(target)) loop.run(memory.deleteFile(target));
    Salvaged salvaged{loop.run(salvageBoxFile(memory, source, target, registry)), {}};
    salvaged.written = *memory.file(target);
    return salvaged;
  }

  // The forecast from checksums alone agrees with the one that decodes
  // every frame, on a file whose good frames all decode.
  static void expectSameCut(const Bytes& damaged, const OpeningForecast& decoded) {
    const OpeningForecast checked = forecastCutByChecksums(damaged);
    EXPECT_EQ(checked.cutAt, decoded.cutAt);
    EXPECT_EQ(checked.losesData, decoded.losesData);
  }

  // The index of the frame that holds byte `at`.
  static std::size_t frameAt(const RealBox& box, std::size_t at) {
    for (std::size_t i = 0; i < box.frames.size(); ++i) {
      const auto start = static_cast<std::size_t>(box.frames[i]->offset);
      if (at >= start && at < start + static_cast<std::size_t>(box.frames[i]->length)) return i;
    }
    return box.frames.size();
  }

  // Flips one bit of each byte at `positions` in turn: salvage keeps every
  // other frame and skips exactly the frame hit; opening would cut there
  // and keep what it cuts off.
  void sweepFlips(const RealBox& box, const std::vector<std::size_t>& positions) {
    for (std::size_t at : positions) {
      SCOPED_TRACE(box.name + ": bit " + std::to_string(at % 8) + " of byte " + std::to_string(at) + " of " +
                   std::to_string(box.bytes.size()));
      Bytes damaged = box.bytes;
      damaged[at] ^= static_cast<std::uint8_t>(1u << (at % 8));
      const std::size_t hit = frameAt(box, at);
      const KeyedFrame& frame = box.frames[hit];

      const Salvaged salvaged = salvage(damaged);
      EXPECT_EQ(salvaged.result.framesRead, static_cast<std::int64_t>(box.frames.size()) - 1);
      ASSERT_EQ(salvaged.result.skipped.size(), 1u);
      EXPECT_EQ(salvaged.result.skipped[0].offset, frame->offset);
      EXPECT_EQ(salvaged.result.skipped[0].length, frame->length);
      EXPECT_FALSE(salvaged.result.skipped[0].searchStopped);
      EXPECT_TRUE(salvaged.written == expectedSalvage(box, [&](std::size_t i) { return i != hit; }));

      const OpeningForecast forecast = forecastOpening(damaged, registry);
      expectSameCut(damaged, forecast);
      EXPECT_EQ(forecast.cutAt, frame->offset);
      EXPECT_TRUE(forecast.losesData) << "damage, not a torn tail";
    }
  }

  // Cuts the file at each of `cuts`: salvage keeps the whole frames before
  // the cut and reports a frame cut short as a torn tail; opening would
  // drop that tail without keeping it, unless it would empty the file.
  void sweepCuts(const RealBox& box, const std::vector<std::size_t>& cuts) {
    for (std::size_t cut : cuts) {
      SCOPED_TRACE(box.name + ": cut at " + std::to_string(cut) + " of " + std::to_string(box.bytes.size()));
      const Bytes damaged(box.bytes.begin(), box.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
      const std::size_t torn = frameAt(box, cut);
      const bool atBoundary =
          torn == box.frames.size() || static_cast<std::size_t>(box.frames[torn]->offset) == cut;

      const Salvaged salvaged = salvage(damaged);
      const auto whole = static_cast<std::int64_t>(torn);
      EXPECT_EQ(salvaged.result.framesRead, whole);
      EXPECT_TRUE(salvaged.written == expectedSalvage(box, [&](std::size_t i) { return i < torn; }));
      const OpeningForecast forecast = forecastOpening(damaged, registry);
      expectSameCut(damaged, forecast);
      if (atBoundary) {
        EXPECT_TRUE(salvaged.result.skipped.empty());
        EXPECT_EQ(forecast.cutAt, -1);
        continue;
      }
      ASSERT_EQ(salvaged.result.skipped.size(), 1u);
      const DamagedRange& range = salvaged.result.skipped[0];
      EXPECT_EQ(range.offset, box.frames[torn]->offset);
      EXPECT_EQ(range.offset + range.length, static_cast<std::int64_t>(cut));
      EXPECT_EQ(range.damage, FrameDamage::TornTail);
      EXPECT_EQ(forecast.cutAt, box.frames[torn]->offset);
      EXPECT_EQ(forecast.losesData, torn == 0) << "a torn tail is not kept, an emptied file is";
    }
  }

  // Every byte of a small file; in a large one an even sample of
  // `samples` bytes plus the length field and checksum of every frame.
  static std::vector<std::size_t> positions(const RealBox& box, std::size_t samples) {
    std::set<std::size_t> at;
    const std::size_t step = std::max<std::size_t>(1, box.bytes.size() / samples);
    for (std::size_t i = step / 2; i < box.bytes.size(); i += step) at.insert(i);
    for (const KeyedFrame& frame : box.frames) {
      const auto start = static_cast<std::size_t>(frame->offset);
      const auto end = start + static_cast<std::size_t>(frame->length);
      for (std::size_t i = 0; i < 4; ++i) {
        at.insert(start + i);
        at.insert(end - 1 - i);
      }
    }
    return {at.begin(), at.end()};
  }

  static std::vector<std::size_t> cuts(const RealBox& box, std::size_t insideEachFrame) {
    std::set<std::size_t> at{box.bytes.size()};
    for (const KeyedFrame& frame : box.frames) {
      const auto start = static_cast<std::size_t>(frame->offset);
      const auto length = static_cast<std::size_t>(frame->length);
      at.insert(start);
      const std::size_t step = std::max<std::size_t>(1, length / insideEachFrame);
      for (std::size_t i = 1; i < length; i += step) at.insert(start + i);
      at.insert(start + length - 1);
    }
    return {at.begin(), at.end()};
  }

  TempDir dir;
  RunLoop loop;
  TeskImpl registry;
  MemoryFileSystem memory{loop};
};

TEST_F(DamageSweepTest, EveryByteOfASmallBox) {
  const RealBox box = smallBox();
  ASSERT_GT(box.frames.size(), 20u);
  std::vector<std::size_t> all(box.bytes.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  sweepFlips(box, all);
  std::vector<std::size_t> everyCut(all);
  everyCut.push_back(box.bytes.size());
  sweepCuts(box, everyCut);
}

TEST_F(DamageSweepTest, AQueueOf2000ItemsSavedThreeTimes) {
  const RealBox box = queueBox();
  ASSERT_EQ(box.frames.size(), 3u);
  sweepFlips(box, positions(box, 300));
  sweepCuts(box, cuts(box, 20));
}

TEST_F(DamageSweepTest, ABoxOf30000Items) {
  const RealBox box = largeBox();
  ASSERT_EQ(box.frames.size(), 4u);
  sweepFlips(box, positions(box, 300));
  sweepCuts(box, cuts(box, 20));
}

}  // namespace
}  // namespace tesk
