// Runs the built tesk tool on small box files made in a temporary directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include "binary/binary_writer_impl.h"
#include "binary/frame.h"
#include "binary/tesk_list_codec.h"
#include "binary_test_util.h"
#include "crypto/crc32.h"
#include "json_values.h"
#include "object/tesk_list_impl.h"
#include "tesk/registry/type_registry_impl.h"

namespace tesk {
namespace {

namespace fs = std::filesystem;
using Bytes8 = std::vector<std::uint8_t>;

// Tests a command-line tool from the outside: frames are encoded to bytes, damaged where a test
// needs it, written to a file, and the tool is started on that file as a separate process. The
// process hands back its exit status and the text of both output streams, which the tests compare
// with literal expectations. The expected statuses follow one scheme: 0 for a finished command, 1
// for a problem in the file's content, 2 for bad usage or a file that cannot be used. The fixture
// gives each test its own directory and swaps a shared list codec for the test's duration. The
// JSON mapping is also tested directly, without a process.
struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// Reads in binary mode, so line endings and zero bytes arrive unchanged and the result can be
// compared byte for byte with what was written. A file that cannot be opened gives an empty string
// rather than an error.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Splits at newlines without adding an empty element for a final newline: "a\nb\n" gives two
// elements, and so does "a\nb". An empty line in the middle is kept as an empty string, so the
// size of the result can serve as a line count.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // Text after the last newline is still a line, so an output that lacks its final newline loses
    // nothing here.
    if (end == std::string::npos) {
      result.push_back(text.substr(start));
      break;
    }
    result.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

// Shared setup for the tests that start the tool. Files go under dir_, which is removed
// afterwards, so a test may list the directory and expect only what it put there.
class DumpCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // The random suffix keeps test processes that run at the same time out of each other's
    // directories.
    dir_ = fs::temp_directory_path() / ("tesk-dump-test-" + std::to_string(random()));
    fs::create_directories(dir_);
    // Writing object lists without an open box: write what the list holds.
    TeskListCodec codec;
    codec.factory = [](std::string boxName, std::vector<Key> keys) -> TeskListPtr {
      return std::make_shared<TeskListImpl>(std::move(boxName), std::move(keys));
    };
    // Hands the writer the box name and keys straight from the list object, so a list can be
    // encoded although no box of that name is open.
    codec.accessor = [](const TeskListImpl& list) { return TeskListContent{list.boxName(), list.keys()}; };
    // The codec is installed globally, not per writer, so the previous one is kept for TearDown to
    // put back. Without that, later tests in this process would run with this one.
    previousCodec_ = installTeskListCodec(codec);
  }

