// Runs the built tesk tool's import, compact and stat commands on real
// boxes in a temporary directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "crafted_frames.h"
#include "tesk/async/future.h"
#include "tesk/tesk_impl.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace tesk {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as the tool wrote them, so texts and box files compare byte for
// byte. A file that cannot be opened reads as an empty string.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is closed on return, so the tool started afterwards sees the whole text.
void writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// What one run of the tool left behind. On POSIX systems a status of -1 means that it did not exit
// normally.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// Gives each test an empty directory of its own. The tool runs as a separate process, so a test
// and its runs share only the files in there.
class BoxCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps tests apart from each other. Leftovers of an earlier run under the
    // same name are removed before the directory is made.
    dir = fs::temp_directory_path() /
          ("tesk-tool-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs `tesk ARGS` in the directory with `input` on standard input.
  ToolRun tesk(const std::string& args, const std::string& input = "") {
    // Written even when the input is empty, because the redirection needs the file and the tool
    // must not wait on the terminal.
    writeText(dir / "stdin.txt", input);
    // Changing the directory first lets tests use bare names such as box.tesk. The arguments reach
    // the shell unquoted, so several can be passed in one string.
    const std::string command = "cd \"" + dir.string() + "\" && \"" TESK_TOOL_PATH "\" " + args +
                                " < stdin.txt > stdout.txt 2> stderr.txt";
    int status = std::system(command.c_str());
#ifndef _WIN32
    // On POSIX systems std::system returns a wait status, from which the exit status has to be
    // extracted.
    status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return {status, readText(dir / "stdout.txt"), readText(dir / "stderr.txt")};
  }

  fs::path dir;
};

// Four entries with integer and string keys, among them a map, a nested list and a date-time. The
// spacing is that of toLine, because dumps are compared with this text byte for byte.
const std::string kLines =
    "{\"key\": 1, \"value\": [4, \"one\"]}\n"
    "{\"key\": 7, \"value\": [11, [[[4, \"k\"], null], [[1, 2], [9, [\"a\", \"b\"]]]]]}\n"
    "{\"key\": \"list\", \"value\": [10, [[3, true], null, [2, 0.5]]]}\n"
    "{\"key\": \"when\", \"value\": [18, [1700000000123, true]]}\n";

TEST_F(BoxCommandsTest, ImportedBoxDumpsBackToTheSameLines) {
  ToolRun imported = tesk("import box.tesk", kLines);
  ASSERT_EQ(imported.status, 0) << imported.err;
  ToolRun dumped = tesk("dump box.tesk");
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_EQ(dumped.out, kLines +
                            "{\"summary\": {\"entries\": 4, \"frames\": 4, \"deletedEntries\": 0, "
                            "\"autoIncrementKey\": 7, \"recoveryOffset\": -1}}\n");
  // A dump, summary line included, imports into another box unchanged.
  writeText(dir / "dump.txt", dumped.out);
  // The import passes over the summary line, so the copy holds the same four entries and its dump
  // gives the same summary again.
  ASSERT_EQ(tesk("import copy.tesk", dumped.out).status, 0);
  EXPECT_EQ(tesk("dump copy.tesk").out, dumped.out);
  // No lock file may remain once the commands have ended.
  EXPECT_FALSE(fs::exists(dir / "box.lock"));
}

// A value nested `depth` lists deep, the innermost holding null.
std::string nestedLists(int depth) {
  // A depth of 2 gives [10, [[10, [null]]]].
  std::string text;
  for (int i = 0; i < depth; ++i) text += "[10, [";
  text += "null";
  for (int i = 0; i < depth; ++i) text += "]]";
  return text;
}

