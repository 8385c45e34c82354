# What the Qt for Windows is built from and how: the source packages and
# every configure option of scripts/build-qt-windows.sh, without the paths
# of this machine. Sourced by scripts/qt-windows-env.sh, whose
# qt_windows_config_hash covers this file and scripts/qt-patches/: a packed
# Qt (build-qt-windows.sh --pack) carries that hash in its name, so an
# archive made with other options or patches is never taken for this one.

# Debian 13's source package versions that carry Qt 6.8.2, and MinGW-w64
# 12, whose UI Automation headers Qt 6.8's accessibility needs (Debian 12's
# MinGW-w64 10 declares too little of it).
qt_windows_base_pkg=qt6-base=6.8.2+dfsg-9+deb13u2
qt_windows_declarative_pkg=qt6-declarative=6.8.2+dfsg-7
qt_windows_mingw_pkg=mingw-w64=12.0.0-5
qt_windows_tarballs=(qt6-base_6.8.2+dfsg.orig.tar.xz qt6-declarative_6.8.2+dfsg.orig.tar.xz
  mingw-w64_12.0.0.orig.tar.bz2)

# Every stage.
qt_windows_common_options=(
  -DCMAKE_BUILD_TYPE=Release
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DQT_GENERATE_SBOM=OFF -DQT_BUILD_DOCS=OFF
)

# The host tools: qtbase without a GUI.
qt_windows_host_base_options=(
  -DFEATURE_gui=OFF -DFEATURE_widgets=OFF -DFEATURE_sql=OFF
  -DFEATURE_dbus=OFF -DFEATURE_testlib=OFF -DFEATURE_concurrent=OFF
  -DFEATURE_openssl=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_zstd=OFF
)

# The QML features left out of the host tools are left out of the Windows
# build too: the tools of the one must match the modules of the other.
qt_windows_qml_features=(
  -DFEATURE_qml_debug=OFF -DFEATURE_qml_profiler=OFF -DFEATURE_qml_preview=OFF
  -DFEATURE_qml_network=OFF -DFEATURE_qml_xml_http_request=OFF
  -DFEATURE_qml_xmllistmodel=OFF
)

# The cross compilers: MinGW-w64 with posix threads.
qt_windows_toolchain='set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)'

# qtbase for Windows: Core, Gui, Network and Test, the windows and
# offscreen platforms. Debian's tarball leaves out the Windows tablet
# sources, so no tablet events; the third-party libraries are the bundled
# ones. The accessibility code of the windows platform (UI Automation, for
# screen readers) compiles against MinGW-w64 12's headers (a patch lets
# it). Direct2D stays: Qt Gui draws text with DirectWrite only when it is
# there. MinGW-w64's GCC 12 stops with an internal error (in
# i386_pe_seh_unwind_emit) on stack clash protection, and Windows has its
# own stack probes anyway; CET shadow stacks are for Linux.
qt_windows_mingw_base_options=(
  -DQT_UNITY_BUILD=ON
  -DFEATURE_stack_clash_protection=OFF -DFEATURE_intelcet=OFF
  -DFEATURE_widgets=OFF -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF -DFEATURE_openssl=OFF
  -DFEATURE_tabletevent=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_icu=OFF -DFEATURE_zstd=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF
  -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_doubleconversion=OFF
)

# qtdeclarative for Windows: Qml, QmlModels, QmlWorkerScript, Quick,
# QuickLayouts, QuickTest, QuickTemplates2 and QuickControls2 with the
# Basic and Material styles.
qt_windows_mingw_declarative_options=(
  -DQT_UNITY_BUILD=ON -DQT_SKIP_UNUSED_MODULES=ON
  "${qt_windows_qml_features[@]}"
  -DFEATURE_quick_particles=OFF -DFEATURE_quick_designer=OFF
  -DFEATURE_quickcontrols2_fusion=OFF -DFEATURE_quickcontrols2_imagine=OFF
  -DFEATURE_quickcontrols2_universal=OFF -DFEATURE_quickcontrols2_fluentwinui3=OFF
  -DFEATURE_quickcontrols2_windows=OFF -DFEATURE_quickcontrols2_macos=OFF
  -DFEATURE_quickcontrols2_ios=OFF
)
