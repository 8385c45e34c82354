#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tesk {
struct DamagedRange;
}

namespace tesk::tool {

// Exit statuses of the tool.
inline constexpr int kExitOk = 0;
// The input could be read but not decoded.
inline constexpr int kExitUndecodable = 1;
// The input could not be read, or the command line was wrong.
inline constexpr int kExitCannotRead = 2;

// The exit status of a command line that asks for the command's help
// (the usage on `out`, 0) or has other than `count` arguments (the usage
// on `err`, 2); nothing when the command is to run.
inline std::optional<int> usageStatus(const std::vector<std::string>& args, std::size_t count,
                                      const char* usage, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << usage;
    return kExitOk;
  }
  if (args.size() != count) {
    err << usage;
    return kExitCannotRead;
  }
  return std::nullopt;
}

// `tesk dump FILE`: prints a box file as JSON lines. `args` are the
// arguments after the command name.
int dumpCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
extern const char* const kDumpUsage;

// `tesk import FILE`: writes JSON lines of the dump form into a box.
int importCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err);
// `tesk compact FILE`: compacts a box.
int compactCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err);
// `tesk stat FILE`: describes a box for people.
int statCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

// One line for a damaged range of a box file: "offset N: KIND (M bytes
// unreadable)".
std::string describeDamage(const DamagedRange& range);

// `tesk check FILE`: whether a box file is sound.
int checkCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err);
// `tesk salvage FILE OUT`: the readable frames of a damaged file, in a new box.
int salvageCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err);

}  // namespace tesk::tool
