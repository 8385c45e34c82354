# Cross build of the engine and the tool for Windows x86-64 with MinGW-w64.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64-common.cmake)
# Programs that need no MinGW runtime files beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
