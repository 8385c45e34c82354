#include "startup/box_damage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <exception>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "tesk/damage.h"
#include "tesk/registry/type_registry_impl.h"

namespace todo {

std::optional<BoxDamage> damageToAskAbout(const QString& boxFile) {
  QFile file(boxFile);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const qint64 size = file.size();
  if (size <= 0) return std::nullopt;
  // Read in place: a copy of a large file would cost the start a buffer of
  // its size, and the time to fill it, before the engine reads it again.
  // Where the file cannot be mapped it is read into memory after all.
  QByteArray copy;
  const uchar* data = file.map(0, size);
  if (data == nullptr) {
    copy = file.readAll();
    if (copy.size() != size) return std::nullopt;
    data = reinterpret_cast<const uchar*>(copy.constData());
  }
  const std::span<const std::uint8_t> view(data, static_cast<std::size_t>(size));
  // The checksums alone clear a sound file, or one with only a torn last
  // append, without decoding it a first time before the engine decodes it.
  if (!tesk::forecastCutByChecksums(view).losesData) return std::nullopt;
  tesk::OpeningForecast forecast;
  try {
    const auto registry = tesk::TypeRegistryImpl::withDefaultAdapters();
    forecast = tesk::forecastOpening(view, *registry);
  } catch (const std::bad_alloc&) { throw; } catch (const std::exception&) {
    // A frame that cannot be decoded: opening fails with its own error.
    return std::nullopt;
  }
  if (!forecast.losesData) return std::nullopt;
  return BoxDamage{static_cast<std::int64_t>(size), forecast.cutAt};
}

tesk::Future<void> refuseSilentDamage(const QString& boxFile) {
  if (const std::optional<BoxDamage> damage = damageToAskAbout(boxFile)) {
    return tesk::Future<void>::failed(std::make_exception_ptr(BoxDamageFound(*damage)));
  }
  return tesk::Future<void>::ready();
}

QString describeBoxDamage(const BoxDamage& damage, const QString& boxFile) {
  const QLocale locale;
  const QString file = QDir::toNativeSeparators(boxFile);
  const QString whole = locale.formattedDataSize(damage.fileSize);
  QString what;
  if (damage.cutAt == 0) {
    what = QCoreApplication::translate(
               "StartFailure",
               "The to-do list \"%1\" is damaged at its very start. Opened as it is, it would "
               "show an empty list: none of its %2 could be used.")
               .arg(file, whole);
  } else {
    what = QCoreApplication::translate(
               "StartFailure",
               "The to-do list \"%1\" is damaged. Opened as it is, it would lose everything "
               "stored after the damage, about %2 of its %3, which may hold your latest changes.")
               .arg(file, locale.formattedDataSize(damage.fileSize - damage.cutAt), whole);
  }
  const QString choices = QCoreApplication::translate(
      "StartFailure",
      "\"Recover what can be read\" starts with everything that can still be read from it, "
      "also after the damage. \"Open with what is before the damage\" starts with what was "
      "stored before it. Either way the damaged part is kept in a file beside it. \"Quit\" "
      "leaves the file as it is.");
  return what + QStringLiteral("\n\n") + choices;
}

QString newestDamagedSideFile(const QString& boxFile) {
  const QFileInfo info(boxFile);
  const std::vector<std::string> sides = tesk::damagedSideFiles(
      QDir::toNativeSeparators(info.absolutePath()).toStdString(), info.completeBaseName().toStdString());
  return sides.empty() ? QString() : QString::fromStdString(sides.back());
}

}  // namespace todo
