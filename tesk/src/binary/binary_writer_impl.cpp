/*
 * Encodes values, keys and whole frames into one growing byte buffer, in the layout that
 * BinaryReaderImpl reads back. Each write method makes room, stores its bytes at position_ and
 * moves position_ on, so the order of calls is the order of bytes. write puts a type byte before
 * the payload and recurses through lists, maps and adapters, with depth_ shared by all levels.
 * writeFrame wraps a key and a value between a length field and a checksum. An exception does not
 * set position_ back, so bytes written before it stay in the buffer.
 */
#include "binary/binary_writer_impl.h"

#include <bit>
#include <cstring>
#include <string>

#include "binary/byte_order.h"
#include "binary/format_limits.h"
#include "binary/tesk_list_codec.h"
#include "binary/utf8.h"
#include "crypto/crc32.h"
#include "tesk/binary/type_ids.h"
#include "tesk/tesk_error.h"

namespace tesk {

namespace {

// The characters of an object list's box name, one byte each, or TeskError
// when the name has more than 255 characters or one above U+00FF.
std::string latin1BoxName(const std::string& name) {
  // Must come first: the loop below reads name[i + 1] without a bounds check and takes a lead byte
  // of 0x80 or more as the start of a whole sequence.
  if (!utf8::isValid(name))
    throw TeskError("Cannot write an object list: its box name is not well-formed UTF-8.");
  std::string bytes;
  bytes.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const auto lead = static_cast<std::uint8_t>(name[i]);
    std::uint32_t code;
    if (lead < 0x80) {
      code = lead;
      i += 1;
    } else if (lead < 0xE0) {
      // Five bits of the lead byte and six of the next: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
      code = ((lead & 0x1Fu) << 6) | (static_cast<std::uint8_t>(name[i + 1]) & 0x3Fu);
      i += 2;
    } else {
      code = 0x800;  // three or four bytes: above U+00FF
    }
    if (code > 0xFF) {
      throw TeskError("Cannot write an object list: the box name \"" + name +
                      "\" has a character above U+00FF.");
    }
    bytes.push_back(static_cast<char>(code));
  }
  // Counts characters, not UTF-8 bytes: a name of 255 two-byte characters takes 510 bytes in
  // `name` and still fits.
  if (bytes.size() > 255) {
    throw TeskError("Cannot write an object list: its box name has " + std::to_string(bytes.size()) +
                    " characters, at most 255 fit.");
  }
  return bytes;
}

}  // namespace

// The buffer starts uninitialized; only the bytes below position_ have meaning.
BinaryWriterImpl::BinaryWriterImpl(const TypeRegistry& registry, std::size_t initialCapacity)
    : registry_(registry),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(initialCapacity)),
      capacity_(initialCapacity) {}

// Doubles the size needed and rounds up to a power of two, so that a run of small writes seldom
// reallocates: at position 4090 with 10 more bytes, 8200 becomes 16384. The old buffer is freed,
// so pointers into it do not survive a call; keep offsets instead.
void BinaryWriterImpl::_increaseBufferSize(std::size_t byteCount) {
  const std::size_t size = std::bit_ceil(2 * (position_ + byteCount));
  auto bigger = std::make_unique_for_overwrite<std::uint8_t[]>(size);
  if (position_ > 0) std::memcpy(bigger.get(), buffer_.get(), position_);
  buffer_ = std::move(bigger);
  capacity_ = size;
}

// Does not make room itself: the caller must have called _ensure for `byteCount`. The early return
// keeps the null pointer of an empty span or view away from memcpy.
void BinaryWriterImpl::_writeRaw(const void* bytes, std::size_t byteCount) {
  if (byteCount == 0) return;
  std::memcpy(buffer_.get() + position_, bytes, byteCount);
  position_ += byteCount;
}

// The check has to precede the cast, which would turn 2^32 into a count of 0.
void BinaryWriterImpl::_writeCount(std::size_t count) {
  if (count > kMaxCount) {
    throw TeskError("Cannot write " + std::to_string(count) +
                    " elements or bytes: a count holds at most 4294967295.");
  }
  writeUint32(static_cast<std::uint32_t>(count));
}

// Keeps only the low eight bits: 256 is written as 0.
void BinaryWriterImpl::writeByte(int byte) {
  _ensure(1);
  buffer_[position_++] = static_cast<std::uint8_t>(byte);
}

void BinaryWriterImpl::writeUint32(std::uint32_t value) {
  _ensure(4);
  byte_order::store32(buffer_.get() + position_, value);
  position_ += 4;
}

