// tesk import FILE: writes the entries of JSON lines (the form `tesk dump`
// prints) from standard input into a box, in order.

#include <exception>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "box/box_base_impl.h"
#include "box_file.h"
#include "commands.h"
#include "import_input.h"
#include "tesk/registry/type_registry_impl.h"

namespace tesk::tool {

const char* const kImportUsage =
    "usage: tesk import FILE < LINES\n"
    "\n"
    "Reads JSON lines {\"key\": K, \"value\": V} (as 'tesk dump' prints them)\n"
    "from standard input and writes each entry into the box whose file is\n"
    "FILE, in order; the box is created when FILE does not exist. Summary\n"
    "lines and empty lines are skipped. Every line is read and checked\n"
    "(JSON, key range, integer range, big-integer length, nesting depth)\n"
    "before the box is opened: for a bad line nothing is written, and the\n"
    "line is named as \"standard input, line N: REASON\". A write that fails\n"
    "on the disk is reported once, with the number of entries written\n"
    "before it. Exit status: 0 on success, 1 for bad input or a failed\n"
    "write, 2 when FILE is no box file's name, 3 when the box is held by\n"
    "another process.\n";

int importCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err) {
  if (const auto status = usageStatus(args, 1, kImportUsage, out, err)) return *status;

  // Read and check all of the input before the box is touched.
  std::optional<std::vector<std::pair<Key, Value>>> entries;
  {
    const auto registry = TypeRegistryImpl::withDefaultAdapters();
    entries = readImportLines(in, *registry, err);
  }
  if (!entries) return kExitUndecodable;

  const std::string& file = args[0];
  return withOpenBox(file, false, err, [&entries, &file, &err](RunLoop& loop, BoxBaseImpl& box) {
    // All puts are made at once and complete in the order they were made.
    std::vector<Future<void>> writes;
    writes.reserve(entries->size());
    for (auto& [key, value] : *entries) writes.push_back(box.put(std::move(key), std::move(value)));
    // Every write is waited for, failed ones too; the first failure is
    // reported, with how much was written around it.
    std::size_t failedAt = 0;
    std::size_t writtenAfter = 0;
    std::string failure;
    for (std::size_t i = 0; i < writes.size(); ++i) {
      try {
        loop.run(writes[i]);
        if (!failure.empty()) ++writtenAfter;
      } catch (const std::exception& e) {
        if (failure.empty()) {
          failedAt = i;
          failure = e.what();
        }
      }
    }
    if (failure.empty()) return kExitOk;
    err << "tesk: " << file << ": writing entry " << failedAt + 1 << " of " << writes.size()
        << " failed: " << failure << " (" << failedAt << (failedAt == 1 ? " entry was" : " entries were")
        << " written before it";
    if (writtenAfter > 0) err << ", " << writtenAfter << " after it";
    err << ")\n";
    return kExitUndecodable;
  });
}

}  // namespace tesk::tool
