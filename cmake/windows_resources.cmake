# Windows resources of a program: the icon (made from the logo when the
# program is built), the version information from project(... VERSION ...),
# and the manifest (Windows 10 behaviour, UTF-8 code page, no elevation).
#
#   todo_add_windows_resources(TARGET NAME DESCRIPTION)

find_program(TODO_IMAGEMAGICK_CONVERT NAMES convert magick REQUIRED)

# Known to the whole build: the installer shows it too.
set(TODO_WINDOWS_ICON ${CMAKE_BINARY_DIR}/windows/todo.ico CACHE INTERNAL "The Windows icon")
set(_todo_logo ${PROJECT_SOURCE_DIR}/lib/images/iconTransparent2ForApp.png)
add_custom_command(OUTPUT ${TODO_WINDOWS_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/windows
  COMMAND ${TODO_IMAGEMAGICK_CONVERT} ${_todo_logo} -background none
          -define icon:auto-resize=256,64,48,40,32,24,20,16 ${TODO_WINDOWS_ICON}
  DEPENDS ${_todo_logo}
  COMMENT "Windows icon")
add_custom_target(todo_windows_icon DEPENDS ${TODO_WINDOWS_ICON})

function(todo_add_windows_resources target name description)
  set(TODO_ICO ${TODO_WINDOWS_ICON})
  set(TODO_MANIFEST ${PROJECT_SOURCE_DIR}/packaging/windows/todo.manifest)
  set(TODO_VENDOR "Todo Queues")
  set(TODO_INTERNAL_NAME ${name})
  set(TODO_FILE_DESCRIPTION ${description})
  set(rc ${CMAKE_BINARY_DIR}/windows/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/todo.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${TODO_WINDOWS_ICON};${TODO_MANIFEST}")
  add_dependencies(${target} todo_windows_icon)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name})
endfunction()
