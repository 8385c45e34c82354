/*
 * Opening replaces the actions and pasted lines of the dialog before it; closing also clears the
 * detail, which opening keeps so that it can be set first.
 */
#include "pages/dialog_state.h"

#include <utility>

namespace todo {

void DialogState::open(Kind kind, const QString& title, const QString& hint, std::function<void()> action) {
  kind_ = kind;
  title_ = title;
  hint_ = hint;
  action_ = std::move(action);
  lines_.clear();
  another_ = nullptr;
}

bool DialogState::close() {
  if (kind_ == None) return false;
  kind_ = None;
  title_.clear();
  detail_.clear();
  hint_.clear();
  action_ = nullptr;
  lines_.clear();
  another_ = nullptr;
  return true;
}

}  // namespace todo
