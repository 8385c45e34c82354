#include "platform/driver_shader_cache.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <QLatin1String>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#endif

namespace todo {

void keepDriverShaderCacheOffDisk() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
  // The OpenGL driver of most desktops here (Mesa, llvmpipe under a virtual
  // display too) keeps the index of its shader cache, under ~/.cache, as a
  // file mapped into memory whose blocks are not reserved when it is made.
  // On a full disk the first look-up of a shader not compiled before touches
  // a page the file system cannot provide, and the render thread dies of
  // SIGBUS: exactly when something appears for the first time, such as the
  // bar saying a change could not be saved, and the unsaved change is lost.
  // Without the cache the driver compiles the screen's few shaders at every
  // start, which costs no visible time. The cache's own files and Qt's
  // program-binary cache are written with plain writes, whose failure on a
  // full disk is only a missed cache entry.
  //
  // Any setting of the cache by the user (off, on, its folder, its size or
  // kind) is theirs and is left as it is.
  static constexpr QLatin1String kUserSettings[] = {
      QLatin1String("MESA_SHADER_CACHE"), QLatin1String("MESA_GLSL_CACHE"), QLatin1String("MESA_DISK_CACHE")};
  const QStringList names = QProcessEnvironment::systemEnvironment().keys();
  for (const QString& name : names) {
    for (const QLatin1String prefix : kUserSettings) {
      if (name.startsWith(prefix)) return;
    }
  }
  qputenv("MESA_SHADER_CACHE_DISABLE", "true");
#endif
  // Elsewhere the driver is not Mesa: on Windows Qt Quick draws with
  // Direct3D 11, and Qt's own pipeline cache there is written with plain
  // file writes, so a full disk only leaves it unwritten.
}

}  // namespace todo
