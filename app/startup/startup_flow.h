#pragma once

// The program's start, from the documents folder to the screen: the
// registry in the documents folder, the box "phoneBox", and only then the
// application shell. A second start hands over to the running program; a
// start that cannot open the box says why, in plain words, and offers what
// can be done: for a damaged box file, to set it aside and start with what
// can still be read from it, or with an empty list.
//
// The decisions live here; the two windows are made by _showStartupWindow
// and _buildShell, which a test replaces to drive the start without a
// window.

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

#include "startup/start_failure.h"
#include "tesk/async/future.h"

class QQmlApplicationEngine;
class QQuickWindow;

namespace todo {

class SingleInstance;

class StartupFlow : public QObject {
  Q_OBJECT

 public:
  // Starts on the box of `documents`, the user's documents folder (empty
  // when it cannot be determined); the windows come from `engine`, the
  // screen from `shellUrl`. The engine's event loop must be set up.
  StartupFlow(QQmlApplicationEngine& engine, QUrl shellUrl, QString documents, QObject* parent = nullptr);
  ~StartupFlow() override;

  // Begins the start; the rest happens on the event loop. False when the
  // program is to end at once, successfully: another instance has taken
  // over.
  bool begin();
  // Runs the event loop until the program ends, and returns its exit code:
  // unsuccessful when the start failed and the user gave up.
  int exec();

  // The choices of the start-up window.
  StartupChoices& choices() { return choices_; }
  // Whether the start has failed (and not yet been set right).
  bool failed() const { return failed_; }
  // The path of the box file; empty without a documents folder.
  const QString& boxFile() const { return boxFile_; }

 protected:
  // Shows the start-up window with `choices()`, made the first time.
  virtual void _showStartupWindow();
  // Builds the screen over the open box, `notice` to be shown on it once,
  // in place of the start-up window; false when it could not be built.
  virtual bool _buildShell(const QString& notice);

 private:
  // The box, after the registry (the first time); damage that opening would
  // cut away silently is the user's to decide on.
  tesk::Future<void> _openData();
  static tesk::Future<void> _openBox();
  // Recovers what the damaged box file `kept` holds into a new box file,
  // then opens it; `recovered` learns what came back, for the notice.
  tesk::Future<void> _recoverThenOpen(QString kept, std::shared_ptr<Recovery> recovered);
  // When `opened` settles: the screen with `notice`, or why not.
  void _openThenStart(tesk::Future<void> opened, std::function<QString()> notice);
  void _startShell(const QString& notice);
  // What the user chose in the start-up window.
  void _choose(StartupChoices::Choice choice);
  void _fail(const StartFailure& failure);
  void _failWith(const QString& message);

  QQmlApplicationEngine& engine_;
  QUrl shellUrl_;
  QString documents_;
  QString boxFile_;
  StartupChoices choices_;
  std::unique_ptr<SingleInstance> instance_;
  QQuickWindow* startupWindow_ = nullptr;
  std::shared_ptr<tesk::Future<void>> opening_;
  bool failed_ = false;
};

}  // namespace todo
