// Frames: their byte layout, writing them, and parsing a box file held in
// memory with a cut-off or damaged tail.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "binary/format_limits.h"
#include "binary/frame_helper.h"
#include "binary_test_util.h"
#include "crypto/crc32.h"
#include "tesk/tesk_error.h"

namespace tesk {
namespace {

using testing::ByteVector;
using testing::CollectingReceiver;
using testing::concat;
using testing::encode;
using testing::encodeFrames;
using testing::hexBytes;
using testing::hexText;
using testing::rawFrame;

// Length 24 (hex 18) in four little-endian bytes, counting the whole frame; key type 1, key length
// 5, "QUEUE"; value type 1 and the eight bytes of the double 0; then four bytes of checksum. 4 + 1
// + 1 + 5 + 1 + 8 + 4 = 24.
constexpr const char* kQueueFrame = "18 00 00 00 01 05 51 55 45 55 45 01 00 00 00 00 00 00 00 00 A8 0E 47 8F";
// Key type 0 is followed by the integer key in four bytes. Nothing stands between the key and the
// checksum, and that is what marks a deletion: 4 + 1 + 4 + 4 = 13.
constexpr const char* kDeletedFrame = "0D 00 00 00 00 07 00 00 00 40 CB 91 8A";

// Returns -1 when the bytes end exactly behind a whole frame, otherwise the offset of the first
// frame that is cut off or fails its checks. Frames read before that point are in `receiver`
// either way, also when parsing throws.
std::int64_t parse(const ByteVector& bytes, CollectingReceiver& receiver) {
  return FrameHelper::framesFromBytes(bytes, receiver, testing::defaultRegistry());
}

// Three frames of different kinds and their offsets.
struct SampleFile {
  ByteVector bytes;
  std::vector<std::size_t> starts;

