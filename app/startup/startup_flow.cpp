#include "startup/startup_flow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSettings>
#include <QVariantMap>

#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include "data/data_base.h"
#include "platform/single_instance.h"
#include "platform/window_geometry.h"
#include "startup/box_damage.h"
#include "tesk/tesk_impl.h"

namespace todo {

namespace {

// The program's icon comes once `window` has shown its first frame: reading
// and decoding it, and looking at the image plugins that might read it,
// would otherwise delay that frame, and the icon is not part of it. Every
// window of the program takes it then.
void giveIconAfterFirstFrame(QQuickWindow& window) {
  QObject::connect(
      &window, &QQuickWindow::frameSwapped, QCoreApplication::instance(),
      [] {
        if (QGuiApplication::windowIcon().isNull()) {
          QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/lib/images/iconTransparent2ForApp.png")));
        }
      },
      static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

}  // namespace

StartupFlow::StartupFlow(QQmlApplicationEngine& engine, QUrl shellUrl, QString documents, QObject* parent)
    : QObject(parent),
      engine_(engine),
      shellUrl_(std::move(shellUrl)),
      documents_(std::move(documents)) {
  if (!documents_.isEmpty()) {
    boxFile_ = QDir(documents_).filePath(QString::fromLatin1(kBoxName).toLower() + QStringLiteral(".tesk"));
  }
}

StartupFlow::~StartupFlow() = default;

bool StartupFlow::begin() {
  if (documents_.isEmpty()) {
    _failWith(QCoreApplication::translate("StartFailure",
                                          "The documents folder of this user cannot be determined."));
    return true;
  }
  instance_ = std::make_unique<SingleInstance>(documents_);
  if (instance_->handOver()) return false;

  tesk::TeskImpl::setDocumentsDirectoryProvider(
      [documents = documents_.toStdString()] { return tesk::Future<std::string>::ready(documents); });
  connect(&choices_, &StartupChoices::chosen, this, &StartupFlow::_choose);
  _openThenStart(_openData(), [] { return QString(); });
  return true;
}

int StartupFlow::exec() {
  const int code = QCoreApplication::exec();
  if (failed_ && code == 0) return 1;
  return code;
}

tesk::Future<void> StartupFlow::_openData() {
  co_await tesk::Tesk().initForDocuments();
  co_await refuseSilentDamage(boxFile_);
  co_await _openBox();
}

tesk::Future<void> StartupFlow::_openBox() { co_await tesk::Tesk().openBox(kBoxName); }

tesk::Future<void> StartupFlow::_recoverThenOpen(QString kept, std::shared_ptr<Recovery> recovered) {
  choices_.showBusy(QCoreApplication::translate("StartFailure", "Recovering what can be read…"));
  *recovered = co_await recoverDamagedBox(std::move(kept), boxFile_,
                                          [this](double share) { choices_.setProgress(share); });
  co_await _openBox();
}

void StartupFlow::_openThenStart(tesk::Future<void> opened, std::function<QString()> notice) {
  opening_ = std::make_shared<tesk::Future<void>>(std::move(opened));
  opening_->onSettled([this, notice = std::move(notice)] {
    try {
      opening_->get();
    } catch (...) {
      const std::exception_ptr error = std::current_exception();
      // The box may be held by an instance that has only just started:
      // give it the window before giving up.
      if (instance_->handOver()) {
        QCoreApplication::exit(0);
        return;
      }
      _fail(describeStartFailure(error, boxFile_));
      return;
    }
    _startShell(notice());
  });
}

void StartupFlow::_startShell(const QString& notice) {
  failed_ = false;
  instance_->listen();
  if (!_buildShell(notice)) {
    _failWith(QCoreApplication::translate("StartFailure", "The screen could not be built."));
  }
}

bool StartupFlow::_buildShell(const QString& notice) {
  engine_.setInitialProperties({{QStringLiteral("startupNotice"), notice}});
  engine_.load(shellUrl_);
  auto* window = engine_.rootObjects().isEmpty()
                     ? nullptr
                     : qobject_cast<QQuickWindow*>(engine_.rootObjects().constLast());
  if (window == nullptr || window == startupWindow_) return false;
  if (startupWindow_ != nullptr) startupWindow_->hide();
  giveIconAfterFirstFrame(*window);
  // The window comes back where the user left it.
  {
    QSettings settings;
    restoreWindowGeometry(*window, settings);
  }
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, window, [window] {
    QSettings settings;
    saveWindowGeometry(*window, settings);
  });
  QObject::connect(instance_.get(), &SingleInstance::raiseRequested, window, [window] {
    window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
  });
  // The way the window's close button closes it, so that what is not yet
  // saved gets its chance.
  QObject::connect(instance_.get(), &SingleInstance::closeRequested, window, &QWindow::close);
  return true;
}

void StartupFlow::_choose(StartupChoices::Choice choice) {
  switch (choice) {
    case StartupChoices::Quit:
      QCoreApplication::exit(1);
      return;
    case StartupChoices::OpenFolder:
      // StartupChoices opens it itself; the window stays.
      return;
    case StartupChoices::OpenBeforeDamage:
      // Opening cuts the file at the damage and keeps the rest beside it.
      _openThenStart(_openBox(), [this] {
        return QCoreApplication::translate(
                   "StartFailure", "Opened with what is before the damage; the rest was kept in \"%1\".")
            .arg(QDir::toNativeSeparators(newestDamagedSideFile(boxFile_)));
      });
      return;
    case StartupChoices::RecoverReadable:
    case StartupChoices::StartEmpty: {
      // The damaged file is kept, renamed beside the new one.
      const QString kept = setDamagedBoxAside(boxFile_, QDateTime::currentDateTimeUtc());
      if (kept.isEmpty()) {
        _failWith(QCoreApplication::translate(
                      "StartFailure",
                      "The damaged to-do list \"%1\" could not be renamed, so nothing was changed. "
                      "Check that you may write to its folder.")
                      .arg(QDir::toNativeSeparators(boxFile_)));
        return;
      }
      if (choice == StartupChoices::StartEmpty) {
        const QString notice =
            QCoreApplication::translate("StartFailure", "The damaged to-do list was kept as \"%1\".")
                .arg(QDir::toNativeSeparators(kept));
        _openThenStart(_openBox(), [notice] { return notice; });
      } else {
        // What the notice says depends on what was recovered.
        auto recovered = std::make_shared<Recovery>();
        _openThenStart(_recoverThenOpen(kept, recovered),
                       [recovered, kept] { return describeRecovery(*recovered, kept); });
      }
      return;
    }
  }
}

// Shows why the program cannot run, on the console and in a small window
// that offers what the user may do; the program ends, unsuccessfully, when
// that window is closed or "Quit" is chosen.
void StartupFlow::_fail(const StartFailure& failure) {
  failed_ = true;
  const QString message = QStringLiteral("Todo cannot start: %1").arg(failure.message);
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  std::fflush(stderr);
  choices_.show(failure);
  _showStartupWindow();
}

void StartupFlow::_failWith(const QString& message) { _fail({StartFailure::Kind::Other, message}); }

void StartupFlow::_showStartupWindow() {
  if (startupWindow_ == nullptr) {
    engine_.setInitialProperties({{QStringLiteral("startup"), QVariant::fromValue(&choices_)}});
    engine_.load(QUrl(QStringLiteral("qrc:/Todo/startup/StartupError.qml")));
    if (!engine_.rootObjects().isEmpty()) {
      startupWindow_ = qobject_cast<QQuickWindow*>(engine_.rootObjects().constLast());
      if (startupWindow_ != nullptr) giveIconAfterFirstFrame(*startupWindow_);
    }
  }
  if (startupWindow_ != nullptr) {
    startupWindow_->show();
    startupWindow_->raise();
  }
}

}  // namespace todo
