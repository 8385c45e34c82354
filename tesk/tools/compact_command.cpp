// tesk compact FILE: rewrites a box file without its dead frames.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "box/box_base_impl.h"
#include "box_file.h"
#include "commands.h"

namespace tesk::tool {

const char* const kCompactUsage =
    "usage: tesk compact FILE\n"
    "\n"
    "Opens the box whose file is FILE, compacts it and closes it.\n"
    "Exit status: 0 on success, 1 when the box cannot be read or compacted,\n"
    "2 when FILE does not exist, 3 when the box is held by another process.\n";

int compactCommand(const std::vector<std::string>& args, std::istream&, std::ostream& out,
                   std::ostream& err) {
  if (const auto status = usageStatus(args, 1, kCompactUsage, out, err)) return *status;
  const std::string& file = args[0];
  // The file must exist: without this check a mistyped name would create a new, empty box.
  return withOpenBox(file, true, err, [&](RunLoop& loop, BoxBaseImpl& box) {
    // Measured with the box already open, so a damaged tail that opening cut off is not counted as
    // space won by compaction. If the size cannot be read, the exception goes to withOpenBox,
    // which reports it and still closes the box.
    const auto before = std::filesystem::file_size(pathFromUtf8(file));
    // Runs the loop until compaction has finished; otherwise the second size could be that of the
    // old file.
    loop.run(box.compact());
    const auto after = std::filesystem::file_size(pathFromUtf8(file));
    out << file << ": " << before << " bytes before, " << after << " bytes after compaction\n";
    return kExitOk;
  });
}

}  // namespace tesk::tool
