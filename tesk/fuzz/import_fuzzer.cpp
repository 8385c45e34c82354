// The input side of `tesk import` on arbitrary bytes taken as lines of
// JSON. Whatever it accepts must be writable, and must come back from its
// JSON form to the same encoding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "binary/binary_writer_impl.h"
#include "binary/frame.h"
#include "import_input.h"
#include "json_values.h"
#include "object/tesk_list_impl.h"
#include "tesk/registry/type_registry_impl.h"

namespace {

const tesk::TypeRegistryImpl& registry() {
  static const std::unique_ptr<tesk::TypeRegistryImpl> instance = [] {
    // As the tool's main does.
    tesk::TeskListImpl::installCodec();
    return tesk::TypeRegistryImpl::withDefaultAdapters();
  }();
  return *instance;
}

std::vector<std::uint8_t> encode(const tesk::Key& key, const tesk::Value& value) {
  tesk::BinaryWriterImpl writer(registry(), 64);
  writer.writeFrame(tesk::KeyedFrame::make(key, value));
  auto bytes = writer.toBytes();
  return {bytes.begin(), bytes.end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tesk;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream err;
  const auto entries = tool::readImportLines(in, registry(), err);
  if (!entries) {
    // One line naming the bad input line.
    if (err.str().rfind("tesk: standard input, line ", 0) != 0) std::abort();
    return 0;
  }
  for (const auto& [key, value] : *entries) {
    const std::vector<std::uint8_t> bytes = encode(key, value);
    const Key keyAgain = tool::keyFromJson(tool::keyToJson(key));
    const Value valueAgain = tool::valueFromJson(tool::valueToJson(value));
    if (encode(keyAgain, valueAgain) != bytes) std::abort();
  }
  return 0;
}
