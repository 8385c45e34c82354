# The Windows install tree, the installer and the portable archive.
#
#   cmake --install build/windows-app --prefix /tmp/todo     lays out the folder
#   (cd build/windows-app && cpack)     Todo-<version>-win64.exe and .zip
#
# The folder runs on a Windows machine with nothing else installed:
#
#   Todo.exe, tesk.exe, qt.conf
#   Qt6*.dll and the MinGW runtime DLLs (the ones the programs and plugins
#     link, found by reading the DLLs' import tables)
#   platforms\qwindows.dll
#   qml\...          the QML modules the screen imports, found by
#                    qmlimportscanner in the program's QML files
#   LICENSE.txt, NOTICES.txt and licenses\...   our licence and the
#                    notices of everything else the folder ships; the
#                    install stops when a shipped DLL has none

# Installing needs the two programs only, not every test of the build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(TARGETS todo tesk_tool RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/notices/NOTICES.txt DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/notices/GCC-RUNTIME-LIBRARY-EXCEPTION.txt
              ${PROJECT_SOURCE_DIR}/packaging/windows/notices/winpthreads.txt
        DESTINATION licenses)

# The MinGW runtime DLLs lie beside the cross compiler's libraries.
set(TODO_MINGW_RUNTIME_DIRS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "The MinGW runtime ${dll} was not found (${path}).")
  endif()
  get_filename_component(dir "${path}" DIRECTORY)
  list(APPEND TODO_MINGW_RUNTIME_DIRS "${dir}")
endforeach()
list(REMOVE_DUPLICATES TODO_MINGW_RUNTIME_DIRS)

find_program(TODO_MINGW_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)

# The Qt for Windows, and the build machine's Qt with qmlimportscanner.
get_filename_component(TODO_QT_PREFIX "${Qt6_DIR}/../../.." ABSOLUTE)
find_program(TODO_QMLIMPORTSCANNER qmlimportscanner PATHS "${QT_HOST_PATH}/libexec"
             NO_DEFAULT_PATH REQUIRED)

install(CODE "
  set(TODO_QT_PREFIX \"${TODO_QT_PREFIX}\")
  set(TODO_QMLIMPORTSCANNER \"${TODO_QMLIMPORTSCANNER}\")
  set(TODO_QML_SOURCE_DIRS \"${PROJECT_SOURCE_DIR}/app/pages;${PROJECT_SOURCE_DIR}/app/widgets;${PROJECT_SOURCE_DIR}/app/startup\")
  set(TODO_RUNTIME_DIRS \"${TODO_QT_PREFIX}/bin;${TODO_MINGW_RUNTIME_DIRS}\")
  set(TODO_OBJDUMP \"${TODO_MINGW_OBJDUMP}\")
  set(TODO_PROGRAMS \"Todo.exe;tesk.exe\")
  set(TODO_CHECK_NOTICES \"${PROJECT_SOURCE_DIR}/cmake/check_notices.cmake\")
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/windows_deploy.cmake)

# The installer (NSIS, from packaging/windows/NSIS.template.in) and a zip
# of the same folder.
set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME Todo)
set(CPACK_PACKAGE_VENDOR "Todo Queues")
set(CPACK_PACKAGE_FILE_NAME "Todo-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Todo)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Todo)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "to-do queues with the next to-do marked")
set(CPACK_NSIS_PACKAGE_NAME Todo)
set(CPACK_NSIS_DISPLAY_NAME Todo)
set(CPACK_NSIS_INSTALLED_ICON_NAME Todo.exe)
set(CPACK_NSIS_MUI_ICON ${TODO_WINDOWS_ICON})
set(CPACK_NSIS_MUI_UNIICON ${TODO_WINDOWS_ICON})
set(CPACK_NSIS_URL_INFO_ABOUT ${PROJECT_HOMEPAGE_URL})
# The installer's first page.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# The archive unpacks into one folder named after it (the installer
# ignores this).
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_NSIS_IGNORE_TOPLEVEL_DIRECTORY ON)
list(PREPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/windows)
include(CPack)
