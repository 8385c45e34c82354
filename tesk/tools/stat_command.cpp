// tesk stat FILE: what a box file holds, for people.

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "backend/vm/damaged_tail.h"
#include "backend/vm/storage_backend_vm.h"
#include "binary/frame_helper.h"
#include "box/box_base_impl.h"
#include "box_file.h"
#include "commands.h"
#include "file_input.h"
#include "registry/type_registry_impl.h"

namespace tesk::tool {

const char* const kStatUsage =
    "usage: tesk stat FILE\n"
    "\n"
    "Opens the box whose file is FILE as the application does (a damaged\n"
    "tail is cut off), prints its entries, frames, dead frames, file size,\n"
    "whether the file needed recovery and which copies of damaged data lie\n"
    "beside it, and closes it.\n"
    "Exit status: 0 on success, 1 when the box cannot be read, 2 when FILE\n"
    "does not exist, 3 when the box is held by another process.\n";

namespace {

struct FrameCounter {
  std::int64_t frames = 0;
  void insert(FramePtr, bool) { ++frames; }
};

}  // namespace

int statCommand(const std::vector<std::string>& args, std::istream&, std::ostream& out,
                std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kStatUsage;
    return kExitOk;
  }
  if (args.size() != 1) {
    err << kStatUsage;
    return kExitCannotRead;
  }
  const std::string& file = args[0];
  const std::filesystem::path path = pathFromUtf8(file);
  std::error_code error;
  const auto sizeBefore = std::filesystem::file_size(path, error);

  return withOpenBox(file, true, err, [&](RunLoop&, BoxBaseImpl& box) {
    // The box holds the lock: the file cannot change under this read.
    const std::vector<std::uint8_t> bytes = readFileUntouched(file);
    FrameCounter counter;
    const auto registry = TypeRegistryImpl::withDefaultAdapters();
    FrameHelper::framesFromBytes(bytes, counter, *registry);
    const std::int64_t entries = box.length();
    const auto& backend = static_cast<const StorageBackendVm&>(box.backend());

    out << "box file:      " << file << '\n';
    out << "entries:       " << entries << '\n';
    out << "frames:        " << counter.frames << '\n';
    out << "dead frames:   " << counter.frames - entries << '\n';
    out << "file size:     " << bytes.size() << " bytes\n";
    if (backend.recoveryOffset() == -1) {
      out << "recovery:      not needed\n";
    } else {
      out << "recovery:      the file was cut at offset " << backend.recoveryOffset();
      if (!error && sizeBefore >= bytes.size()) {
        out << " (" << sizeBefore - bytes.size() << " damaged bytes removed)";
      }
      out << '\n';
    }
    std::filesystem::path directory = path.parent_path();
    if (directory.empty()) directory = ".";
    const std::string boxName = utf8FromPath(path.stem());
    std::vector<std::string> copies;
    for (const std::string& copy : damagedSideFiles(utf8FromPath(directory), boxName)) {
      copies.push_back(utf8FromPath(pathFromUtf8(copy).filename()));
    }
    if (copies.empty()) {
      out << "damaged data:  none kept\n";
    } else {
      out << "damaged data:  kept in";
      for (const std::string& copy : copies) out << ' ' << copy;
      out << '\n';
    }
    return kExitOk;
  });
}

}  // namespace tesk::tool
