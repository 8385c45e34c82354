// Start-up: the registry in the documents folder, the box "phoneBox", and
// only then the application shell. A second start hands over to the running
// program; a start that cannot open the box says why, in plain words, and
// offers what can be done: for a damaged box file, to set it aside and
// start with what can still be read from it, or with an empty list.

#include <QtQml/qqmlextensionplugin.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTranslator>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "data/data_base.h"
#include "platform/driver_shader_cache.h"
#include "platform/look.h"
#include "platform/qt_event_loop.h"
#include "platform/settings_location.h"
#include "platform/single_instance.h"
#include "platform/window_geometry.h"
#include "startup/box_damage.h"
#include "startup/start_failure.h"
#include "tesk/async/future.h"
#include "tesk/tesk_impl.h"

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

tesk::Future<void> openBox() { co_await tesk::Tesk().openBox(todo::kBoxName); }

// `recovered` learns what the recovery got back, for the notice after it.
tesk::Future<void> recoverThenOpen(QString kept, QString boxFile, todo::StartupChoices& startup,
                                   std::shared_ptr<todo::Recovery> recovered) {
  startup.showBusy(QCoreApplication::translate("StartFailure", "Recovering what can be read…"));
  *recovered = co_await todo::recoverDamagedBox(std::move(kept), std::move(boxFile),
                                                [&startup](double share) { startup.setProgress(share); });
  co_await openBox();
}

// Damage that opening would cut away silently is the user's to decide on.
tesk::Future<void> openData(QString boxFile) {
  co_await tesk::Tesk().initForDocuments();
  co_await todo::refuseSilentDamage(boxFile);
  co_await openBox();
}

