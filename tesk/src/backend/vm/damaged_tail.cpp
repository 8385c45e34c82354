/*
 * Works out where opening a box would cut its file and whether that cut loses stored data, and
 * names and lists the side files that hold such data. Both forecasts look for the first bad frame,
 * one by decoding, the other by lengths and checksums alone, then pass everything from there on to
 * the same keep decision.
 */
#include "backend/vm/damaged_tail.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "binary/byte_order.h"
#include "binary/frame_helper.h"
#include "io/frame_scanner.h"

namespace tesk {

namespace {

constexpr std::size_t kLengthField = 4;
constexpr std::size_t kFrameHeaderAndChecksum = 8;

std::filesystem::path fromUtf8(const std::string& text) {
  // The char8_t string makes the path read the bytes as UTF-8, whatever the platform's narrow
  // encoding is.
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string toUtf8(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Whether the bad frame at the start of `cutBytes` is whole by its length
// field: an append that reached its end, damaged since.
bool wholeByItsLength(std::span<const std::uint8_t> cutBytes) {
  if (cutBytes.size() < kLengthField) return false;
  const std::uint32_t length = byte_order::load32(cutBytes.data());
  // With a length field of 20, 20 or more cut bytes make the frame whole, while 12 mean it was cut
  // short.
  return length >= kFrameHeaderAndChecksum && length <= cutBytes.size();
}

}  // namespace

bool hasIntactFrameAfter(std::span<const std::uint8_t> bytes, std::size_t badFrame) {
  return FrameSearch(bytes).next(badFrame + 1) != FrameSearch::kNone;
}

bool keepsCutBytes(std::span<const std::uint8_t> cutBytes, std::size_t cutAt) {
  if (cutBytes.empty()) return false;
  // The cut bytes begin at the bad frame, so its offset within them is 0. The search over the
  // remaining bytes runs only when the other tests fail.
  return cutAt == 0 || wholeByItsLength(cutBytes) || wholeFrameButForItsLength(cutBytes) ||
         hasIntactFrameAfter(cutBytes, 0);
}

OpeningForecast forecastOpening(std::span<const std::uint8_t> bytes, const TypeRegistry& registry) {
  // Each frame is decoded, as opening decodes it, and dropped at once.
  struct Discard {
    void insert(KeyedFrame, bool) {}
  } discard;
  OpeningForecast forecast;
  forecast.cutAt = FrameHelper::framesFromBytes(bytes, discard, registry);
  if (forecast.cutAt != -1) {
    const auto cutAt = static_cast<std::size_t>(forecast.cutAt);
    forecast.losesData = keepsCutBytes(bytes.subspan(cutAt), cutAt);
  }
  return forecast;
}

OpeningForecast forecastCutByChecksums(std::span<const std::uint8_t> bytes) {
  OpeningForecast forecast;
  FrameSearch search(bytes);
  std::size_t at = 0;
  while (at != bytes.size()) {
    const std::size_t left = bytes.size() - at;
    const std::uint32_t length = left < kLengthField ? 0 : byte_order::load32(bytes.data() + at);
    // The order matters: the checksum is asked for only once the length is known to fit. The lower
    // bound also keeps a zero length from stalling the loop. In 30 bytes, a good frame of 12
    // followed by a length field of 25 leaves 18, so the cut is at 12.
    if (length < kFrameHeaderAndChecksum || length > left || !search.checksumHolds(at, length)) {
      forecast.cutAt = static_cast<std::int64_t>(at);
      forecast.losesData = keepsCutBytes(bytes.subspan(at), at);
      break;
    }
    at += length;
  }
  return forecast;
}

std::string damagedSideFilePath(const std::string& boxFile, std::chrono::system_clock::time_point when,
                                int attempt) {
  using namespace std::chrono;
  // Rounding down, not toward zero, keeps the time of day non-negative even before the clock's
  // epoch.
  const auto day = floor<days>(when);
  const year_month_day date{day};
  const hh_mm_ss time{floor<seconds>(when - day)};
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  std::string path = boxFile + std::string(kDamagedSuffix) + stamp;
  // The first attempt has no number and the second ends in "-2", so a caller can count up until a
  // name is free.
  if (attempt > 1) {
    path += '-';
    path += std::to_string(attempt);
  }
  return path;
}

std::vector<std::string> damagedSideFiles(const std::string& directory, const std::string& name) {
  const std::string prefix = name + ".tesk" + std::string(kDamagedSuffix);
  std::vector<std::string> found;
  std::error_code error;
  std::filesystem::directory_iterator it(fromUtf8(directory), error);
  // The error code replaces exceptions: a directory that cannot be opened gives an empty list, and
  // a failed step ends the loop with the names found so far.
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string fileName = toUtf8(it->path().filename());
    if (fileName.size() > prefix.size() && fileName.compare(0, prefix.size(), prefix) == 0 &&
        it->is_regular_file(error)) {
      found.push_back(toUtf8(it->path()));
    }
  }
  // Directory order is unspecified. The fixed-width stamps make text order follow time, though
  // within one second "-10" sorts before "-2".
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace tesk
