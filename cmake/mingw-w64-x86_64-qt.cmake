# Cross build of the program for Windows x86-64 against the Qt for Windows
# that scripts/build-qt-windows.sh makes. The programs link the MinGW
# runtime as DLLs, as Qt's own DLLs do: one C++ runtime in the process.
#
# The Qt is looked for in $QT_WINDOWS_CACHE (default
# ${XDG_CACHE_HOME:-$HOME/.cache}/todo-queues), as that script puts it.
set(TODO_QT_WINDOWS_VERSION 6.8.2)
if(NOT DEFINED TODO_QT_WINDOWS_CACHE)
  if(DEFINED ENV{QT_WINDOWS_CACHE})
    set(TODO_QT_WINDOWS_CACHE "$ENV{QT_WINDOWS_CACHE}")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(TODO_QT_WINDOWS_CACHE "$ENV{XDG_CACHE_HOME}/todo-queues")
  else()
    set(TODO_QT_WINDOWS_CACHE "$ENV{HOME}/.cache/todo-queues")
  endif()
endif()
set(_todo_qt_prefix "${TODO_QT_WINDOWS_CACHE}/qt-${TODO_QT_WINDOWS_VERSION}-mingw64")
if(NOT EXISTS "${_todo_qt_prefix}/lib/cmake/Qt6/qt.toolchain.cmake")
  message(FATAL_ERROR
    "No Qt ${TODO_QT_WINDOWS_VERSION} for Windows in ${_todo_qt_prefix}: "
    "run scripts/build-qt-windows.sh first (or set QT_WINDOWS_CACHE).")
endif()
# Passed on to the compiler checks, which read this file again.
set(TODO_QT_WINDOWS_CACHE "${TODO_QT_WINDOWS_CACHE}" CACHE PATH "Where the Qt for Windows is" FORCE)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TODO_QT_WINDOWS_CACHE)

set(QT_HOST_PATH "${TODO_QT_WINDOWS_CACHE}/qt-${TODO_QT_WINDOWS_VERSION}-host" CACHE PATH "" FORCE)
set(QT_CHAINLOAD_TOOLCHAIN_FILE "${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64-common.cmake")
include("${_todo_qt_prefix}/lib/cmake/Qt6/qt.toolchain.cmake")