  void TearDown() override {
    installTeskListCodec(previousCodec_);
    // The error_code overload keeps a failed removal from throwing out of TearDown; a leftover
    // directory does not fail the test.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Makes one shell argument out of the text, so that spaces in a temporary path do not split it.
  static std::string quote(const std::string& text) {
#ifdef _WIN32
    return "\"" + text + "\"";
#else
    std::string quoted = "'";
    // Nothing can be escaped inside POSIX single quotes, so a quote in the text closes the string,
    // adds an escaped quote and opens the string again: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
  }

  // Runs the tool through the shell and waits for it to end. Both streams are redirected to files
  // in dir_, read back, and the files deleted, so calls can follow one another and leave no trace
  // in the directory.
  RunResult run(const std::vector<std::string>& args) {
    std::string command = quote(TESK_TOOL_PATH);
    for (const auto& arg : args) command.append(" ").append(quote(arg));
    const fs::path out = dir_ / "stdout.txt";
    const fs::path err = dir_ / "stderr.txt";
    command.append(" >").append(quote(out.string())).append(" 2>").append(quote(err.string()));
#ifdef _WIN32
    // The command interpreter strips the first and last quote of a line that starts with a quote
    // and holds several. The extra outer pair is what it strips, leaving the quotes around the
    // program and its arguments intact.
    command = "\"" + command + "\"";
#endif
    int status = std::system(command.c_str());
#ifndef _WIN32
    // POSIX returns a wait status, not the exit code: an exit with 2 typically arrives as 512 and
    // WEXITSTATUS turns it back into 2. A process ended by a signal gives -1, which none of the
    // tests expect.
    status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    RunResult result{status, readText(out), readText(err)};
    // The captures must go before the call returns, because some tests compare the directory
    // listing before and after a command.
    fs::remove(out);
    fs::remove(err);
    return result;
  }

  // Replaces a file of the same name, which lets loops reuse one name for several cases. The
  // stream is closed when the function returns, so the bytes are handed over before the tool
  // starts.
  fs::path writeFile(const std::string& name, const Bytes8& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // The bytes of the frames, as a box writes them.
  Bytes8 framesBytes(const std::vector<KeyedFrame>& frames) {
    // Frames are appended in the given order, so the size of an encoded prefix is also the file
    // offset of the frame that follows it. Several tests compute their expected offsets this way.
    BinaryWriterImpl writer(*registry_);
    for (const KeyedFrame& frame : frames) writer.writeFrame(frame);
    const auto bytes = writer.toBytes();
    return Bytes8(bytes.begin(), bytes.end());
  }

  static Bytes8 rawFrame(const Bytes8& body) { return testing::rawFrame(body); }
  static Bytes8 concat(std::initializer_list<Bytes8> parts) { return testing::concat(parts); }

  fs::path dir_;
  std::unique_ptr<TypeRegistryImpl> registry_ = TypeRegistryImpl::withDefaultAdapters();
  // Holds what was installed before SetUp, and is valid only between SetUp and TearDown.
  TeskListCodec previousCodec_;
};

TEST_F(DumpCommandTest, PrintsEveryValueKind) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The string key is set first and is expected first in the output, ahead of the integer 2, so
  // map entries must print in the order they were set.
  ValueMap map;
  map.set(Value("b"), Value(1));
  map.set(Value(2), Value("c"));
  // Pairs a value with its expected JSON text. Apart from null, each value prints as a type number
  // followed by its content, which keeps the integer 1 and the double 1.0 distinguishable. JSON
  // has no NaN or infinity, so those appear as strings, also inside a double list.
  const std::vector<std::pair<Value, std::string>> cases = {
      {Value(), "null"},
      {Value(-42), "[1, -42]"},
      {Value(0.1), "[2, 0.1]"},
      {Value(nan), "[2, \"NaN\"]"},
      {Value(inf), "[2, \"Infinity\"]"},
      {Value(-inf), "[2, \"-Infinity\"]"},
      {Value(-0.0), "[2, -0.0]"},
      {Value(true), "[3, true]"},
      {Value("h\u00e9 \"q\"\n\U0001F600"), "[4, \"h\u00e9 \\\"q\\\"\\n\U0001F600\"]"},
      {Value(Bytes{{0x00, 0xAB, 0xFF}}), "[5, \"00abff\"]"},
      {Value(IntList{{1, -2}}), "[6, [1, -2]]"},
      {Value(DoubleList{{1.5, nan, -inf}}), "[7, [1.5, \"NaN\", \"-Infinity\"]]"},
      {Value(BoolList{{true, false}}), "[8, [true, false]]"},
      {Value(StringList{{"a", ""}}), "[9, [\"a\", \"\"]]"},
      {Value::list({Value(1), Value(), Value("x"), Value(IntList{{3}})}),
       "[10, [[1, 1], null, [4, \"x\"], [6, [3]]]]"},
      {Value(map), "[11, [[[4, \"b\"], [1, 1]], [[1, 2], [4, \"c\"]]]]"},
      {Value(makeTeskList("people", {Key(1), Key("k")})),
       "[12, {\"box\": \"people\", \"keys\": [1, \"k\"]}]"},
      {Value(DateTimeWithoutTZ::fromMilliseconds(1700000000123)), "[16, 1700000000123]"},
      {Value(BigInt::parse("-123456789012345678901234567890")), "[17, \"-123456789012345678901234567890\"]"},
      {Value(DateTime::fromMilliseconds(-5, true)), "[18, [-5, true]]"},
  };
  std::vector<KeyedFrame> frames;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The key is the case's index, so output line i belongs to case i as long as entries print in
    // ascending key order.
    frames.push_back(KeyedFrame::make(Key(static_cast<std::int64_t>(i)), cases[i].first));
  }
  const auto path = writeFile("kinds.tesk", framesBytes(frames));

