#include "startup/start_failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVariantMap>

#include <memory>
#include <stdexcept>
#include <system_error>

#include "async/event_loop.h"
#include "backend/vm/backend_manager.h"
#include "backend/vm/box_salvage.h"
#include "platform/file_system.h"
#include "tesk_impl.h"
#include "tesk_error.h"

namespace todo {

StartFailure describeStartFailure(const std::exception_ptr& error, const QString& boxFile) {
  const QString file = QDir::toNativeSeparators(boxFile);
  const QString folder = QDir::toNativeSeparators(QFileInfo(boxFile).absolutePath());
  try {
    std::rethrow_exception(error);
  } catch (const tesk::BoxLockedError&) {
    return {StartFailure::Kind::InUse,
            QCoreApplication::translate("StartFailure", "The to-do list \"%1\" is in use by another program. Close that program, "
                        "then start Todo again.")
                .arg(file)};
  } catch (const std::system_error& e) {
    return {StartFailure::Kind::NoAccess,
            QCoreApplication::translate("StartFailure", "Todo cannot read or write its to-do list in the folder \"%1\" (%2). "
                        "Check that the folder exists and that you may write to it.")
                .arg(folder, QString::fromStdString(e.code().message()))};
  } catch (const std::exception& e) {
    if (QFileInfo(boxFile).isFile()) {
      return {StartFailure::Kind::Damaged,
              QCoreApplication::translate("StartFailure", "The to-do list \"%1\" is damaged: its contents cannot be read. "
                          "You can recover what can still be read from it, or start with an empty "
                          "list (either way the damaged file is kept beside it under a new name), "
                          "or quit and leave the file as it is.")
                  .arg(file)};
    }
    QString reason = QString::fromUtf8(e.what());
    reason.remove(QRegularExpression(QStringLiteral("^TeskError: ")));
    return {StartFailure::Kind::Other,
            QCoreApplication::translate("StartFailure", "Todo cannot open its to-do list \"%1\": %2").arg(file, reason)};
  } catch (...) {
    return {StartFailure::Kind::Other,
            QCoreApplication::translate("StartFailure", "Todo cannot open its to-do list \"%1\".").arg(file)};
  }
}

QString setDamagedBoxAside(const QString& boxFile, const QDateTime& when) {
  const QFileInfo info(boxFile);
  const QString stem = info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".damaged-") +
                                                   when.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
  constexpr int kMaxAttempts = 1000;
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    const QString target =
        stem + (attempt > 1 ? QStringLiteral("-%1").arg(attempt) : QString()) + QStringLiteral(".tesk");
    // QFile::rename never replaces an existing file.
    if (QFileInfo::exists(target)) continue;
    if (QFile::rename(boxFile, target)) return target;
    if (!QFileInfo::exists(target)) return {};
  }
  return {};
}

tesk::Future<void> recoverDamagedBox(QString kept, QString boxFile) {
  const std::shared_ptr<tesk::FileSystem> fileSystem =
      tesk::makePlatformFileSystem(*tesk::EventLoop::current());
  co_await tesk::salvageBoxFile(*fileSystem, kept.toStdString(), boxFile.toStdString(), tesk::Tesk());
}

void StartupChoices::show(const StartFailure& failure) {
  message_ = failure.message;
  choices_.clear();
  auto add = [this](Choice choice, const QString& text) {
    choices_.append(QVariantMap{{QStringLiteral("choice"), choice}, {QStringLiteral("text"), text}});
  };
  if (failure.kind == StartFailure::Kind::Damaged) {
    add(RecoverReadable, tr("Recover what can be read"));
    add(StartEmpty, tr("Start with an empty list"));
  }
  add(Quit, tr("Quit"));
  emit changed();
}

}  // namespace todo