// The program's identity, and its only options: --help and --version.
void describeProgram(QCommandLineParser& commandLine) {
  QCoreApplication::setApplicationName(QStringLiteral("Todo"));
  QCoreApplication::setApplicationVersion(QStringLiteral(TODO_VERSION));
  QCoreApplication::setOrganizationName(QString::fromLatin1(todo::kSettingsOrganization));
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

  // A cache the program does not own must not bring it down on a full disk.
  todo::keepDriverShaderCacheOffDisk();
  QGuiApplication app(argc, argv);
  // Any other option is refused here, once the window system has taken its own,
  // and so is any argument, the way an unknown option is.
  commandLine.process(app);
  if (!commandLine.positionalArguments().isEmpty()) {
    const QString refusal = QCoreApplication::translate("CommandLine", "Unexpected argument '%1'.")
                                .arg(commandLine.positionalArguments().constFirst());
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(refusal));
    return EXIT_FAILURE;
  }
  todo::moveOldSettings();
  QGuiApplication::setApplicationDisplayName(QString());
  QGuiApplication::setDesktopFileName(QStringLiteral("org.todoqueues.Todo"));
  todo::setUpStyle();

  todo::QtEventLoop loop(&app);
  tesk::EventLoop::setCurrent(&loop);

  QQmlApplicationEngine engine;
  // The engine's first load puts a file selector in front of every file and
  // image it resolves, which looks for "+selector" variants the program does
  // not ship, each look a walk through every compiled-in resource tree. An
  // empty first load sets the engine up; the selector then goes.
  engine.loadData(QByteArrayLiteral("import QtQml\nQtObject {}"));
  qDeleteAll(engine.rootObjects());
  for (QQmlAbstractUrlInterceptor* interceptor : engine.urlInterceptors()) {
    engine.removeUrlInterceptor(interceptor);
  }
  // The static module "Todo" lies at qrc:/Todo.
  engine.addImportPath(QStringLiteral("qrc:/"));
  // The screen's QML is compiled on the engine's loader thread from here on,
  // while this thread sets up the fonts, the icon and the translations and
  // opens the box; the screen is then made from the compiled types.
  const QUrl shellUrl(QStringLiteral("qrc:/Todo/pages/MyApp.qml"));
  const QQmlComponent compiledShell(&engine, shellUrl, QQmlComponent::Asynchronous);
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/lib/images/iconTransparent2ForApp.png")));
  todo::setUpFonts();
  // The texts in the user's language, where a catalogue for it exists.
  QTranslator translator;
  if (translator.load(QLocale(), QStringLiteral("todo"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
    QCoreApplication::installTranslator(&translator);
  }
  bool failed = false;

  // Shows why the program cannot run, on the console and in a small window
  // that offers what the user may do; the program ends, unsuccessfully,
  // when that window is closed or "Quit" is chosen.
  todo::StartupChoices startup;
  engine.rootContext()->setContextProperty(QStringLiteral("startup"), &startup);
  QQuickWindow* startupWindow = nullptr;
  auto fail = [&](const todo::StartFailure& failure) {
    failed = true;
    const QString message = QStringLiteral("Todo cannot start: %1").arg(failure.message);
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    startup.show(failure);
    if (startupWindow == nullptr) {
      engine.load(QUrl(QStringLiteral("qrc:/Todo/startup/StartupError.qml")));
      if (!engine.rootObjects().isEmpty()) {
        startupWindow = qobject_cast<QQuickWindow*>(engine.rootObjects().constLast());
      }
    }
    if (startupWindow != nullptr) {
      startupWindow->show();
      startupWindow->raise();
    }
  };
  auto failWith = [&](const QString& message) { fail({todo::StartFailure::Kind::Other, message}); };

  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  std::unique_ptr<todo::SingleInstance> instance;
  if (documents.isEmpty()) {
    failWith(QCoreApplication::translate("StartFailure",
                                         "The documents folder of this user cannot be determined."));
    const int code = app.exec();
    return code == 0 ? 1 : code;
  }
  const QString boxFile =
      QDir(documents).filePath(QString::fromLatin1(todo::kBoxName).toLower() + QStringLiteral(".tesk"));
  instance = std::make_unique<todo::SingleInstance>(documents);
  if (instance->handOver()) return 0;

  // Builds the screen over the open box; `notice` is shown on it once.
  auto startShell = [&](const QString& notice) {
    failed = false;
    instance->listen();
    engine.setInitialProperties({{QStringLiteral("startupNotice"), notice}});
    engine.load(shellUrl);
    auto* window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(engine.rootObjects().constLast());
    if (window == nullptr || window == startupWindow) {
      failWith(QCoreApplication::translate("StartFailure", "The screen could not be built."));
      return;
    }
    if (startupWindow != nullptr) startupWindow->hide();
    // The window comes back where the user left it.
    {
      QSettings settings;
      todo::restoreWindowGeometry(*window, settings);
    }
    QObject::connect(&app, &QCoreApplication::aboutToQuit, window, [window] {
      QSettings settings;
      todo::saveWindowGeometry(*window, settings);
    });
    QObject::connect(instance.get(), &todo::SingleInstance::raiseRequested, window, [window] {
      window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
      window->show();
      window->raise();
      window->requestActivate();
    });
  };

  // Opens the box (after the registry, the first time) and starts the
  // screen, or says why it cannot.
  tesk::TeskImpl::setDocumentsDirectoryProvider(documentsDirectory);
  std::shared_ptr<tesk::Future<void>> opening;
  // `notice` is what the screen tells once it is up.
  std::function<void(tesk::Future<void>, std::function<QString()>)> openThenStart =
      [&](tesk::Future<void> opened, std::function<QString()> notice) {
        opening = std::make_shared<tesk::Future<void>>(std::move(opened));
        opening->onSettled([&, notice] {
          try {
            opening->get();
          } catch (...) {
            const std::exception_ptr error = std::current_exception();
            // The box may be held by an instance that has only just started:
            // give it the window before giving up.
            if (instance->handOver()) {
              QCoreApplication::exit(0);
              return;
            }
            fail(todo::describeStartFailure(error, boxFile));
            return;
          }
          startShell(notice());
        });
      };
  auto saying = [](QString text) { return [text] { return text; }; };

  QObject::connect(&startup, &todo::StartupChoices::chosen, [&](todo::StartupChoices::Choice choice) {
    switch (choice) {
      case todo::StartupChoices::Quit:
        QCoreApplication::exit(1);
        return;
      case todo::StartupChoices::OpenFolder:
        // StartupChoices opens it itself; the window stays.
        return;
      case todo::StartupChoices::OpenBeforeDamage:
        // Opening cuts the file at the damage and keeps the rest beside it.
        openThenStart(openBox(), [&] {
          return QCoreApplication::translate(
                     "StartFailure", "Opened with what is before the damage; the rest was kept in \"%1\".")
              .arg(QDir::toNativeSeparators(todo::newestDamagedSideFile(boxFile)));
        });
        return;
      case todo::StartupChoices::RecoverReadable:
      case todo::StartupChoices::StartEmpty: {
        // The damaged file is kept, renamed beside the new one.
        const QString kept = todo::setDamagedBoxAside(boxFile, QDateTime::currentDateTimeUtc());
        if (kept.isEmpty()) {
          failWith(QCoreApplication::translate(
                       "StartFailure",
                       "The damaged to-do list \"%1\" could not be renamed, so nothing was changed. "
                       "Check that you may write to its folder.")
                       .arg(QDir::toNativeSeparators(boxFile)));
          return;
        }
        const QString keptNative = QDir::toNativeSeparators(kept);
        if (choice == todo::StartupChoices::StartEmpty) {
          openThenStart(openBox(), saying(QCoreApplication::translate(
                                              "StartFailure", "The damaged to-do list was kept as \"%1\".")
                                              .arg(keptNative)));
        } else {
          // What the notice says depends on what was recovered.
          auto recovered = std::make_shared<todo::Recovery>();
          openThenStart(recoverThenOpen(kept, boxFile, startup, recovered),
                        [recovered, kept] { return todo::describeRecovery(*recovered, kept); });
        }
        return;
      }
    }
  });

  openThenStart(openData(boxFile), saying(QString()));

  const int code = app.exec();
  if (failed && code == 0) return 1;
  return code;
}