// The bad line stands between good ones, so an import that wrote entries while reading would
// already have stored the first. Each case runs against a box that does not exist yet and against
// a filled one.
TEST_F(BoxCommandsTest, ABadLineAnywhereWritesNothing) {
  const std::string tooDeep = "Cannot write a value nested deeper than 256 levels.";
  // The reason is looked for as a part of the message. An empty one matches any text, so those
  // cases check just the status, the line number and that nothing was written.
  const struct {
    const char* name;
    std::string line;
    std::string reason;
  } cases[] = {
      {"unknown type", "{\"key\": 2, \"value\": [99, 1]}", "unknown type id 99"},
      {"integer beyond a double's exact range", "{\"key\": 2, \"value\": [1, 9223372036854775296]}", ""},
      {"big integer of 300 digits", "{\"key\": 2, \"value\": [17, \"" + std::string(300, '7') + "\"]}", ""},
      {"key above 4294967295", "{\"key\": 4294967296, \"value\": null}", "4294967295"},
      {"nesting one level too deep", "{\"key\": 2, \"value\": " + nestedLists(257) + "}", tooDeep},
      {"nesting far too deep", "{\"key\": 2, \"value\": " + nestedLists(50000) + "}", tooDeep},
      {"a map nested far too deep",
       "{\"key\": 2, \"value\": " + std::string(3000, ' ') +
           [] {
             // Nests maps through the value of their single entry, 3000 deep. Each level opens the
             // pair, the entries array and the entry, and so needs three closing brackets.
             std::string text;
             for (int i = 0; i < 3000; ++i) text += "[11, [[null, ";
             text += "null";
             for (int i = 0; i < 3000; ++i) text += "]]]";
             return text;
           }() +
           "}",
       tooDeep},
      {"not JSON", "{\"key\": 2, \"value\": [1, ", "parse error"},
  };
  // The filled box's bytes are kept to compare after every failed import.
  ASSERT_EQ(tesk("import old.tesk", kLines).status, 0);
  const std::string oldBytes = readText(dir / "old.tesk");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = "{\"key\": 1, \"value\": [4, \"one\"]}\n" + c.line + "\n" + kLines;
    ToolRun fresh = tesk("import box.tesk", input);
    EXPECT_EQ(fresh.status, 1);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(fresh.err.rfind("tesk: standard input, line 2: ", 0), 0u) << fresh.err;
    EXPECT_NE(fresh.err.find(c.reason), std::string::npos) << fresh.err;
    // One line break means one message: a bad line must not be reported twice.
    EXPECT_EQ(std::count(fresh.err.begin(), fresh.err.end(), '\n'), 1) << fresh.err;
    EXPECT_FALSE(fs::exists(dir / "box.tesk"));

    EXPECT_EQ(tesk("import old.tesk", input).status, 1);
    EXPECT_EQ(readText(dir / "old.tesk"), oldBytes);
  }
}

// 256 lists are the deepest nesting that goes in; the test above refuses 257. The map names "a"
// twice, and the dump must show it once, in its first place with the later value 3.
TEST_F(BoxCommandsTest, NestingUpToTheLimitImportsAndMapsKeepTheirFirstPlace) {
  const std::string lines = "{\"key\": 1, \"value\": " + nestedLists(256) + "}\n" +
                            "{\"key\": 2, \"value\": [11, [[[4, \"a\"], [1, 1]], [[4, \"b\"], "
                            "[1, 2]], [[4, \"a\"], [1, 3]]]]}\n";
  ToolRun run = tesk("import box.tesk", lines);
  ASSERT_EQ(run.status, 0) << run.err;
  ToolRun dumped = tesk("dump box.tesk");
  EXPECT_NE(dumped.out.find("{\"key\": 1, \"value\": " + nestedLists(256) + "}\n"), std::string::npos);
  EXPECT_NE(dumped.out.find("{\"key\": 2, \"value\": [11, [[[4, \"a\"], [1, 3]], [[4, \"b\"], "
                            "[1, 2]]]]}\n"),
            std::string::npos)
      << dumped.out;
}

#ifndef _WIN32
TEST_F(BoxCommandsTest, AWriteThatFailsOnTheDiskIsReportedOnceWithTheCountWritten) {
  // Files of this process may grow to 4096 bytes; the write that would
  // go beyond fails with EFBIG.
  std::string lines;
  // The keys are integers and the strings equally long, so the frames do not differ in size and
  // the file size tells how many were written.
  for (int i = 0; i < 200; ++i) {
    lines += "{\"key\": " + std::to_string(i) + ", \"value\": [4, \"" + std::string(40, 'x') + "\"]}\n";
  }
  // Every line makes a frame of the same size.
  ASSERT_EQ(tesk("import one.tesk", lines.substr(0, lines.find('\n') + 1)).status, 0);
  // The size of a box with one entry serves as the size of a frame.
  const auto frameSize = fs::file_size(dir / "one.tesk");
  writeText(dir / "stdin.txt", lines);
  // Ignoring the signal makes the write fail with an error instead of ending the process, and the
  // tool inherits that setting from the shell. The limit is counted in blocks of 512 bytes: 8 *
  // 512 = 4096.
  const std::string command = "cd \"" + dir.string() + "\" && trap '' XFSZ && ulimit -f 8 && \"" +
                              TESK_TOOL_PATH "\" import box.tesk < stdin.txt > stdout.txt 2> stderr.txt";
  int status = std::system(command.c_str());
  status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::string err = readText(dir / "stderr.txt");
  EXPECT_EQ(status, 1) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  // The failed write must not come up a second time as an unhandled error.
  EXPECT_EQ(err.find("Unhandled"), std::string::npos) << err;
  // The division drops a partly written frame. If a frame took 60 bytes, 4096 bytes would hold 68
  // whole ones and the message would have to name entry 69 and count 68 as written.
  const std::size_t written = fs::file_size(dir / "box.tesk") / frameSize;
  EXPECT_NE(err.find(": writing entry " + std::to_string(written + 1) + " of 200 failed: "),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("(" + std::to_string(written) + " entries were written before it"), std::string::npos)
      << err;
}
#endif

