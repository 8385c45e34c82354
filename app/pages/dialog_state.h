#pragma once

// The dialog open over the home screen: which one, the texts it shows and
// the action its save or delete button runs. The dialogs hold no data of
// their own; the screen's state forwards these to them.

#include <QString>

#include <functional>
#include <utility>

namespace todo {

class DialogState {
 public:
  // The kinds of dialog; the screen's state names them for QML.
  enum Kind { None, TextInput, TextEdit, Confirmation };

  Kind kind() const { return kind_; }
  const QString& title() const { return title_; }
  const QString& hint() const { return hint_; }
  const QString& detail() const { return detail_; }

  // Opens `kind` with its title, the field's hint and the action of its
  // save or delete button. A detail set before stays.
  void open(Kind kind, const QString& title, const QString& hint, std::function<void()> action);
  void setDetail(const QString& detail) { detail_ = detail; }
  // Closes the dialog, forgetting its texts and action; false when none was
  // open.
  bool close();
  // Takes the open dialog's action, to be run once.
  std::function<void()> takeAction() { return std::exchange(action_, nullptr); }

 private:
  Kind kind_ = None;
  QString title_;
  QString hint_;
  QString detail_;
  std::function<void()> action_;
};

}  // namespace todo