void BinaryWriterImpl::_checkInt(std::int64_t value) {
  // The integers from 2^63 - 512 up round to 2^63, which no reader can turn
  // back into an integer.
  if (static_cast<double>(value) >= 0x1p63) {
    throw TeskError("Cannot write the integer " + std::to_string(value) +
                    ": integers are stored as doubles, and it rounds to 2^63.");
  }
}

// A double holds every integer exactly only up to 2^53 in magnitude; beyond that the nearest
// double is stored, so 2^53 + 1 reads back as 2^53.
void BinaryWriterImpl::writeInt(std::int64_t value) {
  _checkInt(value);
  writeDouble(static_cast<double>(value));
}

void BinaryWriterImpl::writeDouble(double value) {
  _ensure(8);
  byte_order::storeDouble(buffer_.get() + position_, value);
  position_ += 8;
}

void BinaryWriterImpl::writeBool(bool value) { writeByte(value ? 1 : 0); }

// Without the byte count the reader must learn the length elsewhere and pass it to
// readString(byteCount). Malformed text is refused here because the reader would refuse it too.
void BinaryWriterImpl::writeString(std::string_view text, bool writeByteCount) {
  if (!utf8::isValid(text)) throw TeskError("Cannot write a string that is not well-formed UTF-8.");
  if (writeByteCount) _writeCount(text.size());
  _ensure(text.size());
  _writeRaw(text.data(), text.size());
}

void BinaryWriterImpl::writeByteList(std::span<const std::uint8_t> bytes) {
  _writeCount(bytes.size());
  _ensure(bytes.size());
  _writeRaw(bytes.data(), bytes.size());
}

void BinaryWriterImpl::writeIntList(std::span<const std::int64_t> list) {
  // A pass of its own, so that an integer out of range is found before the count or an item is
  // written.
  for (std::int64_t item : list) _checkInt(item);
  _writeCount(list.size());
  // One _ensure covers the whole list, which lets the loop store without further checks.
  _ensure(list.size() * 8);
  for (std::int64_t item : list) {
    byte_order::storeDouble(buffer_.get() + position_, static_cast<double>(item));
    position_ += 8;
  }
}

void BinaryWriterImpl::writeDoubleList(std::span<const double> list) {
  _writeCount(list.size());
  _ensure(list.size() * 8);
  for (double item : list) {
    byte_order::storeDouble(buffer_.get() + position_, item);
    position_ += 8;
  }
}

void BinaryWriterImpl::writeBoolList(const std::vector<bool>& list) {
  _writeCount(list.size());
  _ensure(list.size());
  // One byte per item; std::vector<bool> need not store its items as separate bytes, so they
  // cannot be copied as a block.
  for (bool item : list) buffer_[position_++] = item ? 1 : 0;
}

void BinaryWriterImpl::writeStringList(const std::vector<std::string>& list) {
  _writeCount(list.size());
  for (const auto& item : list) writeString(item, true);
}

void BinaryWriterImpl::writeList(const std::vector<Value>& list) {
  _writeCount(list.size());
  for (const auto& item : list) write(item);
}

// Pairs go out in the map's entry order, key before value, and readMap rebuilds the map in that
// order.
void BinaryWriterImpl::writeMap(const ValueMap& map) {
  _writeCount(map.size());
  for (const auto& [key, value] : map.entries()) {
    write(key);
    write(value);
  }
}

void BinaryWriterImpl::writeTeskList(const TeskListImpl& list) {
  // Everything is checked before the first byte is written.
  const TeskListContent content = teskListContent(list);
  const std::string name = latin1BoxName(content.boxName);
  for (const auto& key : content.keys) requireEncodableKey(key);
  _writeCount(content.keys.size());
  // latin1BoxName has limited the name to 255 bytes, so its length fits this one byte.
  writeByte(static_cast<int>(name.size()));
  _ensure(name.size());
  _writeRaw(name.data(), name.size());
  for (const auto& key : content.keys) writeKey(key);
}

// An integer key takes 5 bytes, a string key 2 plus its text. The check must run first, since the
// casts below narrow the integer to 32 bits and the text's length to 8.
void BinaryWriterImpl::writeKey(const Key& key) {
  requireEncodableKey(key);
  if (key.isInt()) {
    writeByte(0);
    writeUint32(static_cast<std::uint32_t>(key.asInt()));
  } else {
    const std::string_view text = key.asString();
    writeByte(1);
    writeByte(static_cast<int>(text.size()));
    _ensure(text.size());
    _writeRaw(text.data(), text.size());
  }
}

