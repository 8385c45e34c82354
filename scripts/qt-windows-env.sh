# Where scripts/build-qt-windows.sh keeps the Qt for Windows; sourced by the
# scripts that build it, use it or look for it.
#
#   QT_WINDOWS_CACHE   the folder of sources, build trees and both Qt
#                      installations (default ${XDG_CACHE_HOME:-$HOME/.cache}/todo-queues);
#                      cmake/mingw-w64-x86_64-qt.cmake reads the same variable
qt_windows_version=6.8.2
qt_windows_cache=${QT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/todo-queues}
qt_windows_prefix=$qt_windows_cache/qt-$qt_windows_version-mingw64
qt_windows_host_prefix=$qt_windows_cache/qt-$qt_windows_version-host
# Written last by the build script: the Qt is complete.
qt_windows_stamp=$qt_windows_prefix/todo-queues-qt.stamp

# The source packages and configure options, and a short hash of them and
# of scripts/qt-patches/: the name of a packed Qt carries it (with the
# version), so that an archive made with other options or patches is never
# taken for this one.
qt_windows_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$qt_windows_scripts/qt-windows-config.sh"
qt_windows_config_hash=$(
  cd "$qt_windows_scripts" &&
    { cat qt-windows-config.sh; find qt-patches -type f | LC_ALL=C sort | while read -r f; do
      echo "$f"; cat "$f"; done; } | sha256sum | cut -c1-12
)
qt_windows_archive_name=qt-windows-$qt_windows_version-$qt_windows_config_hash.tar.xz

# qt_windows_unpack ARCHIVE: puts a packed Qt into the cache, whole or not
# at all (it is unpacked beside the cache's folders, then moved in), and
# only where the cache holds neither installation, finished or not.
qt_windows_unpack() {
  local archive=$1
  if [ -e "$qt_windows_prefix" ] || [ -e "$qt_windows_host_prefix" ]; then
    echo "not unpacking $archive: $qt_windows_cache already holds a Qt $qt_windows_version (finished or not)" >&2
    return 1
  fi
  mkdir -p "$qt_windows_cache"
  local unpacked
  unpacked=$(mktemp -d "$qt_windows_cache/unpacking.XXXXXX")
  if ! tar -xJf "$archive" -C "$unpacked" ||
    [ ! -f "$unpacked/$(basename "$qt_windows_prefix")/$(basename "$qt_windows_stamp")" ]; then
    rm -rf "$unpacked"
    echo "$archive is not a whole packed Qt $qt_windows_version" >&2
    return 1
  fi
  mv "$unpacked/$(basename "$qt_windows_host_prefix")" "$qt_windows_host_prefix"
  mv "$unpacked/$(basename "$qt_windows_prefix")" "$qt_windows_prefix"
  rmdir "$unpacked"
}
