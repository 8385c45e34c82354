# Install step of the Windows build: puts beside the programs what they
# load at run time. Run by `cmake --install` with TODO_QT_PREFIX,
# TODO_QMLIMPORTSCANNER, TODO_QML_SOURCE_DIRS (the folders of the program's
# QML files), TODO_RUNTIME_DIRS, TODO_OBJDUMP, TODO_PROGRAMS and
# TODO_CHECK_NOTICES set.

set(dest "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

# Qt looks for its plugins and QML modules beside the program.
file(WRITE "${dest}/qt.conf" "[Paths]\nPrefix = .\nPlugins = .\nQmlImports = qml\n")

set(dlls)
macro(deploy_file source subdir)
  file(COPY "${source}" DESTINATION "${dest}/${subdir}")
  get_filename_component(_name "${source}" NAME)
  if(_name MATCHES "\\.dll$")
    list(APPEND dlls "${dest}/${subdir}/${_name}")
  endif()
endmacro()

deploy_file("${TODO_QT_PREFIX}/plugins/platforms/qwindows.dll" platforms)

# The QML modules the program's files import, and the ones those import.
set(roots)
foreach(dir IN LISTS TODO_QML_SOURCE_DIRS)
  list(APPEND roots -rootPath "${dir}")
endforeach()
execute_process(
  COMMAND "${TODO_QMLIMPORTSCANNER}" ${roots} -importPath "${TODO_QT_PREFIX}/qml"
  OUTPUT_VARIABLE imports RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "qmlimportscanner failed (${result})")
endif()
string(JSON count LENGTH "${imports}")
math(EXPR last "${count} - 1")
set(modules)
foreach(i RANGE ${last})
  string(JSON type ERROR_VARIABLE no_type GET "${imports}" ${i} type)
  string(JSON path ERROR_VARIABLE no_path GET "${imports}" ${i} path)
  string(FIND "${path}" "${TODO_QT_PREFIX}/qml/" at)
  if(NOT type STREQUAL "module" OR no_path OR NOT at EQUAL 0)
    continue()  # the program's own module is inside the program
  endif()
  file(RELATIVE_PATH relative "${TODO_QT_PREFIX}/qml" "${path}")
  list(APPEND modules "${relative}")
  # A module is the files of its folder; its subfolders are other modules.
  file(GLOB files LIST_DIRECTORIES false "${path}/*")
  foreach(file IN LISTS files)
    deploy_file("${file}" "qml/${relative}")
  endforeach()
endforeach()
list(JOIN modules ", " modules)
message(STATUS "QML modules: ${modules}")

# Every DLL the programs and plugins link, but Windows' own.
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${TODO_OBJDUMP}")
set(programs)
foreach(program IN LISTS TODO_PROGRAMS)
  list(APPEND programs "${dest}/${program}")
endforeach()
# Import tables name DLLs in any case and CMake looks them up in lower
# case, while this file system tells cases apart: a folder of lower-case
# links to the runtime folders' DLLs lets it find them.
set(links "${CMAKE_CURRENT_BINARY_DIR}/windows-runtime-links")
file(REMOVE_RECURSE "${links}")
file(MAKE_DIRECTORY "${links}")
foreach(dir IN LISTS TODO_RUNTIME_DIRS)
  file(GLOB found LIST_DIRECTORIES false "${dir}/*.dll" "${dir}/*.DLL")
  foreach(dll IN LISTS found)
    get_filename_component(name "${dll}" NAME)
    string(TOLOWER "${name}" name)
    if(NOT EXISTS "${links}/${name}")
      file(CREATE_LINK "${dll}" "${links}/${name}" SYMBOLIC)
    endif()
  endforeach()
endforeach()
file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES ${programs}
  LIBRARIES ${dlls}
  DIRECTORIES "${links}"
  RESOLVED_DEPENDENCIES_VAR resolved
  UNRESOLVED_DEPENDENCIES_VAR unresolved
  PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-")
foreach(link IN LISTS resolved)
  file(REAL_PATH "${link}" dll)
  file(COPY "${dll}" DESTINATION "${dest}")
endforeach()
file(REMOVE_RECURSE "${links}")
# What is left unresolved must be Windows' own; a Qt or MinGW DLL there
# would be missing on the user's machine.
foreach(dll IN LISTS unresolved)
  string(TOLOWER "${dll}" lower)
  if(lower MATCHES "^(qt6|lib)")
    message(FATAL_ERROR "${dll} is needed but was not found in ${TODO_RUNTIME_DIRS}")
  endif()
endforeach()

# The licence texts and notices that scripts/build-qt-windows.sh wrote
# beside the Qt: the LGPL and GPL texts, the third-party code inside Qt and
# the sources it was built from.
set(qt_notices "${TODO_QT_PREFIX}/share/todo-notices")
foreach(file LGPL-3.0-only.txt GPL-3.0-only.txt QT-THIRD-PARTY-NOTICES.txt SOURCES.txt)
  if(NOT EXISTS "${qt_notices}/${file}")
    message(FATAL_ERROR "${qt_notices}/${file} is missing: run scripts/build-qt-windows.sh "
                        "again (it writes the notices without building Qt again)")
  endif()
  file(COPY "${qt_notices}/${file}" DESTINATION "${dest}/licenses")
endforeach()

# Nothing ships without its notice.
execute_process(COMMAND "${CMAKE_COMMAND}" -DDIR=${dest} -P "${TODO_CHECK_NOTICES}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The install tree's notices are incomplete (see above).")
endif()
