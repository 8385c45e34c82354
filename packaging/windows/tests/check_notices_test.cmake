# Runs cmake/check_notices.cmake on small install trees laid out like the
# Windows one, with the real NOTICES.txt: it passes on a covered tree and
# stops on a DLL no part names and on a missing licence file.
#
#   cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<scratch dir> -P check_notices_test.cmake
cmake_minimum_required(VERSION 3.25)

set(check "${SOURCE_DIR}/cmake/check_notices.cmake")
set(notices "${SOURCE_DIR}/packaging/windows/notices/NOTICES.txt")

# The files of a covered tree: programs, DLLs and every licence file.
set(covered_tree
  Todo.exe tesk.exe Uninstall.exe Qt6Core.dll Qt6Quick.dll platforms/qwindows.dll
  qml/QtQuick/Controls/Material/qtquickcontrols2materialstyleplugin.dll
  libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll
  LICENSE.txt licenses/LGPL-3.0-only.txt licenses/GPL-3.0-only.txt licenses/SOURCES.txt
  licenses/QT-THIRD-PARTY-NOTICES.txt licenses/GCC-RUNTIME-LIBRARY-EXCEPTION.txt
  licenses/winpthreads.txt)

# case name | files added | files removed | expected outcome
set(cases
  "covered|||pass"
  "a DLL no part names|libcrypto-3-x64.dll||fail"
  "a DLL in a plugin folder no part names|imageformats/qjpeg.dll||fail"
  "a missing licence file||licenses/SOURCES.txt|fail"
  "a missing licence of our own||LICENSE.txt|fail")

set(failures)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 added)
  list(GET fields 2 removed)
  list(GET fields 3 expected)
  set(tree "${WORK_DIR}/notices-tree")
  file(REMOVE_RECURSE "${tree}")
  foreach(file IN LISTS covered_tree added)
    if(file AND NOT file STREQUAL removed)
      file(WRITE "${tree}/${file}" "")
    endif()
  endforeach()
  file(COPY "${notices}" DESTINATION "${tree}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DDIR=${tree} -P "${check}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(result EQUAL 0)
    set(outcome pass)
  else()
    set(outcome fail)
  endif()
  if(NOT outcome STREQUAL expected)
    list(APPEND failures "${name}: expected ${expected}, got ${outcome}\n${out}${err}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}/notices-tree")

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
