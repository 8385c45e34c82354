// tesk salvage FILE OUT: what a damaged box file still holds, in a new box.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "box_file.h"
#include "commands.h"
#include "file_input.h"
#include "scan_progress.h"
#include "tesk/async/event_loop.h"
#include "tesk/async/future.h"
#include "tesk/box_salvage.h"
#include "tesk/platform/file_system.h"
#include "tesk/registry/type_registry_impl.h"

namespace tesk::tool {

const char* const kSalvageUsage =
    "usage: tesk salvage FILE OUT\n"
    "\n"
    "Recovers what the damaged box file FILE (or a side file of damaged\n"
    "data, FILE.damaged-TIME) still holds: reads it past each damaged\n"
    "stretch, from the next offset where a whole frame with a valid checksum\n"
    "decodes, and writes a new box file OUT holding, per key, the value of\n"
    "the last good frame in file order. OUT must not exist; FILE is not\n"
    "changed. Prints each skipped byte range as 'tesk check' does, then how\n"
    "many frames were kept and how many byte ranges were skipped.\n"
    "Exit status: 0 when OUT was written (also when damage was skipped),\n"
    "1 when OUT could not be written, 2 when FILE cannot be read or is not\n"
    "a regular file, OUT exists or OUT is no box file's name.\n";

// The checks on the arguments, on OUT and on FILE each return before salvageBoxFile starts, so a
// refused call has written nothing. The unnamed stream is there because all commands share one
// signature.
int salvageCommand(const std::vector<std::string>& args, std::istream&, std::ostream& out,
                   std::ostream& err) {
  if (const auto status = usageStatus(args, 2, kSalvageUsage, out, err)) return *status;
  const std::string& source = args[0];
  const std::string& target = args[1];
  if (!boxNameOf(target, err)) return kExitCannotRead;

  // Declared before the file system that is built on it, so it is destroyed after it.
  RunLoop loop;
  const std::shared_ptr<FileSystem> fileSystem = makePlatformFileSystem(loop);
  const auto registry = TypeRegistryImpl::withDefaultAdapters();
  // Existence and reading are checked first, so that their failures get
  // their own status.
  if (loop.run(fileSystem->fileExists(target)) || loop.run(fileSystem->directoryExists(target))) {
    err << "tesk: " << target << ": already exists; salvage writes a new box file\n";
    return kExitCannotRead;
  }
  try {
    requireRegularFile(source);
  } catch (const std::system_error& e) {
    err << "tesk: " << e.what() << '\n';
    return kExitCannotRead;
  }
  // Gives a missing FILE a message of its own if the check above let it pass.
  if (!loop.run(fileSystem->fileExists(source))) {
    err << "tesk: " << source << ": no such file\n";
    return kExitCannotRead;
  }

  SalvageResult result;
  try {
    // With an error code the size query does not throw. If the size is unknown the total becomes
    // 0, which turns the progress line off, and the salvage goes on.
    std::error_code sizeUnknown;
    const std::uintmax_t size = std::filesystem::file_size(pathFromUtf8(source), sizeUnknown);
    // Lives inside the try block so that its destructor clears the progress line before an error
    // or the skipped ranges are printed.
    TerminalProgress progress(err, sizeUnknown ? 0 : static_cast<std::size_t>(size));
    result = loop.run(salvageBoxFile(*fileSystem, source, target, *registry, progress.callback()));
  } catch (const std::exception& e) {
    err << "tesk: " << e.what() << '\n';
    return kExitUndecodable;
  }
  std::int64_t skippedBytes = 0;
  // Two ranges of 10 and 5 bytes print two lines and add up to "2 byte ranges (15 bytes)" in the
  // summary. With none skipped, the summary still prints with zeros.
  for (const DamagedRange& range : result.skipped) {
    out << "skipped " << describeDamage(range) << '\n';
    skippedBytes += range.length;
  }
  out << target << ": kept " << result.framesKept << (result.framesKept == 1 ? " frame" : " frames")
      << " (the last of each key among " << result.framesRead << " good frames read); skipped "
      << result.skipped.size() << (result.skipped.size() == 1 ? " byte range" : " byte ranges") << " ("
      << skippedBytes << " bytes)\n";
  return kExitOk;
}

}  // namespace tesk::tool
