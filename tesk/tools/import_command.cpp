// tesk import FILE: writes the entries of JSON lines (the form `tesk dump`
// prints) from standard input into a box, in order.

#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "box/box_base_impl.h"
#include "box_file.h"
#include "commands.h"
#include "json_values.h"

namespace tesk::tool {

const char* const kImportUsage =
    "usage: tesk import FILE < LINES\n"
    "\n"
    "Reads JSON lines {\"key\": K, \"value\": V} (as 'tesk dump' prints them)\n"
    "from standard input and writes each entry into the box whose file is\n"
    "FILE, in order; the box is created when FILE does not exist. Summary\n"
    "lines and empty lines are skipped. Nothing is written unless every line\n"
    "can be read. Exit status: 0 on success, 1 for bad input or a failed\n"
    "write, 2 when FILE is no box file's name, 3 when the box is held by\n"
    "another process.\n";

int importCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kImportUsage;
    return kExitOk;
  }
  if (args.size() != 1) {
    err << kImportUsage;
    return kExitCannotRead;
  }

  // Read and check all of the input before the box is touched.
  std::vector<std::pair<Key, Value>> entries;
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
      entries.emplace_back(keyFromJson(line["key"]), valueFromJson(line["value"]));
    } catch (const std::exception& e) {
      err << "tesk: standard input, line " << lineNumber << ": " << e.what() << '\n';
      return kExitUndecodable;
    }
  }

  return withOpenBox(args[0], false, err, [&entries](RunLoop& loop, BoxBaseImpl& box) {
    std::vector<Future<void>> writes;
    writes.reserve(entries.size());
    for (auto& [key, value] : entries) writes.push_back(box.put(std::move(key), std::move(value)));
    // Writes complete in the order they were made; the first failure is
    // the one reported.
    for (Future<void>& write : writes) loop.run(write);
    return kExitOk;
  });
}

}  // namespace tesk::tool
