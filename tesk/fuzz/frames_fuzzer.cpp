// framesFromBytes into a Keystore, on arbitrary bytes and on the same bytes
// with every frame's checksum made to match. The answer must be the start
// of the first frame that cannot be read, with every frame before it
// delivered: parsing just the bytes before that offset must read them all.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "binary/frame_helper.h"
#include "box/change_notifier.h"
#include "box/key_comparator.h"
#include "box/keystore.h"
#include "fuzz_support.h"
#include "tesk/tesk_impl.h"

namespace {

const tesk::TeskImpl& registry() {
  static const tesk::TeskImpl instance;
  return instance;
}

// Delivered frames, in order, for comparing two parses.
struct Recorder {
  std::vector<tesk::KeyedFrame> frames;
  tesk::FramePtr insert(tesk::KeyedFrame frame, bool notify) {
    tesk::fuzz::check(!notify, "frames from a file raise events");
    frames.push_back(std::move(frame));
    return nullptr;
  }
};

void parse(std::span<const std::uint8_t> bytes) {
  using namespace tesk;
  ChangeNotifier notifier;
  Keystore keystore(notifier, defaultKeyComparator);
  Recorder recorder;
  std::int64_t stop = 0;
  const bool whole = fuzz::decodes([&] { stop = FrameHelper::framesFromBytes(bytes, recorder, registry()); });
  // The frames go into a key store as a box would load them.
  for (const KeyedFrame& frame : recorder.frames) keystore.insert(frame, false);
  if (!whole) return;

  const auto size = static_cast<std::int64_t>(bytes.size());
  fuzz::check(stop == -1 || (stop >= 0 && stop < size), "stop offset outside the data");
  const std::int64_t end = stop == -1 ? size : stop;
  std::int64_t next = 0;
  for (const KeyedFrame& frame : recorder.frames) {
    fuzz::check(frame->offset == next, "frames do not follow each other");
    fuzz::check(frame->length >= 8, "frame shorter than its header and checksum");
    next = frame->offset + frame->length;
  }
  fuzz::check(next == end, "delivered frames do not end where parsing stopped");

  Recorder again;
  std::int64_t prefixStop = 0;
  const bool prefixWhole = fuzz::decodes([&] {
    prefixStop = FrameHelper::framesFromBytes(bytes.first(static_cast<std::size_t>(end)), again, registry());
  });
  fuzz::check(prefixWhole && prefixStop == -1, "the good part does not parse whole");
  fuzz::check(again.frames.size() == recorder.frames.size(), "the good part holds other frames");
  for (std::size_t i = 0; i < again.frames.size(); ++i) {
    fuzz::check(again.frames[i].key == recorder.frames[i].key &&
                    again.frames[i]->deleted == recorder.frames[i]->deleted &&
                    fuzz::sameValue(again.frames[i]->value(), recorder.frames[i]->value()),
                "the good part reads differently");
  }
  std::int64_t live = 0;
  for (const FramePtr& frame : keystore.frames()) {
    fuzz::check(!frame->deleted, "a deleted frame is live");
    ++live;
  }
  fuzz::check(live == keystore.length(), "key store length differs from its frames");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  parse(input);
  const std::vector<std::uint8_t> repaired = tesk::fuzz::withRepairedChecksums(input);
  parse(repaired);
  return 0;
}
