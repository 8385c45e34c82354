#!/usr/bin/env bash
# Builds the Qt that the Windows build of the program links against: Qt
# 6.8.2 for Windows x86-64 with MinGW-w64, from Debian's source packages,
# with only the modules and features the program and its tests use.
#
# Stages, each done once and then skipped (a stamp file marks it done; a
# stage that stopped half-way resumes where ninja left it):
#   1. fetch   the upstream tarballs of qtbase and qtdeclarative 6.8.2,
#              through apt with a private source list (Debian 13's sources;
#              nothing on the machine's own apt configuration changes), so
#              that apt checks every file against the signed index
#   2. shader  a CMake package for the shader baker: Debian 12's qsb 6.4.2
#              stands in for 6.8.2's, which Debian's archive does not serve
#   3. host    the build tools for this machine (qtbase without a GUI, then
#              qtdeclarative's QML tools)
#   4. mingw   qtbase and qtdeclarative for Windows, against those tools
#
# Everything lives outside the checkout:
#   QT_WINDOWS_CACHE  (default ${XDG_CACHE_HOME:-$HOME/.cache}/todo-queues)
#     src/            tarballs and unpacked, patched sources
#     build/          the four build trees and the stamps
#     qt-6.8.2-host/  the host tools
#   QT_WINDOWS_PREFIX (default $QT_WINDOWS_CACHE/qt-6.8.2-mingw64) the Qt
#                     for Windows that CMake uses for the windows-app preset
# JOBS (default: the number of processors) sets the parallel compile jobs.
#
# On 2 cores the whole run takes about three hours; see the README.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

qt_version=6.8.2
cache=${QT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/todo-queues}
prefix=${QT_WINDOWS_PREFIX:-$cache/qt-$qt_version-mingw64}
host_prefix=$cache/qt-$qt_version-host
src=$cache/src
build=$cache/build
jobs=${JOBS:-$(nproc)}

# Debian 13's source package versions that carry Qt 6.8.2.
base_pkg=qt6-base=6.8.2+dfsg-9+deb13u2
declarative_pkg=qt6-declarative=6.8.2+dfsg-7

mkdir -p "$src" "$build"

started=$(date +%s)
log() { printf '[%s +%dm] %s\n' "$(date +%H:%M:%S)" $((($(date +%s) - started) / 60)) "$*"; }
done_stamp() { [ -f "$build/$1.done" ]; }
mark_done() { date -u +%FT%TZ >"$build/$1.done"; }

./scripts/install-deps.sh --qt-windows

