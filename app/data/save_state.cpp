/*
 * Each write gets a number, and each key keeps the highest number that failed and the highest that
 * succeeded, so the order in which writes settle does not matter.
 */
#include "data/save_state.h"

#include <algorithm>
#include <utility>

#include "tesk/tesk_error.h"

namespace todo {

WriteFailure WriteFailure::of(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::system_error& e) {
    return {e.code(), e.code().message()};
  } catch (const tesk::TeskError& e) { return {{}, e.message()}; } catch (const std::exception& e) {
    return {{}, e.what()};
  } catch (...) { return {{}, "unknown error"}; }
}

std::uint64_t SaveState::issued(const std::string& key) {
  keys_.try_emplace(key);
  ++pending_;
  // The first write gets 1, which leaves 0 in a fresh Key to mean none settled.
  return ++next_;
}

void SaveState::succeeded(const std::string& key, std::uint64_t write) {
  --pending_;
  Key& state = keys_[key];
  state.succeeded = std::max(state.succeeded, write);
}

void SaveState::failed(const std::string& key, std::uint64_t write, WriteFailure failure) {
  --pending_;
  Key& state = keys_[key];
  state.failed = std::max(state.failed, write);
  // If write 3 fails after write 4 of its key succeeded, 3 > 4 is false and the reason is dropped.
  if (state.failed > state.succeeded) lastFailure_ = std::move(failure);
}

bool SaveState::unsaved() const {
  return std::any_of(keys_.begin(), keys_.end(),
                     [](const auto& entry) { return entry.second.failed > entry.second.succeeded; });
}

}  // namespace todo
