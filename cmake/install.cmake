# Install rules (GNUInstallDirs) and the Debian package (CPack).
#
#   cmake --install build/release --prefix /tmp/x      lays out the files
#   (cd build/release && cpack -G DEB)                 builds the package
#
# The program is installed as "todo-queues": /usr/bin/todo belongs to
# another Debian package. The build target and the file in the build tree
# keep the name todo.

include(GNUInstallDirs)

set(TODO_APP_ID org.todoqueues.Todo)
set(TODO_INSTALLED_NAME todo-queues)
set(CPACK_PACKAGE_VENDOR "Todo Queues")

if(TARGET todo)
  install(PROGRAMS $<TARGET_FILE:todo> DESTINATION ${CMAKE_INSTALL_BINDIR}
          RENAME ${TODO_INSTALLED_NAME})
  # Desktop entry, AppStream metadata and icons.
  add_subdirectory(packaging)
endif()

if(TARGET tesk_tool)
  install(TARGETS tesk_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The licence, where Debian keeps every package's: machine-readable, named
# after the package.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${TODO_INSTALLED_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TODO_INSTALLED_NAME})
set(CPACK_PACKAGE_CONTACT "Todo Queues <packages@todoqueues.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "to-do queues with the next to-do marked")
set(CPACK_PACKAGE_DESCRIPTION
    "Todo keeps named queues of to-do items, marks the next item to do in the\n"
    "current queue and saves every change at once. The package also has the\n"
    "tesk tool, which dumps, imports, compacts and describes the program's\n"
    "box files.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_HOMEPAGE_URL ${PROJECT_HOMEPAGE_URL})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The shared libraries the programs link (Qt, the C++ runtime) come from
# dpkg-shlibdeps. What Qt loads at run time is invisible to it: the QML
# modules the screen imports (QtQuick, Controls with the Material style,
# Layouts) and the font behind "BookAntiqua".
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, "
    "qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtqml, "
    "qml6-module-qtqml-models, qml6-module-qtqml-workerscript, fonts-texgyre")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DEPENDS ${CPACK_DEBIAN_PACKAGE_DEPENDS})
# Item texts may hold emoji; without a colour emoji font they show as boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji")
include(CPack)
