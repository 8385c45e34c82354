// tesk check FILE: whether a box file is sound, and where it is not.

#include <cstdint>
#include <exception>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "file_input.h"
#include "io/frame_scanner.h"
#include "scan_progress.h"
#include "tesk/registry/type_registry_impl.h"

namespace tesk::tool {

const char* const kCheckUsage =
    "usage: tesk check FILE\n"
    "\n"
    "Reads the box file FILE without changing it (also while another process\n"
    "holds the box) and checks that it consists of whole frames with valid\n"
    "checksums that decode. A sound file gives one line, \"FILE: sound, F\n"
    "frames, S bytes\". Otherwise each problem gives one line, \"offset N:\n"
    "KIND (M bytes unreadable)\", where KIND is one of \"torn tail\", \"bad\n"
    "frame length\", \"bad checksum\", \"undecodable frame: REASON\" and \"frame\n"
    "beyond the end\"; after a problem the check goes on at the next\n"
    "readable frame, searched for at every offset to the end of the file.\n"
    "Only frames whose checksum holds but which cannot be decoded, many\n"
    "times the file's size of them (which only crafted data holds), can\n"
    "stop that search; the rest of the file is then one problem, whose line\n"
    "ends \"; the search for frames in them stopped at its limit)\".\n"
    "'tesk salvage' recovers the readable frames.\n"
    "Exit status: 0 when the file is sound, 1 when it has problems, 2 when\n"
    "it cannot be read or is not a regular file.\n";

// A frame at offset 120 with 30 unreadable bytes and a detail gives "offset 120: KIND: DETAIL (30
// bytes unreadable)". Without a detail the second colon is left out, and a search that hit its
// limit adds its note inside the parentheses.
std::string describeDamage(const DamagedRange& range) {
  std::string line = "offset " + std::to_string(range.offset) + ": " + frameDamageName(range.damage);
  if (!range.detail.empty()) line += ": " + range.detail;
  line += " (" + std::to_string(range.length) + " bytes unreadable";
  if (range.searchStopped) line += "; the search for frames in them stopped at its limit";
  line += ")";
  return line;
}

// Reads the whole file into memory, scans it once and reports afterwards. Problems go to `out`
// because they are the command's result; `err` gets usage errors, read failures and the progress
// display.
int checkCommand(const std::vector<std::string>& args, std::istream&, std::ostream& out, std::ostream& err) {
  // Past this line there is exactly one argument, so args[0] exists.
  if (const auto status = usageStatus(args, 1, kCheckUsage, out, err)) return *status;
  const std::string& file = args[0];
  std::vector<std::uint8_t> bytes;
  try {
    bytes = readFileUntouched(file);
  } catch (const std::system_error& e) {
    err << "tesk: " << e.what() << '\n';
    return kExitCannotRead;
  }

  // The scan needs the adapters because a frame counts as good only if its content decodes, not
  // just its checksum.
  const auto registry = TypeRegistryImpl::withDefaultAdapters();
  std::int64_t frames = 0;
  std::int64_t problems = 0;
  // Ranges are collected first and printed once the block below has ended, so no problem line is
  // written while the progress object is still using `err`.
  std::vector<DamagedRange> damage;
  {
    TerminalProgress progress(err, bytes.size());
    // Good frames are only counted and their content is dropped; damaged ranges are copied for the
    // report.
    scanFrames(
        bytes, *registry, [&](const KeyedFrame&) { ++frames; },
        [&](const DamagedRange& range) { damage.push_back(range); }, progress.callback());
  }
  for (const DamagedRange& range : damage) {
    ++problems;
    out << describeDamage(range) << '\n';
  }
  if (problems == 0) {
    out << file << ": sound, " << frames << " frames, " << bytes.size() << " bytes\n";
    return kExitOk;
  }
  // Three damaged ranges among 40 readable frames give "FILE: 3 problems, 40 good frames, S
  // bytes", after one line for each range.
  out << file << ": " << problems << (problems == 1 ? " problem, " : " problems, ") << frames
      << " good frames, " << bytes.size() << " bytes\n";
  return kExitUndecodable;
}

}  // namespace tesk::tool
