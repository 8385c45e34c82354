#pragma once

// The dialog open over the home screen: which one, the texts it shows and
// the action its save or delete button runs. The dialogs hold no data of
// their own; the screen's state forwards these to them.

#include <QString>
#include <QStringList>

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
  // Lines pasted into the field, offered as one to-do each; empty when no
  // such offer stands.
  const QStringList& lines() const { return lines_; }
  // Whether the dialog can save and stay open for the next text.
  bool addsAnother() const { return static_cast<bool>(another_); }

  // Opens `kind` with its title, the field's hint and the action of its
  // save or delete button. A detail set before stays.
  void open(Kind kind, const QString& title, const QString& hint, std::function<void()> action);
  void setDetail(const QString& detail) { detail_ = detail; }
  void setLines(const QStringList& lines) { lines_ = lines; }
  // What "save and add another" runs; set after open().
  void setAnother(std::function<void()> another) { another_ = std::move(another); }
  const std::function<void()>& another() const { return another_; }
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
  QStringList lines_;
  std::function<void()> another_;
};

}  // namespace todo
