// Runs the QML tests of the screen offscreen, over a real box in a
// temporary folder; they also see the README's shortcut table.

#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <memory>

#include "box_access.h"
#include "data/data_base.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/look.h"
#include "platform/qt_event_loop.h"
#include "readme_table.h"
#include "tesk/async/future.h"
#include "tesk/platform/file_system.h"
#include "tesk/tesk_impl.h"

// The QML module is linked in statically, and without this reference its plugin would not be
// registered for import.
Q_IMPORT_QML_PLUGIN(TodoPlugin)

namespace todo::testing {

// Qt Quick Test calls these slots by name: the first once the application exists, the second for
// each QML engine it creates, so the engines share one box. Members are destroyed in reverse
// order, so access_ goes before the loop and the folder.
class Setup : public QObject {
  Q_OBJECT

 public slots:
  void applicationAvailable() {
    setUpLook();
    loop_ = std::make_unique<QtEventLoop>(QCoreApplication::instance());
    tesk::EventLoop::setCurrent(loop_.get());
    auto faults = std::make_shared<tesk::FaultInjectingFileSystem>(tesk::makePlatformFileSystem(*loop_));
    tesk::Tesk().init(dir_.path().toStdString(), faults);
    // Qt's main loop is not running yet, so the opening is driven by hand; loop_ must already be
    // current.
    tesk::Future<std::shared_ptr<tesk::BoxBase>> opened = tesk::Tesk().openBox(kBoxName);
    while (!opened.isReady()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    access_ = std::make_unique<BoxAccess>(opened.get(), std::move(faults));
  }

  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral("qrc:/"));
    // The engine gets a raw pointer and Setup stays the owner; applicationAvailable() has filled
    // access_ by then.
    engine->rootContext()->setContextProperty(QStringLiteral("testBox"), access_.get());
    engine->rootContext()->setContextProperty(QStringLiteral("readmeShortcuts"),
                                              readmeShortcutTable(TODO_README));
  }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<QtEventLoop> loop_;
  std::unique_ptr<BoxAccess> access_;
};

}  // namespace todo::testing

QUICK_TEST_MAIN_WITH_SETUP(todo_screen, todo::testing::Setup)

#include "qml_tests.moc"