void BinaryWriterImpl::write(const Value& value) {
  switch (value.kind()) {
    case ValueKind::Null:
      writeByte(type_id::kNull);
      return;
    case ValueKind::Int:
      writeByte(type_id::kInt);
      writeInt(value.as<std::int64_t>());
      return;
    case ValueKind::Double:
      writeByte(type_id::kDouble);
      writeDouble(value.as<double>());
      return;
    case ValueKind::Bool:
      writeByte(type_id::kBool);
      writeBool(value.as<bool>());
      return;
    case ValueKind::String:
      writeByte(type_id::kString);
      writeString(value.as<std::string>(), true);
      return;
    case ValueKind::TeskList: {
      const auto& list = value.as<TeskListPtr>();
      if (!list) throw TeskError("Cannot write an object list that is null.");
      // Taken before the type byte and held until the payload is written, so that nested values
      // count as one level deeper.
      NestingGuard nested(depth_, "write");
      writeByte(type_id::kTeskList);
      writeTeskList(*list);
      return;
    }
    case ValueKind::Bytes:
      writeByte(type_id::kBytes);
      writeByteList(value.as<Bytes>().items);
      return;
    case ValueKind::IntList:
      writeByte(type_id::kIntList);
      writeIntList(value.as<IntList>().items);
      return;
    case ValueKind::DoubleList:
      writeByte(type_id::kDoubleList);
      writeDoubleList(value.as<DoubleList>().items);
      return;
    case ValueKind::BoolList:
      writeByte(type_id::kBoolList);
      writeBoolList(value.as<BoolList>().items);
      return;
    case ValueKind::StringList:
      writeByte(type_id::kStringList);
      writeStringList(value.as<StringList>().items);
      return;
    case ValueKind::List: {
      NestingGuard nested(depth_, "write");
      writeByte(type_id::kList);
      writeList(value.as<List>().items);
      return;
    }
    case ValueKind::Map: {
      NestingGuard nested(depth_, "write");
      writeByte(type_id::kMap);
      writeMap(value.as<ValueMap>());
      return;
    }
    // These kinds have no encoding of their own here and depend on an adapter from the registry.
    case ValueKind::DateTime:
    case ValueKind::DateTimeWithoutTZ:
    case ValueKind::BigInt:
    case ValueKind::Custom:
      break;
  }
  const ResolvedAdapter* resolved = registry_.findAdapterForValue(value);
  if (resolved == nullptr) {
    throw TeskError("Cannot write, unknown type: " + value.typeName() +
                    ". Did you forget to register an adapter?");
  }
  // An adapter may call write for its parts, so it counts as a level just as a list does.
  NestingGuard nested(depth_, "write");
  writeByte(resolved->typeId());
  resolved->adapter()->write(*this, value);
}

// The length counts the whole frame, itself and the checksum included: an integer key with a bool
// value gives 4 + 5 + 2 + 4 = 15. A deleted frame has no value bytes at all, which is how the
// reader recognizes it.
std::int64_t BinaryWriterImpl::writeFrame(const Key& key, const Frame& frame) {
  requireEncodableKey(key);
  const std::size_t start = position_;
  _ensure(4);
  // Leaves a gap for the length, known only once key and value are written.
  position_ += 4;
  writeKey(key);
  if (!frame.deleted) {
    switch (frame.valueForm()) {
      case FrameValueForm::None:
        // The explicit null byte keeps a frame without a value distinct from a deletion.
        writeByte(type_id::kNull);
        break;
      case FrameValueForm::Held:
        write(frame.heldValue());
        break;
      // The inline forms produce the same bytes as a held value of that type, so the reader need
      // not know which form was written.
      case FrameValueForm::InlineBytes:
        writeByte(type_id::kBytes);
        writeByteList(frame.inlineBytes());
        break;
      case FrameValueForm::InlineText: {
        const std::span<const std::uint8_t> text = frame.inlineBytes();
        writeByte(type_id::kString);
        writeString({reinterpret_cast<const char*>(text.data()), text.size()}, true);
        break;
      }
    }
  }
  // The 4 added are the checksum, not written yet.
  const std::size_t length = position_ - start + 4;
  if (length > kMaxCount) {
    throw TeskError("Cannot write a frame of " + std::to_string(length) +
                    " bytes: a frame holds at most 4294967295.");
  }
  // Located by offset, since the buffer may have moved since `start` was taken. The length must be
  // in place before the next line, because the checksum covers it.
  byte_order::store32(buffer_.get() + start, static_cast<std::uint32_t>(length));
  writeUint32(Crc32::compute(buffer_.get(), start, position_ - start));
  return static_cast<std::int64_t>(length);
}

}  // namespace tesk
