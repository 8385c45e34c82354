// Start-up: the registry in the documents folder, the box "phoneBox", and
// only then the application shell. A second start hands over to the running
// program; a start that cannot open the box says why and leaves.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "async/future.h"
#include "data/data_base.h"
#include "platform/look.h"
#include "platform/qt_event_loop.h"
#include "platform/single_instance.h"
#include "tesk_impl.h"

Q_IMPORT_QML_PLUGIN(TodoPlugin)

namespace {

tesk::Future<std::string> documentsDirectory() {
  const QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (path.isEmpty()) {
    return tesk::Future<std::string>::failed(std::make_exception_ptr(
        std::runtime_error("the documents folder of this user cannot be determined")));
  }
  return tesk::Future<std::string>::ready(path.toStdString());
}

tesk::Future<void> openData() {
  co_await tesk::Tesk().initForDocuments();
  co_await tesk::Tesk().openBox(todo::kBoxName);
}

std::string reasonOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// The program's identity, and its only options: --help and --version.
void describeProgram(QCommandLineParser& commandLine) {
  QCoreApplication::setApplicationName(QStringLiteral("Todo"));
  QCoreApplication::setApplicationVersion(QStringLiteral(TODO_VERSION));
  QCoreApplication::setOrganizationName(QStringLiteral("Todo Queues"));
  QCoreApplication::setOrganizationDomain(QStringLiteral("todoqueues.org"));
  commandLine.setApplicationDescription(
      QStringLiteral("Named queues of to-do items, kept in phonebox.tesk in your documents folder."));
  commandLine.addHelpOption();
  commandLine.addVersionOption();
}

}  // namespace

int main(int argc, char* argv[]) {
  // --help and --version print and end the program before any window system
  // or file is touched.
  QCommandLineParser commandLine;
  describeProgram(commandLine);
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  commandLine.parse(arguments);
  if (commandLine.isSet(QStringLiteral("help")) || commandLine.isSet(QStringLiteral("version"))) {
    QCoreApplication answer(argc, argv);
    if (commandLine.isSet(QStringLiteral("version"))) commandLine.showVersion();
    commandLine.showHelp();
  }

  QGuiApplication app(argc, argv);
  // Any other option is refused here, once the window system has taken its own.
  commandLine.process(app);
  QGuiApplication::setApplicationDisplayName(QString());
  QGuiApplication::setDesktopFileName(QStringLiteral("org.todoqueues.Todo"));
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/lib/images/iconTransparent2ForApp.png")));
  todo::setUpLook();

  todo::QtEventLoop loop(&app);
  tesk::EventLoop::setCurrent(&loop);

  QQmlApplicationEngine engine;
  // The static module "Todo" lies at qrc:/Todo.
  engine.addImportPath(QStringLiteral("qrc:/"));
  bool failed = false;

  // Shows why the program cannot run, on the console and in a small window;
  // the program ends, unsuccessfully, when that window is closed.
  auto fail = [&](const std::string& reason) {
    failed = true;
    const QString message = QStringLiteral("Todo cannot start: %1").arg(QString::fromStdString(reason));
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    engine.rootContext()->setContextProperty(QStringLiteral("startupMessage"), message);
    engine.load(QUrl(QStringLiteral("qrc:/Todo/startup/StartupError.qml")));
  };

  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  std::unique_ptr<todo::SingleInstance> instance;
  if (documents.isEmpty()) {
    fail("the documents folder of this user cannot be determined");
    const int code = app.exec();
    return code == 0 ? 1 : code;
  }
  instance = std::make_unique<todo::SingleInstance>(documents);
  if (instance->handOver()) return 0;

  tesk::TeskImpl::setDocumentsDirectoryProvider(documentsDirectory);
  tesk::Future<void> opened = openData();
  opened.onSettled([&] {
    try {
      opened.get();
    } catch (...) {
      // The box may be held by an instance that has only just started: give
      // it the window before giving up.
      if (instance->handOver()) {
        QCoreApplication::exit(0);
        return;
      }
      fail(reasonOf(std::current_exception()));
      return;
    }
    instance->listen();
    engine.load(QUrl(QStringLiteral("qrc:/Todo/pages/MyApp.qml")));
    if (engine.rootObjects().isEmpty()) {
      fail("the screen could not be built");
      return;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    QObject::connect(instance.get(), &todo::SingleInstance::raiseRequested, window, [window] {
      window->show();
      window->raise();
      window->requestActivate();
    });
  });

  const int code = app.exec();
  if (failed && code == 0) return 1;
  return code;
}