// The second import writes the same four keys again, so the box holds 8 frames for 4 entries and
// the first four are dead.
TEST_F(BoxCommandsTest, CompactRemovesDeadFramesAndStatDescribesTheBox) {
  ASSERT_EQ(tesk("import box.tesk", kLines).status, 0);
  ASSERT_EQ(tesk("import box.tesk", kLines).status, 0);
  ToolRun before = tesk("stat box.tesk");
  ASSERT_EQ(before.status, 0) << before.err;
  EXPECT_NE(before.out.find("entries:       4\n"), std::string::npos) << before.out;
  EXPECT_NE(before.out.find("frames:        8\n"), std::string::npos) << before.out;
  EXPECT_NE(before.out.find("dead frames:   4\n"), std::string::npos) << before.out;
  EXPECT_NE(before.out.find("recovery:      not needed\n"), std::string::npos) << before.out;

  const auto size = fs::file_size(dir / "box.tesk");
  ASSERT_EQ(tesk("compact box.tesk").status, 0);
  // Both imports wrote the same frames, so dropping the dead ones halves the file exactly.
  EXPECT_EQ(fs::file_size(dir / "box.tesk"), size / 2);
  EXPECT_NE(tesk("stat box.tesk").out.find("dead frames:   0\n"), std::string::npos);
}

