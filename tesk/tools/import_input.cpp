#include "import_input.h"

#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "binary/binary_writer_impl.h"
#include "binary/frame.h"
#include "json_values.h"

namespace tesk::tool {

namespace {

// Encodings larger than this are not kept between lines.
constexpr std::size_t kMaxKeptScratch = std::size_t{1} << 20;

}  // namespace

std::optional<std::vector<std::pair<Key, Value>>> readImportLines(std::istream& in,
                                                                  const TypeRegistry& registry,
                                                                  std::ostream& err) {
  std::vector<std::pair<Key, Value>> entries;
  // Every entry is encoded once as the box would write it, so that
  // whatever the writer would refuse is found before anything is written.
  auto scratch = std::make_unique<BinaryWriterImpl>(registry);
  std::string text;
  for (std::size_t lineNumber = 1; std::getline(in, text); ++lineNumber) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.find_first_not_of(" \t") == std::string::npos) continue;
    try {
      const Json line = Json::parse(text);
      if (line.is_object() && line.size() == 1 && line.contains("summary")) continue;
      if (!line.is_object() || line.size() != 2 || !line.contains("key") || !line.contains("value")) {
        throw std::invalid_argument("expected {\"key\": K, \"value\": V}");
      }
      KeyedFrame frame = KeyedFrame::make(keyFromJson(line["key"]), valueFromJson(line["value"]));
      scratch->clear();
      scratch->writeFrame(frame);
      if (scratch->capacity() > kMaxKeptScratch) scratch = std::make_unique<BinaryWriterImpl>(registry);
      entries.emplace_back(std::move(frame.key), frame->value());
    } catch (const std::bad_alloc&) { throw; } catch (const std::exception& e) {
      err << "tesk: standard input, line " << lineNumber << ": " << e.what() << '\n';
      return std::nullopt;
    }
  }
  return entries;
}

}  // namespace tesk::tool
