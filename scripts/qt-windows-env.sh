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
