#pragma once

// Why the box could not be opened at start, told in plain words that name
// the file, and what the user may do about it. A damaged box file can be
// set aside, so that the program starts with what can still be read from it,
// or with an empty list, while every byte of the damaged file is kept.

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <exception>
#include <functional>

#include "tesk/async/future.h"

namespace todo {

struct StartFailure {
  enum class Kind {
    // The box file is there but its data cannot be decoded.
    Damaged,
    // Opening the box file would cut away data after damage in it, or all
    // of it (BoxDamageFound): the user chooses first.
    WouldLoseData,
    // Another program holds the box.
    InUse,
    // The folder or the file cannot be read or written.
    NoAccess,
    Other,
  };
  Kind kind = Kind::Other;
  // For the user: what happened, which file, what to do. Never an engine
  // class name.
  QString message;
  // The folder the user may open to set things right; empty when opening
  // it would not help.
  QString folder = {};
};

// Describes `error`, raised while opening the box file `boxFile`.
StartFailure describeStartFailure(const std::exception_ptr& error, const QString& boxFile);

// Renames the damaged box file `boxFile` beside itself to
// "<name>.damaged-<UTC time>.tesk" (with "-2", "-3", ... before ".tesk"
// when that name is taken), never replacing a file. Returns the new path;
// empty when the file could not be renamed.
QString setDamagedBoxAside(const QString& boxFile, const QDateTime& when);

// What a recovery of a damaged box got back.
struct Recovery {
  // Entries written into the new box: the last readable value of each key.
  std::int64_t entries = 0;
  // The search for readable data past the damage gave up before the end
  // of the damaged file (only crafted data makes it): more may lie in it.
  bool searchStopped = false;
};

// Writes what can still be read from the damaged box file `kept` (set aside
// by setDamagedBoxAside) into a new box file `boxFile`, which must not
// exist: per key, the last frame that can be read. `kept` is only read.
// The work runs on a thread of its own, so that the window stays
// responsive; `onProgress` hears, on this thread, the share done (0 to 1).
tesk::Future<Recovery> recoverDamagedBox(QString kept, QString boxFile,
                                         std::function<void(double)> onProgress = {});

// What the screen tells once the program has started on the box that
// `recovery` wrote, the damaged file being kept as `kept`: that what could
// be read was recovered, or that nothing could, and whether the search
// gave up early.
QString describeRecovery(const Recovery& recovery, const QString& kept);

// The choices the start-up window offers, and the one the user took.
class StartupChoices : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the start, handed to the start-up window.")
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(QVariantList choices READ choices NOTIFY changed)
  // While work runs on the user's choice: what it is, and the share done
  // (0 to 1); the choices are not offered meanwhile.
  Q_PROPERTY(QString busyText READ busyText NOTIFY changed)
  Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

 public:
  // What each button does.
  // OpenFolder shows the failure's folder in the file manager and leaves
  // the window up; it is not reported through `chosen`.
  enum Choice { RecoverReadable, StartEmpty, OpenBeforeDamage, OpenFolder, Quit };
  Q_ENUM(Choice)

  using QObject::QObject;

  QString message() const { return message_; }
  // Each a map {choice, text}, in the order they are shown.
  QVariantList choices() const { return choices_; }

  QString busyText() const { return busyText_; }
  double progress() const { return progress_; }

  // Shows `failure` with the choices that fit it.
  void show(const StartFailure& failure);
  // Shows that `text` is being done, with its progress from 0.
  void showBusy(const QString& text);
  void setProgress(double progress);
  Q_INVOKABLE void choose(int choice);

 signals:
  void changed();
  void progressChanged();
  void chosen(Choice choice);

 private:
  QString message_;
  QString folder_;
  QVariantList choices_;
  QString busyText_;
  double progress_ = 0;
};

}  // namespace todo