TEST_F(BoxCommandsTest, StatReportsATornTail) {
  ASSERT_EQ(tesk("import box.tesk", kLines).status, 0);
  const auto size = fs::file_size(dir / "box.tesk");
  // Cutting 3 bytes breaks the last frame only, which leaves three of the four entries.
  fs::resize_file(dir / "box.tesk", size - 3);
  ToolRun run = tesk("stat box.tesk");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("entries:       3\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("recovery:      opening would cut the file at offset"), std::string::npos)
      << run.out;
  // The recovery is described but not carried out: the file keeps its shortened size.
  EXPECT_EQ(fs::file_size(dir / "box.tesk"), size - 3);
}

// The test process itself holds the box open while the tool runs as another process. Commands that
// write must give up with status 3, and commands that read must still work.
TEST_F(BoxCommandsTest, BoxHeldElsewhereIsReadButNotChanged) {
  ASSERT_EQ(tesk("import box.tesk", kLines).status, 0);
  const std::string bytes = readText(dir / "box.tesk");
  RunLoop loop;
  TeskImpl holder;
  holder.init(dir.string());
  auto box = loop.run(holder.openBox("box"));
  // Both commands get lines on standard input, though only import takes them.
  for (const char* command : {"import box.tesk", "compact box.tesk"}) {
    ToolRun run = tesk(command, kLines);
    EXPECT_EQ(run.status, 3) << command;
    EXPECT_EQ(run.out, "") << command;
    EXPECT_NE(run.err.find("already open in another process"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  for (const char* command : {"stat box.tesk", "dump box.tesk", "check box.tesk"}) {
    ToolRun run = tesk(command);
    EXPECT_EQ(run.status, 0) << command << run.err;
    EXPECT_NE(run.out, "") << command;
  }
  EXPECT_NE(tesk("stat box.tesk").out.find("entries:       4\n"), std::string::npos);
  // Compares the whole content, so a change that kept the size would be noticed too.
  EXPECT_EQ(readText(dir / "box.tesk"), bytes);
  // Closing is asynchronous, so the loop has to run it to its end before the directory is removed.
  loop.run(box->close());
}

// A missing file must not be created by the attempt to read or compact it. Import refuses a name
// with another extension and one with a capital letter, both with the status for unusable files.
TEST_F(BoxCommandsTest, MissingOrMisnamedFiles) {
  EXPECT_EQ(tesk("stat missing.tesk").status, 2);
  EXPECT_EQ(tesk("compact missing.tesk").status, 2);
  EXPECT_FALSE(fs::exists(dir / "missing.tesk"));
  EXPECT_EQ(tesk("import notabox.txt", kLines).status, 2);
  EXPECT_EQ(tesk("import Upper.tesk", kLines).status, 2);
}

TEST_F(BoxCommandsTest, WhatIsNoRegularFileIsRefusedWithoutReadingIt) {
  // A directory with a box file's name passes a check of the name, so the file type has to be what
  // stops it.
  fs::create_directories(dir / "folder.tesk");
  struct Case {
    const char* command;
    const char* path;
  };
  std::vector<Case> cases;
  for (const char* command : {"stat", "dump", "check"}) {
    cases.push_back({command, "folder.tesk"});
#ifndef _WIN32
    // A device that never ends: reading it whole would never stop.
    cases.push_back({command, "/dev/zero"});
#endif
  }
  for (const Case& c : cases) {
    const ToolRun run = tesk(std::string(c.command) + " " + c.path);
    EXPECT_EQ(run.status, 2) << c.command << ' ' << c.path;
    EXPECT_NE(run.err.find("not a regular file"), std::string::npos) << c.command << ": " << run.err;
  }
  // Run on its own because salvage takes two arguments. OUT must not appear when FILE is refused.
  const ToolRun salvage = tesk("salvage folder.tesk out.tesk");
  EXPECT_EQ(salvage.status, 2);
  EXPECT_NE(salvage.err.find("not a regular file"), std::string::npos) << salvage.err;
  EXPECT_FALSE(fs::exists(dir / "out.tesk"));
}

TEST_F(BoxCommandsTest, CheckAndSalvageSearchCraftedDataToTheEndOrSayWhereTheyStopped) {
  // Every fourth offset holds a length of about 1 MiB that fits and a
  // string key: checksumming each of those frames whole would cost time
  // quadratic in the size. The search goes through all of it.
  std::string crafted;
  // The length is given because the string holds zero bytes and would otherwise end at the first.
  // 2^19 pieces of 4 bytes make 2097152 bytes, the count expected below.
  for (int i = 0; i < (1 << 19); ++i) crafted.append("\x01\x00\x10\x00", 4);
  writeText(dir / "crafted.tesk", crafted);
  const ToolRun check = tesk("check crafted.tesk");
  EXPECT_EQ(check.status, 1) << check.err;
  EXPECT_NE(check.out.find("offset 0: bad checksum (2097152 bytes unreadable)\n"), std::string::npos)
      << check.out;
  const ToolRun salvage = tesk("salvage crafted.tesk out.tesk");
  // Finding no good frame is still a success for salvage: OUT is written and holds nothing.
  EXPECT_EQ(salvage.status, 0) << salvage.err;
  EXPECT_NE(salvage.out.find("kept 0 frames"), std::string::npos) << salvage.out;

  // Nested frames whose checksums hold but which do not decode, many times
  // the file's size in all: the search stops at its budget and says so.
  std::vector<std::uint8_t> nested(std::size_t{2} << 20);
  testing::nestUndecodableFrames(nested, 0, nested.size(), 64);
  writeText(dir / "nested.tesk", std::string(nested.begin(), nested.end()));
  const ToolRun stopped = tesk("check nested.tesk");
  EXPECT_EQ(stopped.status, 1) << stopped.err;
  // The range still covers all 2097152 bytes although the search ended early, so the message has
  // to say that frames further on may have been missed.
  EXPECT_NE(
      stopped.out.find("(2097152 bytes unreadable; the search for frames in them stopped at its limit)"),
      std::string::npos)
      << stopped.out;
  const ToolRun salvageStopped = tesk("salvage nested.tesk nested-out.tesk");
  // Stopping at the limit does not fail the command either; only the printed text tells.
  EXPECT_EQ(salvageStopped.status, 0) << salvageStopped.err;
  EXPECT_NE(salvageStopped.out.find("kept 0 frames"), std::string::npos) << salvageStopped.out;
  EXPECT_NE(salvageStopped.out.find("stopped at its limit"), std::string::npos) << salvageStopped.out;
}

}  // namespace
}  // namespace tesk