# ---------------------------------------------------------------- fetch --
fetch() {
  local apt=$cache/apt
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
  # The same archive as the machine's own entries, as a source list.
  local uris
  uris=$(grep -h '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk '{print $2}' | grep -v security | head -n1)
  uris=${uris:-http://deb.debian.org/debian}
  cat >"$apt/sources.list" <<EOF
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uris trixie main
EOF
  local opts=(
    -o "Dir::Etc::SourceList=$apt/sources.list"
    -o "Dir::Etc::SourceParts=$apt/none"
    -o "Dir::State::Lists=$apt/lists"
    -o "Dir::Cache=$apt/cache"
    -o "APT::Sandbox::User=root"
  )
  log "fetch: reading Debian's source index"
  apt-get "${opts[@]}" -qq update
  (
    cd "$src"
    # Only the upstream tarballs are needed; the archive may answer 404 for
    # the Debian packaging files, which is why a failure of the whole
    # command is not fatal as long as the tarballs arrived (apt checks each
    # file it keeps against the signed index).
    for pkg in "$base_pkg" "$declarative_pkg"; do
      log "fetch: $pkg"
      apt-get "${opts[@]}" -qq source --download-only "$pkg" 2>&1 |
        grep -v '^W: Download is performed unsandboxed' || true
    done
  )
  for tarball in qt6-base_6.8.2+dfsg.orig.tar.xz qt6-declarative_6.8.2+dfsg.orig.tar.xz; do
    if [ ! -f "$src/$tarball" ]; then
      echo "error: $tarball was not served by $uris" >&2
      exit 1
    fi
  done
}

unpack() {
  local tarball=$1 dir=$2
  if [ ! -d "$src/$dir" ]; then
    log "unpack: $tarball"
    tar -xf "$src/$tarball" -C "$src"
    if [ -d "$repo/scripts/qt-patches/${dir%%-everywhere*}" ]; then
      for p in "$repo/scripts/qt-patches/${dir%%-everywhere*}"/*.patch; do
        log "patch: $(basename "$p")"
        patch -d "$src/$dir" -p1 --forward --quiet <"$p"
      done
    fi
  fi
}

if ! done_stamp fetch; then
  fetch
  mark_done fetch
fi
unpack qt6-base_6.8.2+dfsg.orig.tar.xz qtbase-everywhere-src-$qt_version
unpack qt6-declarative_6.8.2+dfsg.orig.tar.xz qtdeclarative-everywhere-src-$qt_version
base_src=$src/qtbase-everywhere-src-$qt_version
declarative_src=$src/qtdeclarative-everywhere-src-$qt_version

# ------------------------------------------------------------ a stage --
# build_stage NAME SOURCE_DIR CMAKE_ARGS...: configure (once), build and
# install one tree, with the build's own progress on the terminal.
build_stage() {
  local name=$1 source=$2
  shift 2
  if done_stamp "$name"; then
    log "$name: already built"
    return
  fi
  local dir=$build/$name
  if [ ! -f "$dir/build.ninja" ]; then
    log "$name: configuring"
    cmake -S "$source" -B "$dir" -G Ninja -Wno-dev \
      -DCMAKE_BUILD_TYPE=Release \
      -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
      -DQT_GENERATE_SBOM=OFF -DQT_BUILD_DOCS=OFF \
      "$@" >"$dir.configure.log" 2>&1 || {
      tail -n 40 "$dir.configure.log" >&2
      echo "error: configuring $name failed; the whole log is $dir.configure.log" >&2
      rm -f "$dir/build.ninja"
      exit 1
    }
  fi
  log "$name: building ($(ninja -C "$dir" -n 2>/dev/null | grep -c '^\[' || true) steps, $jobs jobs)"
  # ninja's status line shows the step count as it goes.
  NINJA_STATUS='[%f/%t %es] ' ninja -C "$dir" -j "$jobs"
  log "$name: installing"
  cmake --install "$dir" >/dev/null
  mark_done "$name"
  log "$name: done"
}

# --------------------------------------------------------------- shader --
# The shader baker. Qt Quick bakes its shaders at build time through a
# Qt6ShaderToolsTools package of its own version; Debian 12's qsb 6.4.2 does
# the same job for the shader sets Quick and its controls use, and its
# output is read by Qt 6.8. The package made here has the version 6.8.2 and
# the CMake functions of Debian's 6.4.2 package.
shader_stage() {
  local dir=$host_prefix/lib/cmake/Qt6ShaderToolsTools
  local debian=/usr/lib/x86_64-linux-gnu/cmake/Qt6ShaderToolsTools
  mkdir -p "$dir"
  cp "$debian/Qt6ShaderToolsMacros.cmake" "$dir/"
  cat >"$dir/Qt6ShaderToolsToolsConfigVersion.cmake" <<EOF
set(PACKAGE_VERSION "$qt_version")
if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
else()
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
  if(PACKAGE_FIND_VERSION STREQUAL PACKAGE_VERSION)
    set(PACKAGE_VERSION_EXACT TRUE)
  endif()
endif()
EOF
  cat >"$dir/Qt6ShaderToolsToolsConfig.cmake" <<'EOF'
# The shader baker of the build machine (Debian's qt6-shader-baker).
if(NOT TARGET Qt6::qsb)
  add_executable(Qt6::qsb IMPORTED)
  set_target_properties(Qt6::qsb PROPERTIES IMPORTED_LOCATION /usr/lib/qt6/bin/qsb)
endif()
if(NOT TARGET Qt::qsb)
  add_executable(Qt::qsb IMPORTED)
  set_target_properties(Qt::qsb PROPERTIES IMPORTED_LOCATION /usr/lib/qt6/bin/qsb)
endif()
include("${CMAKE_CURRENT_LIST_DIR}/Qt6ShaderToolsMacros.cmake")
set(Qt6ShaderToolsTools_FOUND TRUE)
EOF
}

# ----------------------------------------------------------------- host --
# Only what the Windows build runs on this machine: moc, rcc, syncqt and
# the other qtbase tools, then the QML tools (qmlcachegen, qmltyperegistrar,
# qmlimportscanner and the rest). Neither needs a GUI.
build_stage host-base "$base_src" \
  -DCMAKE_INSTALL_PREFIX="$host_prefix" \
  -DFEATURE_gui=OFF -DFEATURE_widgets=OFF -DFEATURE_sql=OFF \
  -DFEATURE_dbus=OFF -DFEATURE_testlib=OFF -DFEATURE_concurrent=OFF \
  -DFEATURE_openssl=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF \
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF \
  -DFEATURE_zstd=OFF
shader_stage

# The QML features left out here are left out of the Windows build too:
# the tools of the one must match the modules of the other.
qml_features=(
  -DFEATURE_qml_debug=OFF -DFEATURE_qml_profiler=OFF -DFEATURE_qml_preview=OFF
  -DFEATURE_qml_network=OFF -DFEATURE_qml_xml_http_request=OFF
  -DFEATURE_qml_xmllistmodel=OFF
)
build_stage host-declarative "$declarative_src" \
  -DCMAKE_PREFIX_PATH="$host_prefix" -DCMAKE_INSTALL_PREFIX="$host_prefix" \
  -DQT_UNITY_BUILD=ON "${qml_features[@]}"

# ---------------------------------------------------------------- mingw --
toolchain=$build/mingw-w64-x86_64.cmake
cat >"$toolchain" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

cross=(
  -DCMAKE_TOOLCHAIN_FILE="$toolchain"
  -DCMAKE_INSTALL_PREFIX="$prefix"
  -DQT_HOST_PATH="$host_prefix"
  -DQT_UNITY_BUILD=ON
)

# Core, Gui, Network and Test, the windows and offscreen platforms. Debian's
# tarball leaves out the Windows tablet sources, so no tablet events; the
# third-party libraries are the bundled ones.
build_stage mingw-base "$base_src" "${cross[@]}" \
  -DFEATURE_widgets=OFF -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF \
  -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF -DFEATURE_openssl=OFF \
  -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF -DFEATURE_vulkan=OFF \
  -DFEATURE_icu=OFF -DFEATURE_zstd=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF \
  -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_system_doubleconversion=OFF

# Qml, QmlModels, QmlWorkerScript, Quick, QuickLayouts, QuickTest,
# QuickTemplates2 and QuickControls2 with the Basic and Material styles.
build_stage mingw-declarative "$declarative_src" "${cross[@]}" \
  -DCMAKE_PREFIX_PATH="$prefix" -DQT_SKIP_UNUSED_MODULES=ON \
  "${qml_features[@]}" \
  -DFEATURE_quick_particles=OFF -DFEATURE_quick_designer=OFF \
  -DFEATURE_quickcontrols2_fusion=OFF -DFEATURE_quickcontrols2_imagine=OFF \
  -DFEATURE_quickcontrols2_universal=OFF -DFEATURE_quickcontrols2_fluentwinui3=OFF \
  -DFEATURE_quickcontrols2_windows=OFF -DFEATURE_quickcontrols2_macos=OFF \
  -DFEATURE_quickcontrols2_ios=OFF

echo "$qt_version" >"$prefix/todo-queues-qt.stamp"
log "Qt $qt_version for Windows is in $prefix"
