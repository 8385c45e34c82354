# Checks that the notices of a Windows install tree cover what it ships:
# every DLL and program in the tree matches the "Files:" patterns of a part
# of its NOTICES.txt, and every licence file a part names is there. A DLL
# that a new dependency brings in thus stops the install until a notice
# for it has been written.
#
#   cmake -DDIR=<install tree> -P check_notices.cmake
#
# Patterns are relative to the tree, with "/" between folders: "*" matches
# within one folder, "**" across folders.
cmake_minimum_required(VERSION 3.25)

if(NOT DIR)
  message(FATAL_ERROR "usage: cmake -DDIR=<install tree> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
set(notices "${DIR}/NOTICES.txt")
if(NOT EXISTS "${notices}")
  message(FATAL_ERROR "${notices} is missing")
endif()

file(STRINGS "${notices}" lines)
set(patterns)
set(problems)
foreach(line IN LISTS lines)
  if(line MATCHES "^Files: (.*)$")
    string(REPLACE " " ";" files "${CMAKE_MATCH_1}")
    foreach(glob IN LISTS files)
      # A glob as a regular expression: escape, then "**" and "*".
      string(REGEX REPLACE "([][.+?^$(){}|\\\\])" "\\\\\\1" regex "${glob}")
      string(REPLACE "**" "@ANY_DEPTH@" regex "${regex}")
      string(REPLACE "*" "[^/]*" regex "${regex}")
      string(REPLACE "@ANY_DEPTH@" ".*" regex "${regex}")
      list(APPEND patterns "^${regex}$")
    endforeach()
  elseif(line MATCHES "^Licence-files: (.*)$")
    string(REPLACE " " ";" files "${CMAKE_MATCH_1}")
    foreach(file IN LISTS files)
      if(NOT EXISTS "${DIR}/${file}")
        list(APPEND problems "NOTICES.txt names ${file}, which is not in the tree")
      endif()
    endforeach()
  endif()
endforeach()

file(GLOB_RECURSE shipped RELATIVE "${DIR}" "${DIR}/*.dll" "${DIR}/*.DLL" "${DIR}/*.exe" "${DIR}/*.EXE")
foreach(file IN LISTS shipped)
  # The uninstaller is the installer's own.
  if(file STREQUAL "Uninstall.exe")
    continue()
  endif()
  set(covered FALSE)
  foreach(pattern IN LISTS patterns)
    if(file MATCHES "${pattern}")
      set(covered TRUE)
      break()
    endif()
  endforeach()
  if(NOT covered)
    list(APPEND problems "${file} is covered by no part of NOTICES.txt")
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "The notices do not cover what the tree ships:\n  ${text}")
endif()
list(LENGTH shipped count)
message(STATUS "NOTICES.txt covers all ${count} programs and DLLs of ${DIR}")