  const RunResult result = run({"dump", path.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const auto output = lines(result.out);
  // One line per entry plus the summary line.
  ASSERT_EQ(output.size(), cases.size() + 1);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(output[i], "{\"key\": " + std::to_string(i) + ", \"value\": " + cases[i].second + "}");
  }
  // The numbers are written out and depend on the table above: 20 cases use the keys 0 to 19, so
  // the highest integer key is 19. Adding a case means changing these too. A recovery offset of -1
  // stands for a file that was read to its end without damage.
  EXPECT_EQ(output.back(),
            "{\"summary\": {\"entries\": 20, \"frames\": 20, \"deletedEntries\": 0, "
            "\"autoIncrementKey\": 19, \"recoveryOffset\": -1}}");
}

TEST_F(DumpCommandTest, DoublesReadBackToTheSameBits) {
  // The fixed seed makes the engine yield the same bit patterns on every run, so a failure can be
  // repeated.
  std::mt19937_64 random(5);
  // Edge values for shortest-digit printing: the smallest subnormal, the smallest normal and the
  // largest finite double, and negative zero. The literal 9007199254740993.0 is 2^53 + 1, which a
  // double cannot hold, so it is stored as 9007199254740992.
  std::vector<double> doubles = {
      0.1,       1.0 / 3, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, -0.0, 9007199254740993.0,
      123456.789};
  for (int i = 0; i < 200; ++i) {
    double d;
    const std::uint64_t bits = random();
    std::memcpy(&d, &bits, sizeof d);
    // Random bits can form a NaN or an infinity. The text "NaN" does not carry a NaN's payload
    // bits, so only finite values can be held to bit equality.
    if (std::isfinite(d)) doubles.push_back(d);
  }
  std::vector<KeyedFrame> frames;
  for (std::size_t i = 0; i < doubles.size(); ++i) {
    frames.push_back(KeyedFrame::make(Key(static_cast<std::int64_t>(i)), Value(doubles[i])));
  }
  const RunResult result = run({"dump", writeFile("doubles.tesk", framesBytes(frames)).string()});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto output = lines(result.out);
  ASSERT_EQ(output.size(), doubles.size() + 1);
  for (std::size_t i = 0; i < doubles.size(); ++i) {
    const auto json = tool::Json::parse(output[i]);
    const double read = tool::valueFromJson(json["value"]).as<double>();
    std::uint64_t expected;
    std::uint64_t actual;
    // Compares bit patterns rather than doubles, because -0.0 == 0.0 would hide a lost sign.
    std::memcpy(&expected, &doubles[i], sizeof expected);
    std::memcpy(&actual, &read, sizeof actual);
    EXPECT_EQ(actual, expected) << output[i];
  }
}

TEST_F(DumpCommandTest, ShowsTheKeyStoreAfterLoading) {
  // Key 5 is written twice and the later "d" wins; "b" is written and then deleted; 99 is deleted
  // without ever being written. That leaves 1, 3, 5 and "B" out of 8 frames. Integer keys print in
  // ascending order before the string key, whatever the order in the file. The automatic key is
  // expected to stay at 5, so deleting 99 must not raise it.
  const auto bytes = framesBytes({KeyedFrame::make(5, Value("a")), KeyedFrame::make("b", Value("x")),
                                  KeyedFrame::make(1, Value("c")), KeyedFrame::make(5, Value("d")),
                                  KeyedFrame::deletion("b"), KeyedFrame::deletion(99),
                                  KeyedFrame::make("B", Value("e")), KeyedFrame::make(3, Value("f"))});
  const RunResult result = run({"dump", writeFile("log.tesk", bytes).string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(lines(result.out),
            (std::vector<std::string>{
                "{\"key\": 1, \"value\": [4, \"c\"]}", "{\"key\": 3, \"value\": [4, \"f\"]}",
                "{\"key\": 5, \"value\": [4, \"d\"]}", "{\"key\": \"B\", \"value\": [4, \"e\"]}",
                "{\"summary\": {\"entries\": 4, \"frames\": 8, \"deletedEntries\": 2, "
                "\"autoIncrementKey\": 5, \"recoveryOffset\": -1}}"}));
}

TEST_F(DumpCommandTest, ReportsWhereADamagedTailBegins) {
  const Bytes8 good = framesBytes({KeyedFrame::make(1, Value("one")), KeyedFrame::make(2, Value("two"))});
  const Bytes8 third = framesBytes({KeyedFrame::make(3, Value("three"))});
  // Has the same length as the good third frame and differs in one bit, so the frame is complete
  // and only its checksum can give it away.
  Bytes8 corrupted = third;
  corrupted[corrupted.size() - 6] ^= 0x40;  // inside the value: checksum fails
  const std::string goodEntries =
      "{\"key\": 1, \"value\": [4, \"one\"]}\n{\"key\": 2, \"value\": [4, \"two\"]}\n";
  // The damage starts right after the good frames, so their total size is the offset that dump
  // must report.
  const std::string at = std::to_string(good.size());
  struct Case {
    const char* name;
    Bytes8 bytes;
    std::string expected;
  };
  // Damage is not a failure for dump: it prints what comes before the damage, reports the offset
  // and exits with 0. In the checksum case a good frame follows the bad one and is still left out,
  // since loading ends at the first damage. Garbage at the very start gives offset 0, while an
  // empty file has nothing damaged and gives -1. Both have no integer key, hence -1 for the
  // automatic key.
  const std::vector<Case> cases = {
      {"cut-off frame", concat({good, Bytes8(third.begin(), third.end() - 3)}),
       goodEntries +
           "{\"summary\": {\"entries\": 2, \"frames\": 2, \"deletedEntries\": 0, "
           "\"autoIncrementKey\": 2, \"recoveryOffset\": " +
           at + "}}\n"},
      {"bad checksum before a good frame", concat({good, corrupted, third}),
       goodEntries +
           "{\"summary\": {\"entries\": 2, \"frames\": 2, \"deletedEntries\": 0, "
           "\"autoIncrementKey\": 2, \"recoveryOffset\": " +
           at + "}}\n"},
      {"only garbage", Bytes8{0x01, 0x02},
       "{\"summary\": {\"entries\": 0, \"frames\": 0, \"deletedEntries\": 0, "
       "\"autoIncrementKey\": -1, \"recoveryOffset\": 0}}\n"},
      {"empty file", Bytes8{},
       "{\"summary\": {\"entries\": 0, \"frames\": 0, \"deletedEntries\": 0, "
       "\"autoIncrementKey\": -1, \"recoveryOffset\": -1}}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = run({"dump", writeFile("damaged.tesk", c.bytes).string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.expected);
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(DumpCommandTest, AnUndecodableFrameFailsWithNothingPrinted) {
  const Bytes8 good = framesBytes({KeyedFrame::make(1, Value("one"))});
  struct Case {
    const char* name;
    Bytes8 body;
    std::string error;
  };
  // These frames are well formed on the outside but their content cannot be decoded, which is an
  // error instead of a recovery offset. The first body starts with a key kind that is not known;
  // the second has a readable key, and its last byte 0x0D is the type number 13 named in the
  // message.
  const std::vector<Case> cases = {
      {"unknown key kind",
       {0x02, 0x00},
       "tesk: TeskError: Unsupported key type. Frame might be corrupted.\n"},
      {"unknown type id",
       {0x00, 0x07, 0x00, 0x00, 0x00, 0x0D},
       "tesk: TeskError: Cannot read, unknown typeId: 13. Did you forget to register an "
       "adapter?\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A good frame stands before the bad one, yet the output must stay empty, so dump may print
    // entries only after the whole file has loaded.
    const auto path = writeFile("bad.tesk", concat({good, rawFrame(c.body), good}));
    const RunResult result = run({"dump", path.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.error);
  }
}

TEST_F(DumpCommandTest, AnUnreadableFileIsNamedInOneLine) {
  const fs::path missing = dir_ / "missing.tesk";
  // Covers a path that does not exist and one that exists but is a directory. Both must give
  // status 2, unlike the status 1 for a file whose content is bad.
  for (const fs::path& path : {missing, dir_}) {
    SCOPED_TRACE(path.string());
    const RunResult result = run({"dump", path.string()});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(path.string()), std::string::npos) << result.err;
    EXPECT_EQ(lines(result.err).size(), 1u) << result.err;
  }
}

TEST_F(DumpCommandTest, LeavesTheFileAndItsDirectoryAsTheyWere) {
  // The single trailing byte is an incomplete frame, so the file has a tail that recovery would
  // cut off. Dump has to leave even that in place.
  const Bytes8 bytes = concat({framesBytes({KeyedFrame::make(1, Value("one"))}), Bytes8{0x05}});
  const auto path = writeFile("box.tesk", bytes);
  // A time well in the past makes a write during the test show up as a changed modification time.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(path, old);
#ifndef _WIN32
  // An access time older than the modification time is what makes a
  // relatime mount update it on the next read.
  const timespec times[2] = {{1000, 0}, {UTIME_OMIT, UTIME_OMIT}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
#endif

  const RunResult result = run({"dump", path.string()});
  ASSERT_EQ(result.status, 0) << result.err;

#ifndef _WIN32
  struct stat status {};
  // The access time has to be looked at before readText below, because the test's own read could
  // change it.
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_atim.tv_sec, 1000);
#endif
  EXPECT_EQ(fs::last_write_time(path), old);
  EXPECT_EQ(readText(path), std::string(bytes.begin(), bytes.end()));
  std::vector<std::string> names;
  // The capture files are already gone when run() returns, so any other name here was left behind
  // by the tool.
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"box.tesk"}) << "no lock file, no compaction file";
}

TEST_F(DumpCommandTest, HelpListsTheCommands) {
  const RunResult help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* command : {"dump", "import", "compact", "stat", "check", "salvage"}) {
    // The two leading spaces and the one after the name match the command's entry in the list, not
    // a mention of the word elsewhere in the help.
    EXPECT_NE(help.out.find(std::string("  ") + command + " "), std::string::npos) << help.out;
    const RunResult commandHelp = run({command, "--help"});
    EXPECT_EQ(commandHelp.status, 0) << command;
    EXPECT_NE(commandHelp.out.find(std::string("usage: tesk ") + command), std::string::npos);
  }

  // An unknown command and a missing file argument are both usage errors with status 2, and the
  // first must name the word it did not know.
  const RunResult unknown = run({"frobnicate"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("frobnicate"), std::string::npos);

  const RunResult noFile = run({"dump"});
  EXPECT_EQ(noFile.status, 2);
  EXPECT_EQ(noFile.out, "");
}

// The JSON form maps back to the same values, which import relies on.
TEST(JsonValues, MapBackToTheSameValues) {
  ValueMap map;
  map.set(Value(1), Value::list({Value(), Value(BigInt::parse("7"))}));
  // The values include a null and a big integer nested in a map, empty content, and the integer
  // -(2^53 - 1). The NaN entry also relies on Value's equality treating two NaN values as equal,
  // which plain doubles do not.
  const std::vector<Value> values = {
      Value(),
      Value(std::int64_t{-9007199254740991}),
      Value(std::numeric_limits<double>::quiet_NaN()),
      Value(-0.0),
      Value(false),
      Value("\u00e9"),
      Value(Bytes{{0, 255}}),
      Value(IntList{{}}),
      Value(DoubleList{{std::numeric_limits<double>::infinity()}}),
      Value(BoolList{{false}}),
      Value(StringList{{"x"}}),
      Value(map),
      Value(DateTimeWithoutTZ::fromMilliseconds(-1)),
      Value(DateTime::fromMilliseconds(86400000, false)),
  };
  for (const Value& value : values) {
    // Goes through the printed line and the parser rather than handing the JSON tree straight
    // back, so number formatting and string escapes are covered too.
    const std::string line = tool::toLine(tool::valueToJson(value));
    EXPECT_EQ(tool::valueFromJson(tool::Json::parse(line)), value) << line;
  }
  // Among these are a type number without content, an unknown type number, a fraction for an
  // integer, hex text with an odd number of digits, and an object where null or an array is
  // needed. All must be refused with the same exception type.
  for (const char* bad : {"[1]", "[99, 0]", "[1, 1.5]", "[5, \"abc\"]", "[16, 9e18]", "{}"}) {
    EXPECT_THROW(tool::valueFromJson(tool::Json::parse(bad)), std::invalid_argument) << bad;
  }
}

// stat, dump and check read; they never change what they look at.
using ReadOnlyCommandsTest = DumpCommandTest;

TEST_F(ReadOnlyCommandsTest, LeaveEveryKindOfFileAsItWas) {
  const Bytes8 good = framesBytes({KeyedFrame::make(1, Value("one")), KeyedFrame::make(2, Value("two")),
                                   KeyedFrame::make(3, Value("three"))});
  // The size of the first frame alone, which is the offset of the second frame in the longer file.
  const std::size_t second = framesBytes({KeyedFrame::make(1, Value("one"))}).size();
  Bytes8 random(300);
  // A fixed seed gives the same 300 bytes on every run, which the literal size and offset expected
  // below depend on.
  std::mt19937 generator(7);
  for (auto& byte : random) byte = static_cast<std::uint8_t>(generator());
  Bytes8 middle = good;
  // Changes one bit within the second frame, so a good frame comes before it and another after it.
  middle[second + 6] ^= 0x01;
  // The damaged file from the second frame on: the part that opening the box would move into a
  // side file. It is tested as a file in its own right, under a side file's name.
  const Bytes8 side(middle.begin() + static_cast<std::ptrdiff_t>(second), middle.end());
  Bytes8 lastDamaged = good;
  lastDamaged[good.size() - 6] ^= 0x01;
  const struct {
    const char* name;
    Bytes8 bytes;
    const char* recovery;
  } cases[] = {
      {"random.tesk", random,
       "recovery:      opening would cut the file at offset 0 (300 bytes, kept in a side file)\n"},
      {"torn.tesk", Bytes8(good.begin(), good.end() - 2), "a torn tail, not kept)\n"},
      {"last.tesk", lastDamaged, "kept in a side file)\n"},
      {"middle.tesk", middle, "kept in a side file)\n"},
      {"middle.tesk.damaged-20260101T000000Z", side, "kept in a side file)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = writeFile(c.name, c.bytes);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(path, old);
    // Files of earlier cases are still in the directory, so the listing is compared with one taken
    // just before the commands. Both are sorted because directory iteration has no fixed order.
    std::vector<std::string> before;
    for (const auto& entry : fs::directory_iterator(dir_)) before.push_back(entry.path().filename().string());
    std::sort(before.begin(), before.end());

    const RunResult stat = run({"stat", path.string()});
    EXPECT_EQ(stat.status, 0) << stat.err;
    EXPECT_NE(stat.out.find(c.recovery), std::string::npos) << stat.out;
    EXPECT_EQ(run({"dump", path.string()}).status, 0);
    // Only check turns damage into status 1; stat and dump succeed on the same file.
    EXPECT_EQ(run({"check", path.string()}).status, 1);

    EXPECT_EQ(readText(path), std::string(c.bytes.begin(), c.bytes.end()));
    EXPECT_EQ(fs::last_write_time(path), old);
    std::vector<std::string> after;
    for (const auto& entry : fs::directory_iterator(dir_)) after.push_back(entry.path().filename().string());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
  }
}

TEST_F(ReadOnlyCommandsTest, CheckGivesOneLinePerProblemAndItsStatus) {
  const Bytes8 first = framesBytes({KeyedFrame::make(1, Value("one"))});
  const Bytes8 good = concat({first, framesBytes({KeyedFrame::make(2, Value("two"))})});
  const auto sound = writeFile("sound.tesk", good);
  const RunResult ok = run({"check", sound.string()});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out, sound.string() + ": sound, 2 frames, " + std::to_string(good.size()) + " bytes\n");

  // A damaged checksum in the first frame, a frame whose key kind does not
  // exist, and a torn tail.
  Bytes8 damaged = first;
  // Hits the stored checksum itself and not the content, so the frame keeps its length and the
  // next one can be found right behind it.
  damaged[first.size() - 1] ^= 0x80;
  const Bytes8 bad = rawFrame({7, 0});
  // Each problem has good frames or the end of the file behind it, so check must carry on after a
  // problem to find all three. The four good frames it counts are the two in good, which appears
  // twice.
  const Bytes8 all = concat({damaged, good, bad, good, Bytes8{1, 2}});
  const auto path = writeFile("bad.tesk", all);
  const RunResult result = run({"check", path.string()});
  EXPECT_EQ(result.status, 1);
  // The undecodable frame comes after the damaged one, which is as long as first, and one copy of
  // good.
  const std::string badAt = std::to_string(first.size() + good.size());
  EXPECT_EQ(result.out, "offset 0: bad checksum (" + std::to_string(first.size()) +
                            " bytes unreadable)\n"
                            "offset " +
                            badAt +
                            ": undecodable frame: TeskError: Unsupported key type. Frame might "
                            "be corrupted. (" +
                            std::to_string(bad.size()) +
                            " bytes unreadable)\n"
                            "offset " +
                            std::to_string(all.size() - 2) + ": torn tail (2 bytes unreadable)\n" +
                            path.string() + ": 3 problems, 4 good frames, " + std::to_string(all.size()) +
                            " bytes\n");
}

TEST_F(ReadOnlyCommandsTest, SalvageWritesTheReadableFramesIntoANewBox) {
  const Bytes8 first = framesBytes({KeyedFrame::make(1, Value("one"))});
  Bytes8 damaged = first;
  // The damage sits inside the only frame for key 1, so that key cannot come back, and the skipped
  // range is expected to be exactly that frame's size.
  damaged[5] ^= 0x01;
  const Bytes8 all =
      concat({framesBytes({KeyedFrame::make(2, Value("old two"))}), damaged,
              framesBytes({KeyedFrame::make(2, Value("two")), KeyedFrame::make(3, Value("three"))})});
  const auto path = writeFile("bad.tesk", all);
  const auto out = dir_ / "back.tesk";

  const RunResult result = run({"salvage", path.string(), out.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("skipped offset "), std::string::npos) << result.out;
  // Three good frames are read, but key 2 has two of them, "old two" before the damage and "two"
  // after it. Only the later one is kept, which makes 2 frames.
  EXPECT_NE(result.out.find(": kept 2 frames (the last of each key among 3 good frames read); "
                            "skipped 1 byte range (" +
                            std::to_string(first.size()) + " bytes)\n"),
            std::string::npos)
      << result.out;
  const RunResult dumped = run({"dump", out.string()});
  EXPECT_EQ(lines(dumped.out)[0], "{\"key\": 2, \"value\": [4, \"two\"]}");
  EXPECT_EQ(lines(dumped.out)[1], "{\"key\": 3, \"value\": [4, \"three\"]}");
  EXPECT_EQ(run({"check", out.string()}).status, 0);
  EXPECT_EQ(readText(path), std::string(all.begin(), all.end()));

  // Salvage must not overwrite: a second run to the same target fails with status 2 and leaves the
  // earlier result unchanged.
  const std::string kept = readText(out);
  const RunResult again = run({"salvage", path.string(), out.string()});
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
  EXPECT_EQ(readText(out), kept);
  // A target that differs from the existing file only in letter case is expected to be refused as
  // well.
  EXPECT_EQ(run({"salvage", path.string(), (dir_ / "Back.tesk").string()}).status, 2);
  EXPECT_EQ(run({"salvage", (dir_ / "missing.tesk").string(), (dir_ / "new.tesk").string()}).status, 2);
  // A source that cannot be read must not leave an empty target behind.
  EXPECT_FALSE(fs::exists(dir_ / "new.tesk"));
}

}  // namespace
}  // namespace tesk
