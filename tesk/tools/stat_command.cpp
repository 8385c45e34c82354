// tesk stat FILE: what a box file holds and what opening it would do, for
// people. Reads the file only.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "backend/vm/damaged_tail.h"
#include "box_file.h"
#include "commands.h"
#include "file_input.h"

namespace tesk::tool {

const char* const kStatUsage =
    "usage: tesk stat FILE\n"
    "\n"
    "Reads the box file FILE as opening the box would, without changing it\n"
    "(also while another process holds the box), and prints its entries,\n"
    "frames, dead frames and size, what opening it would do to a damaged\n"
    "tail (where it would cut, how many bytes, whether they would be kept in\n"
    "a side file), and which copies of damaged data lie beside it.\n"
    "Exit status: 0 on success, 1 when a frame cannot be decoded (the box\n"
    "would not open), 2 when FILE cannot be read or is not a regular file.\n";

// Loading the file does the real work, and the lines below only print what it found. Failures are
// sorted into exit statuses by exception type at the end.
int statCommand(const std::vector<std::string>& args, std::istream&, std::ostream& out, std::ostream& err) {
  if (const auto status = usageStatus(args, 1, kStatUsage, out, err)) return *status;
  const std::string& file = args[0];
  try {
    const LoadedFile loaded(file);
    const std::int64_t entries = loaded.keystore().length();
    const std::int64_t size = static_cast<std::int64_t>(loaded.bytes().size());
    out << "box file:      " << file << '\n';
    out << "entries:       " << entries << '\n';
    out << "frames:        " << loaded.frames() << '\n';
    // Each entry has one live frame and the rest are dead: 8 frames for 4 entries leave 4.
    out << "dead frames:   " << loaded.frames() - entries << '\n';
    out << "file size:     " << size << " bytes\n";
    const std::int64_t cut = loaded.recoveryOffset();
    // -1 stands for a file with nothing to cut. Otherwise everything from the offset on would go:
    // a cut at 90 in a file of 100 bytes loses 10.
    if (cut == -1) {
      out << "recovery:      not needed\n";
    } else {
      out << "recovery:      opening would cut the file at offset " << cut << " (" << size - cut << " bytes, "
          << (loaded.cutBytesWouldBeKept() ? "kept in a side file" : "a torn tail, not kept") << ")\n";
    }

    const std::filesystem::path path = pathFromUtf8(file);
    std::filesystem::path directory = path.parent_path();
    // A bare name such as box.tesk has an empty parent path, which names no directory to search.
    if (directory.empty()) directory = ".";
    std::vector<std::string> copies;
    // The stem is the name without its extension, box for box.tesk. Only the file names of the
    // copies are printed, since they lie beside FILE.
    for (const std::string& copy : damagedSideFiles(utf8FromPath(directory), utf8FromPath(path.stem()))) {
      copies.push_back(utf8FromPath(pathFromUtf8(copy).filename()));
    }
    if (copies.empty()) {
      out << "damaged data:  none kept\n";
    } else {
      out << "damaged data:  kept in";
      for (const std::string& copy : copies) out << ' ' << copy;
      out << '\n';
    }
  } catch (const std::system_error& e) {
    // This handler has to stand before the one for std::exception, the base class, which would
    // otherwise take system errors too and return the wrong status.
    err << "tesk: " << e.what() << '\n';
    return kExitCannotRead;
  } catch (const std::exception& e) {
    // Whatever is not a system error counts as a file that cannot be decoded.
    err << "tesk: " << file << ": the box would not open: " << e.what() << '\n';
    return kExitUndecodable;
  }
  return kExitOk;
}

}  // namespace tesk::tool
