// tesk dump FILE: the content of a box file as JSON lines, read exactly as
// a box reads its file when it opens, without changing the file.

#include <cstdint>
#include <exception>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "box/keystore.h"
#include "commands.h"
#include "file_input.h"
#include "json_values.h"

namespace tesk::tool {

const char* const kDumpUsage =
    "usage: tesk dump FILE\n"
    "\n"
    "Prints every live entry of the box file FILE as one JSON line\n"
    "{\"key\": K, \"value\": V}, in key order, then one summary line\n"
    "{\"summary\": {\"entries\": n, \"frames\": f, \"deletedEntries\": d,\n"
    "\"autoIncrementKey\": a, \"recoveryOffset\": r}}, where r is -1 when the\n"
    "whole file is good and otherwise the offset of its first bad frame.\n"
    "The file is not changed, also while another process holds the box.\n"
    "Exit status: 0 on success (also for a damaged tail), 1 when a frame\n"
    "cannot be decoded, 2 when the file cannot be read or is not a regular\n"
    "file.\n"
    "\n"
    "A key K is a JSON number (integer key) or a JSON string (string key).\n"
    "A value V is null, or a pair [typeId, payload]:\n"
    "   1 integer         JSON integer\n"
    "   2 double          JSON number, or \"NaN\", \"Infinity\", \"-Infinity\"\n"
    "   3 boolean         true or false\n"
    "   4 string          JSON string\n"
    "   5 bytes           string of hexadecimal digits, two per byte\n"
    "   6 integer list    array of integers\n"
    "   7 double list     array of doubles as for 2\n"
    "   8 boolean list    array of booleans\n"
    "   9 string list     array of strings\n"
    "  10 list            array of values V\n"
    "  11 map             array of [key V, value V] pairs, in insertion order\n"
    "  12 object list     {\"box\": box name, \"keys\": array of keys K}\n"
    "  16 date-time without time zone\n"
    "                    milliseconds since 1970-01-01\n"
    "  17 big integer     decimal digits in a string, with an optional \"-\"\n"
    "  18 date-time       [milliseconds since 1970-01-01 UTC, isUtc]\n"
    "'tesk import' reads the same lines.\n";

// Builds the complete output in one string, an entry line per live entry and then the summary, and
// prints it only when nothing has thrown.
int dumpCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (const auto status = usageStatus(args, 1, kDumpUsage, out, err)) return *status;
  const std::string& path = args[0];

  // Decode everything before printing anything: an undecodable frame
  // leaves standard output empty.
  std::string text;
  try {
    // Constructed inside the try block because the constructor does the reading and decoding, and
    // its two kinds of failure lead to different exit statuses.
    const LoadedFile file(path);
    // Refers into `file`, so it is used only within this block.
    const Keystore& keystore = file.keystore();
    // The output's key order is simply the order in which the key store hands out its entries;
    // nothing is sorted here.
    for (const auto& entry : keystore.entries()) {
      Json line = Json::object();
      line["key"] = keyToJson(entry.key());
      line["value"] = valueToJson(entry.value()->value());
      text += toLine(line);
      text += '\n';
    }
    Json summary = Json::object();
    summary["entries"] = keystore.length();
    summary["frames"] = file.frames();
    summary["deletedEntries"] = keystore.deletedEntries();
    summary["autoIncrementKey"] = keystore.autoIncrementKey();
    // A damaged tail shows up only in this number, say 4096 when the first bad frame starts there.
    // The entries before it are printed and the status stays 0.
    summary["recoveryOffset"] = file.recoveryOffset();
    Json line = Json::object();
    line["summary"] = std::move(summary);
    text += toLine(line);
    text += '\n';
  } catch (const std::system_error& e) {
    err << "tesk: " << e.what() << '\n';
    return kExitCannotRead;
  } catch (const std::exception& e) {
    err << "tesk: " << e.what() << '\n';
    return kExitUndecodable;
  }

  out << text;
  // Buffered output may fail only when it is flushed, for example on a full disk, so the flush
  // comes before the stream's state is tested.
  out.flush();
  // Output that could not be written gives 2, although the box file itself was read without
  // trouble.
  return out ? kExitOk : kExitCannotRead;
}

}  // namespace tesk::tool
