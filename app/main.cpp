// The program's entry: its identity and command line, the application and
// its look, the QML engine with the screen compiling in the background, and
// the translations; then the start itself (StartupFlow) takes over: the
// box "phoneBox" in the documents folder, and only then the screen.

#include <QtQml/qqmlextensionplugin.h>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QStandardPaths>
#include <QStringList>
#include <QTranslator>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

#include "platform/driver_shader_cache.h"
#include "platform/look.h"
#include "platform/qt_event_loop.h"
#include "platform/settings_location.h"
#include "platform/single_instance.h"
#include "startup/startup_flow.h"

Q_IMPORT_QML_PLUGIN(TodoPlugin)

namespace {

const QString kCloseOption = QStringLiteral("close");

// The program's identity, and its options: --help, --version and --close.
void describeProgram(QCommandLineParser& commandLine) {
  QCoreApplication::setApplicationName(QStringLiteral("Todo"));
  QCoreApplication::setApplicationVersion(QStringLiteral(TODO_VERSION));
  QCoreApplication::setOrganizationName(QString::fromLatin1(todo::kSettingsOrganization));
  QCoreApplication::setOrganizationDomain(QStringLiteral("todoqueues.org"));
  commandLine.setApplicationDescription(
      QStringLiteral("Named queues of to-do items, kept in phonebox.tesk in your documents folder."));
  commandLine.addHelpOption();
  commandLine.addVersionOption();
  commandLine.addOption(QCommandLineOption(
      kCloseOption,
      QStringLiteral("Close the running Todo of this user as its window's close button does, "
                     "and end once it has gone (status 0), or when it stays open (status 1).")));
}

// How long --close waits: the running program may first finish a write, or
// ask the user whether to quit without it.
constexpr int kCloseTimeoutMs = 30000;

int closeRunningProgram(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty()) return EXIT_SUCCESS;
  return todo::SingleInstance(documents).askToClose(kCloseTimeoutMs) ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace

int main(int argc, char* argv[]) {
  // --help and --version print and end the program before any window system
  // or file is touched, and so does --close.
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
  // Installers close a running program this way before they replace it.
  if (commandLine.isSet(kCloseOption) && commandLine.positionalArguments().isEmpty() &&
      commandLine.unknownOptionNames().isEmpty()) {
    return closeRunningProgram(argc, argv);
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
  // while this thread sets up the fonts and the translations and opens the
  // box; the screen is then made from the compiled types. The windows take
  // the program's icon once they have shown their first frame (StartupFlow).
  const QUrl shellUrl(QStringLiteral("qrc:/Todo/pages/MyApp.qml"));
  const QQmlComponent compiledShell(&engine, shellUrl, QQmlComponent::Asynchronous);
  todo::setUpFonts();
  // The texts in the user's language, where a catalogue for it exists.
  QTranslator translator;
  if (translator.load(QLocale(), QStringLiteral("todo"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
    QCoreApplication::installTranslator(&translator);
  }

  todo::StartupFlow startup(engine, shellUrl,
                            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  if (!startup.begin()) return 0;
  return startup.exec();
}
