// The tesk command-line tool: tesk COMMAND [ARGUMENTS].

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "windows_text.h"
#endif

#include "commands.h"
#include "object/tesk_list_impl.h"

namespace {

using tesk::tool::kExitCannotRead;
using tesk::tool::kExitOk;

// One row of the command table. All commands share the signature of run, so main can call any of
// them without knowing which it is.
struct Command {
  const char* name;
  const char* summary;
  int (*run)(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
};

// dumpCommand takes no input stream, so this wrapper gives it the signature the table needs.
int dump(const std::vector<std::string>& args, std::istream&, std::ostream& out, std::ostream& err) {
  return tesk::tool::dumpCommand(args, out, err);
}

// Both the help text and the lookup in main walk this table, so a new command needs only a row
// here. The help keeps the order of the rows.
const Command kCommands[] = {
    {"dump", "print the entries of a box file as JSON lines", dump},
    {"import", "write JSON lines from standard input into a box", tesk::tool::importCommand},
    {"compact", "rewrite a box file without its dead frames", tesk::tool::compactCommand},
    {"stat", "describe a box file: entries, frames, size, what opening would cut", tesk::tool::statCommand},
    {"check", "tell whether a box file is sound, and where it is damaged", tesk::tool::checkCommand},
    {"salvage", "write what a damaged box file still holds into a new box", tesk::tool::salvageCommand},
};

void printHelp(std::ostream& out) {
  out << "usage: tesk COMMAND [ARGUMENTS]\n\ncommands:\n";
  for (const Command& command : kCommands) {
    // Pads names to a column of 10: "salvage" has 7 letters and gets 3 spaces. The subtraction is
    // unsigned, so a name longer than 10 would wrap to a huge count and make the string
    // constructor throw.
    out << "  " << command.name << std::string(10 - std::strlen(command.name), ' ') << command.summary
        << '\n';
  }
  out << "\nstat, dump and check only read the file, also while another process\n"
         "holds the box; import and compact open the box and need it free.\n"
         "'tesk COMMAND --help' describes a command; 'tesk --version' prints the version.\n";
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // JSON lines end in '\n' on every system.
  _setmode(_fileno(stdout), _O_BINARY);
  // Messages name files in UTF-8; the console shows them so.
  ::SetConsoleOutputCP(CP_UTF8);
  // The arguments from the wide command line, not argv's code page.
  (void)argc;
  (void)argv;
  const std::vector<std::string> argumentList = tesk::tool::utf8Arguments();
#else
  const std::vector<std::string> argumentList(argv, argv + argc);
#endif
  // Has to come before the first use of the standard streams to have a defined effect.
  std::ios::sync_with_stdio(false);
  // Object lists in box files are read through the object-list class.
  tesk::TeskListImpl::installCodec();

  // Without a command the help is an error message, on standard error with a failing status. Asked
  // for by name, it goes to standard output with status 0.
  if (argumentList.size() < 2) {
    printHelp(std::cerr);
    return kExitCannotRead;
  }
  const std::string& name = argumentList[1];
  if (name == "--help" || name == "-h" || name == "help") {
    printHelp(std::cout);
    return kExitOk;
  }
  if (name == "--version") {
    std::cout << "tesk " << TESK_VERSION << '\n';
    return kExitOk;
  }
  // Skips the program and command names. At least two elements are there by now, so the range is
  // valid and may be empty.
  const std::vector<std::string> args(argumentList.begin() + 2, argumentList.end());
  for (const Command& command : kCommands) {
    if (name == command.name) return command.run(args, std::cin, std::cout, std::cerr);
  }
  std::cerr << "tesk: unknown command '" << name << "'\n";
  printHelp(std::cerr);
  return kExitCannotRead;
}