  SampleFile() {
    const std::vector<KeyedFrame> frames = {KeyedFrame::make("first", Value::list({1, "two", 3.5})),
                                            KeyedFrame::make(42, "a value of some length"),
                                            KeyedFrame::deletion("first")};
    // Each frame is encoded on its own, so that its start is known from the bytes gathered so far
    // and not from the parser under test.
    for (const auto& frame : frames) {
      starts.push_back(bytes.size());
      const ByteVector one = encodeFrames({frame});
      bytes.insert(bytes.end(), one.begin(), one.end());
    }
  }
};

// Turns the outcome of `action` into text, so that a table can list expected errors and two code
// paths can be compared with one check. The kind of exception is part of the text. An exception of
// another type passes through and fails the test.
template <typename F>
std::string errorMessage(F&& action) {
  try {
    action();
  } catch (const TeskError& e) { return "TeskError: " + e.message(); } catch (const std::out_of_range& e) {
    return std::string("out_of_range: ") + e.what();
  } catch (const FormatError&) { return "FormatError"; }
  return "no error";
}

TEST(FrameWriting, WorkedExampleBytes) {
  BinaryWriterImpl writer(testing::defaultRegistry());
  const KeyedFrame queue = KeyedFrame::make("QUEUE", 0);
  const KeyedFrame deleted = KeyedFrame::deletion(7);
  EXPECT_EQ(writer.writeFrame(queue), 24);
  EXPECT_EQ(writer.writeFrame(deleted), 13);
  // Both frames went through one writer, which appends: the return values above are the length of
  // each frame, not the running total.
  EXPECT_EQ(hexText(writer.toBytes()), std::string(kQueueFrame) + " " + kDeletedFrame);
  // Writing does not change the frame.
  EXPECT_EQ(queue->length, Frame::kUnset);
  EXPECT_EQ(queue->offset, -1);
}

TEST(FrameWriting, ADeletedFrameWritesOnlyItsKey) {
  auto deleted = KeyedFrame::make(7, Value("left over"));
  // The value stays in the frame; the flag alone must keep it out of the file. If it were written,
  // the frame would read back as a live entry.
  deleted->deleted = true;
  EXPECT_EQ(hexText(encodeFrames({deleted})), kDeletedFrame);
}

TEST(FrameWriting, KeysOutsideTheLimitsAreRefused) {
  struct Case {
    const char* name;
    Key key;
    std::string message;
  };
  // An integer key takes four unsigned bytes, hence the upper limit of 2^32 - 1, and the length of
  // a string key takes one byte, hence 255. The string limit counts encoded bytes, not characters.
  const Case cases[] = {
      {"negative", Key(-1), "Integer keys must lie between 0 and 4294967295, got -1."},
      {"too large", Key(std::int64_t{4294967296}),
       "Integer keys must lie between 0 and 4294967295, got 4294967296."},
      {"256 bytes", Key(std::string(256, 'k')), "String keys can have at most 255 bytes of UTF-8, got 256."},
      // 255 characters, but 256 bytes.
      {"254 ASCII characters and an e-acute", Key(std::string(254, 'k') + "\xC3\xA9"),
       "String keys can have at most 255 bytes of UTF-8, got 256."},
      {"not UTF-8", Key(std::string("k\xFF")), "String keys must be well-formed UTF-8."},
  };
  // The check is tried directly and through the writer, since a key may reach the writer without
  // having been checked before.
  for (const auto& c : cases) {
    EXPECT_EQ(errorMessage([&] { requireEncodableKey(c.key); }), "TeskError: " + c.message) << c.name;
    BinaryWriterImpl writer(testing::defaultRegistry());
    EXPECT_THROW(writer.writeFrame(KeyedFrame::make(c.key, 1)), TeskError) << c.name;
    // Refused before anything is written.
    EXPECT_EQ(writer.toBytes().size(), 0u) << c.name;
  }
}

TEST(FrameParsing, WorkedExampleFrames) {
  CollectingReceiver receiver;
  EXPECT_EQ(parse(concat({hexBytes(kQueueFrame), hexBytes(kDeletedFrame)}), receiver), -1);
  ASSERT_EQ(receiver.frames.size(), 2u);
  EXPECT_EQ(receiver.frames[0].key, Key("QUEUE"));
  const Frame& queue = *receiver.frames[0];
  EXPECT_EQ(queue.value(), Value(0));
  EXPECT_FALSE(queue.deleted);
  EXPECT_FALSE(queue.lazy);
  EXPECT_EQ(queue.length, 24);
  EXPECT_EQ(queue.offset, 0);
  EXPECT_EQ(receiver.frames[1].key, Key(7));
  const Frame& deleted = *receiver.frames[1];
  EXPECT_TRUE(deleted.deleted);
  EXPECT_TRUE(deleted.value().isNull());
  EXPECT_EQ(deleted.length, 13);
  EXPECT_EQ(deleted.offset, 24);
  // Loading never raises change events.
  EXPECT_EQ(receiver.notifyFlags, (std::vector<bool>{false, false}));
}

TEST(FrameParsing, EmptyFileHasNoFrames) {
  CollectingReceiver receiver;
  EXPECT_EQ(parse({}, receiver), -1);
  EXPECT_TRUE(receiver.frames.empty());
}

TEST(FrameParsing, KeysAtTheLimitsSurvive) {
  // Both ends of the integer range and of the string length, then keys whose characters take two
  // and four bytes in UTF-8: the last one is 63 + 4 = 67 bytes long.
  const std::vector<Key> keys = {Key(0),      Key(std::int64_t{4294967295}),
                                 Key(""),     Key(std::string(255, 'k')),
                                 Key("ключ"), Key(std::string(63, 'x') + "\xF0\x9F\x98\x80")};
  std::vector<KeyedFrame> frames;
  for (const auto& key : keys) frames.push_back(KeyedFrame::make(key, Value(true)));
  frames.push_back(KeyedFrame::deletion(""));
  const ByteVector bytes = encodeFrames(frames);
  CollectingReceiver receiver;
  ASSERT_EQ(parse(bytes, receiver), -1);
  ASSERT_EQ(receiver.frames.size(), keys.size() + 1);
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(receiver.frames[i].key, keys[i]) << i;
  // The smallest possible frame: deleted, empty string key.
  EXPECT_EQ(receiver.frames.back()->length, 10);
  // A non-ASCII key is stored as its UTF-8 bytes.
  const ByteVector nonAscii = encodeFrames({KeyedFrame::make("ключ", Value())});
  // 4 bytes of length, 1 of key type, 1 of key length, 8 for four Cyrillic letters of two bytes
  // each, 1 for the null value and 4 of checksum make 19. The comparison below covers the first 15
  // and so leaves out the checksum.
  ASSERT_EQ(nonAscii.size(), 19u);
  EXPECT_EQ(hexText(std::span(nonAscii).first(15)), "13 00 00 00 01 08 D0 BA D0 BB D1 8E D1 87 00");
}

TEST(FrameParsing, FramesKnowTheirLengthAndOffset) {
  SampleFile file;
  CollectingReceiver receiver;
  ASSERT_EQ(parse(file.bytes, receiver), -1);
  ASSERT_EQ(receiver.frames.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // The last frame has no successor, so it ends where the file ends.
    const std::size_t end = i + 1 < 3 ? file.starts[i + 1] : file.bytes.size();
    EXPECT_EQ(receiver.frames[i]->offset, static_cast<std::int64_t>(file.starts[i]));
    EXPECT_EQ(receiver.frames[i]->length, static_cast<std::int64_t>(end - file.starts[i]));
  }
  EXPECT_EQ(receiver.frames[0]->value(), Value::list({1, "two", 3.5}));
  EXPECT_TRUE(receiver.frames[2]->deleted);
}

TEST(FrameParsing, ACutAnywhereStopsAtTheCutFrame) {
  SampleFile file;
  for (std::size_t cut = 0; cut <= file.bytes.size(); ++cut) {
    const ByteVector head(file.bytes.begin(), file.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    // Counts the frames that lie completely within the first `cut` bytes. A cut at starts[1] gives
    // 1, and so does a cut three bytes later, inside the second frame.
    std::size_t whole = 0;
    while (whole < 3 && (whole + 1 < 3 ? file.starts[whole + 1] : file.bytes.size()) <= cut) ++whole;
    // A cut between two frames leaves a valid shorter file, so the result is -1; this includes cut
    // 0, the empty file. The test for 3 must come first, because starts has no fourth element.
    const bool atBoundary = whole == 3 || file.starts[whole] == cut;
    CollectingReceiver receiver;
    EXPECT_EQ(parse(head, receiver), atBoundary ? -1 : static_cast<std::int64_t>(file.starts[whole])) << cut;
    EXPECT_EQ(receiver.frames.size(), whole) << cut;
  }
}

TEST(FrameParsing, AFlippedBitStopsAtThatFrame) {
  SampleFile file;
  const std::size_t start = file.starts[1];
  const std::size_t end = file.starts[2];
  // Goes through the whole middle frame, its length field and checksum included. A changed length
  // moves the place where the checksum is looked for, or points past the end of the file; that too
  // must stop the parser at this frame and not throw.
  for (std::size_t bit = 0; bit < (end - start) * 8; ++bit) {
    ByteVector damaged = file.bytes;
    // Bit 10, for example, is bit 2 of the frame's second byte.
    damaged[start + bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    CollectingReceiver receiver;
    EXPECT_EQ(parse(damaged, receiver), static_cast<std::int64_t>(start)) << bit;
    // The intact frame after it is not read.
    EXPECT_EQ(receiver.frames.size(), 1u) << bit;
  }
}

TEST(FrameParsing, LengthFieldsBelow8StopThere) {
  const ByteVector good = hexBytes(kDeletedFrame);
  // The length counts its own four bytes and the four of the checksum, so less than 8 cannot be a
  // frame. A parser that believed a length of 0 would never move on. Length 8 passes this check
  // and fails later, for want of a key.
  for (std::uint8_t length = 0; length < 8; ++length) {
    CollectingReceiver receiver;
    // The bad field starts right behind the first 13-byte frame, hence the expected result 13. The
    // good frame at the end shows that the parser does not search for a new beginning.
    const ByteVector bytes = concat({good, {length, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, good});
    EXPECT_EQ(parse(bytes, receiver), 13) << int{length};
    EXPECT_EQ(receiver.frames.size(), 1u);
  }
}

// A frame that fails its checksum counts as a damaged tail and only ends the parsing. Here the
// checksum matches, so the content was written this way, and cutting the file at that point would
// drop data that is not torn: the parser throws instead.
TEST(FrameParsing, DefectsBehindAMatchingChecksumAreErrors) {
  struct Case {
    const char* name;
    ByteVector content;
    std::string error;
  };
  const Case cases[] = {
      {"no room for a key (length 8)", {}, "out_of_range: Not enough bytes available."},
      {"key type byte 2", hexBytes("02 00 00 00 00"),
       "TeskError: Unsupported key type. Frame might be corrupted."},
      {"cut integer key", hexBytes("00 01 02"), "out_of_range: Not enough bytes available."},
      {"string key longer than the frame", hexBytes("01 05 61 62"),
       "out_of_range: Not enough bytes available."},
      {"malformed UTF-8 key", hexBytes("01 02 C3 28"), "FormatError"},
      {"malformed UTF-8 value", hexBytes("00 01 00 00 00 04 01 00 00 00 FF"), "FormatError"},
      {"unknown type id", hexBytes("00 01 00 00 00 0D"),
       "TeskError: Cannot read, unknown typeId: 13. Did you forget to register an adapter?"},
      // The count reaches past the frame into the checksum and the next
      // frame: the frame's limit stops it.
      {"value longer than the frame", hexBytes("00 01 00 00 00 04 08 00 00 00 61 62"),
       "out_of_range: Not enough bytes available."},
  };
  for (const auto& c : cases) {
    CollectingReceiver receiver;
    const ByteVector bytes = concat({hexBytes(kDeletedFrame), rawFrame(c.content), hexBytes(kDeletedFrame)});
    EXPECT_EQ(errorMessage([&] { parse(bytes, receiver); }), c.error) << c.name;
    // Frames before the defect stay delivered.
    EXPECT_EQ(receiver.frames.size(), 1u) << c.name;
  }
}

TEST(FrameParsing, BytesAfterTheValueAreSkipped) {
  CollectingReceiver receiver;
  // Value type 3 with 01 is true, and three spare bytes follow. The next frame is found by the
  // length field, here 10 + 8 = 18, and not by where the value ended.
  const ByteVector padded = rawFrame(hexBytes("00 01 00 00 00 03 01 AA BB CC"));
  ASSERT_EQ(parse(concat({padded, hexBytes(kDeletedFrame)}), receiver), -1);
  ASSERT_EQ(receiver.frames.size(), 2u);
  EXPECT_EQ(receiver.frames[0]->value(), Value(true));
  EXPECT_EQ(receiver.frames[0]->length, static_cast<std::int64_t>(padded.size()));
  EXPECT_EQ(receiver.frames[1].key, Key(7));
  EXPECT_EQ(receiver.frames[1]->offset, static_cast<std::int64_t>(padded.size()));
}

TEST(FrameParsing, KeyOnlyIsDeletedAndNullTypeByteIsANullValue) {
  CollectingReceiver receiver;
  // The two frames have the same key, "k", and differ only in the type byte 00 of the null value.
  ASSERT_EQ(parse(concat({rawFrame(hexBytes("01 01 6B")), rawFrame(hexBytes("01 01 6B 00"))}), receiver), -1);
  ASSERT_EQ(receiver.frames.size(), 2u);
  EXPECT_TRUE(receiver.frames[0]->deleted);
  EXPECT_FALSE(receiver.frames[1]->deleted);
  EXPECT_TRUE(receiver.frames[1]->value().isNull());
}

TEST(FrameParsing, DecodingAFrameAloneGivesWhatTheReaderGives) {
  // The shortcut for byte arrays and strings held in place, and the reader
  // behind it for everything else, errors included. The first pass has
  // checked the length field, the checksum and the key.
  struct Case {
    const char* name;
    ByteVector content;
  };
  // Counts are four little-endian bytes: 00 01 00 00 is 256 and 01 01 00 00 is 257, one on each
  // side of the limit for holding a value in place.
  const Case cases[] = {
      {"empty byte array", hexBytes("00 01 00 00 00 05 00 00 00 00")},
      {"byte array", hexBytes("01 01 6B 05 03 00 00 00 AA BB CC")},
      {"string", hexBytes("01 01 6B 04 02 00 00 00 68 69")},
      {"non-ASCII string", hexBytes("01 01 6B 04 02 00 00 00 C3 A9")},
      {"malformed UTF-8 string", hexBytes("01 01 6B 04 01 00 00 00 FF")},
      {"count past the frame", hexBytes("01 01 6B 05 08 00 00 00 61 62")},
      {"type byte and a cut count", hexBytes("01 01 6B 05 03 00")},
      {"bytes after the value", hexBytes("00 01 00 00 00 05 01 00 00 00 AA BB CC")},
      {"largest held in place", concat({hexBytes("00 01 00 00 00 05 00 01 00 00"), ByteVector(256, 7)})},
      {"one byte more", concat({hexBytes("00 01 00 00 00 05 01 01 00 00"), ByteVector(257, 7)})},
      {"largest string held in place",
       concat({hexBytes("00 01 00 00 00 04 00 01 00 00"), ByteVector(256, 'x')})},
      {"null", hexBytes("01 01 6B 00")},
      {"number", hexBytes("01 01 6B 01 00 00 00 00 00 00 F0 3F")},
      {"deletion", hexBytes("01 01 6B")},
  };
  // Puts value, length, offset and deletion mark into one text, so that a difference in any of
  // them shows up in a single comparison.
  const auto describe = [](const FramePtr& frame) {
    return frame->value().toString() + " length " + std::to_string(frame->length) + " offset " +
           std::to_string(frame->offset) + (frame->deleted ? " deleted" : "");
  };
  for (const Case& c : cases) {
    const ByteVector frame = rawFrame(c.content);
    std::string expected;
    // The reader's result is the reference. When it throws, `expected` stays empty, and the other
    // path must then fail with the same error and leave `actual` empty too.
    const std::string expectedError = errorMessage([&] {
      BinaryReaderImpl reader(frame, testing::defaultRegistry());
      expected = describe(reader.readFrame(1000).frame);
    });
    std::string actual;
    const std::string actualError = errorMessage([&] {
      actual = describe(BinaryReaderImpl::decodeCheckedFrame(frame, 1000, testing::defaultRegistry()));
    });
    EXPECT_EQ(actualError, expectedError) << c.name;
    EXPECT_EQ(actual, expected) << c.name;
  }
}

TEST(FrameParsing, ReadFrameTakesTheOffsetItIsGiven) {
  const ByteVector bytes = hexBytes(kDeletedFrame);
  BinaryReaderImpl reader(bytes, testing::defaultRegistry());
  const KeyedFrame frame = reader.readFrame(1000);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame.key, Key(7));
  EXPECT_EQ(frame->offset, 1000);
  // The whole buffer is used up, and the limit is back at its end: a limit left at one frame's end
  // would keep the reader from any frame behind it.
  EXPECT_EQ(reader.position(), bytes.size());
  EXPECT_EQ(reader.limit(), bytes.size());
}

TEST(Frames, ToLazy) {
  const KeyedFrame deleted = KeyedFrame::deletion(7);
  // A deletion has no value to drop, so the same frame is shared and not copied.
  EXPECT_EQ(deleted.toLazy().frame, deleted.frame);
  EXPECT_EQ(deleted.toLazy().key, Key(7));

  CollectingReceiver receiver;
  ASSERT_EQ(parse(hexBytes(kQueueFrame), receiver), -1);
  const KeyedFrame lazy = receiver.frames[0].toLazy();
  EXPECT_NE(lazy.frame, receiver.frames[0].frame);
  EXPECT_TRUE(lazy->lazy);
  EXPECT_EQ(lazy.key, Key("QUEUE"));
  // Only the value is gone. Length and offset remain, since they are what is needed to find the
  // frame in the file again, and the lazy mark tells this null from a stored one.
  EXPECT_TRUE(lazy->value().isNull());
  EXPECT_EQ(lazy->length, 24);
  EXPECT_EQ(lazy->offset, 0);
}

// A frame keeps its length in four bytes: unset, the least a frame can
// take and the most the length field can say all read back as they were
// set.
TEST(Frames, LengthsReadBackAsSet) {
  // The values from 0x80000000 on have the top bit of the four bytes set; read back as a signed
  // 32-bit number they would come out negative.
  const std::int64_t cases[] = {Frame::kUnset, 10, 24, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  for (const std::int64_t length : cases) {
    KeyedFrame frame = KeyedFrame::deletion(1);
    EXPECT_EQ(frame->length, Frame::kUnset);
    frame->length = length;
    EXPECT_EQ(frame->length, length);
    // A frame that was never written has no length yet, and its lazy copy must not make one up.
    EXPECT_EQ(Frame::toLazy(Frame::make(Value(1)))->length, Frame::kUnset);
  }
}

// A frame holds a small byte array or string in place and anything else as
// a value object; either way it writes the value's own encoding, reads back
// to the same form, and hands out a value that outlives it.
TEST(Frames, ValuesInPlaceAndHeldWriteAndReadAlike) {
  struct Case {
    const char* name;
    Value value;
    FrameValueForm form;
  };
  const auto bytesOf = [](std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    // The factor 7 is odd, so the bytes repeat only after 256 and a copy shifted by a few places
    // would not compare equal. The cast wraps: i = 37 gives 259, stored as 3.
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    return Value(Bytes{ByteArray(bytes)});
  };
  const std::size_t limit = Frame::kInlineLimit;
  const Case cases[] = {
      {"null", Value(), FrameValueForm::None},
      {"integer", Value(5), FrameValueForm::Held},
      {"empty byte array", bytesOf(0), FrameValueForm::InlineBytes},
      {"one byte", bytesOf(1), FrameValueForm::InlineBytes},
      {"byte array at the limit", bytesOf(limit), FrameValueForm::InlineBytes},
      {"byte array past the limit", bytesOf(limit + 1), FrameValueForm::Held},
      {"empty string", Value(""), FrameValueForm::InlineText},
      {"non-ASCII string", Value("gr\u00fc\u00dfe \U0001F600"), FrameValueForm::InlineText},
      {"string at the limit", Value(std::string(limit, 'x')), FrameValueForm::InlineText},
      {"string past the limit", Value(std::string(limit + 1, 'x')), FrameValueForm::Held},
      {"list", Value::list({1, "two"}), FrameValueForm::Held},
  };
  for (const auto& c : cases) {
    // Declared outside the inner block, so that it outlives both the frame made there and the
    // parsed one.
    Value copy;
    {
      const KeyedFrame frame = KeyedFrame::make("k", c.value);
      EXPECT_EQ(frame->valueForm(), c.form) << c.name;
      EXPECT_EQ(frame->value(), c.value) << c.name;
      // The expected bytes are put together from the key "k" and the value's encoding alone,
      // without a Frame, so a mistake in the in-place form cannot hide in both sides.
      const ByteVector expected = rawFrame(concat({hexBytes("01 01 6B"), encode(c.value)}));
      const ByteVector written = encodeFrames({frame});
      EXPECT_EQ(hexText(written), hexText(expected)) << c.name;

      CollectingReceiver receiver;
      ASSERT_EQ(parse(written, receiver), -1) << c.name;
      ASSERT_EQ(receiver.frames.size(), 1u) << c.name;
      EXPECT_EQ(receiver.frames[0]->valueForm(), c.form) << c.name;
      EXPECT_EQ(receiver.frames[0]->value(), c.value) << c.name;
      EXPECT_EQ(receiver.frames[0]->length, static_cast<std::int64_t>(written.size())) << c.name;
      copy = frame->value();
    }
    // The frames are gone (the sanitizer build checks the memory).
    EXPECT_EQ(copy, c.value) << c.name;
  }
}

// Frames come from slots of shared blocks: many frames across several
// blocks, released in an interleaved order and made again, keep their own
// content, and frames made on a thread that has ended can still be used and
// released (the sanitizer build checks the memory).
TEST(Frames, SlotsKeepEveryFrameApartAcrossBlocksAndThreads) {
  constexpr int kFrames = 100000;  // several blocks
  std::vector<FramePtr> frames;
  for (int i = 0; i < kFrames; ++i) frames.push_back(Frame::make(Value(std::to_string(i))));
  // Frees every second frame, so that the free slots lie between live ones and the frames made
  // next can take them up.
  for (int i = 0; i < kFrames; i += 2) frames[i].reset();
  for (int i = 0; i < kFrames; i += 2) {
    frames[i] = Frame::deletion();
    // Deletions have no value to tell them apart, so each gets its own length as a mark: frame 6
    // has 16. Two frames sharing a slot would show the wrong one.
    frames[i]->length = i + 10;
  }
  for (int i = 0; i < kFrames; ++i) {
    if (i % 2 == 0) {
      ASSERT_TRUE(frames[i]->deleted && frames[i]->length == i + 10) << i;
    } else {
      ASSERT_TRUE(!frames[i]->deleted && frames[i]->value() == Value(std::to_string(i))) << i;
    }
  }
  frames.clear();

  std::vector<FramePtr> fromThread;
  // The thread is joined before the vector is used again, so the vector needs no lock. Frames
  // 50000 to 99999 are released on the thread that made them, the others on this one.
  std::thread([&] {
    for (int i = 0; i < kFrames; ++i) fromThread.push_back(Frame::make(Value(i)));
    // Some go while the thread runs, the rest after it has ended.
    fromThread.resize(kFrames / 2);
  }).join();
  for (int i = 0; i < kFrames / 2; ++i) ASSERT_EQ(fromThread[i]->value(), Value(i));
  fromThread.clear();
}

}  // namespace
}  // namespace tesk
