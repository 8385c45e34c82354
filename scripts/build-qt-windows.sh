#!/usr/bin/env bash
# Builds the Qt that the Windows build of the program links against: Qt
# 6.8.2 for Windows x86-64 with MinGW-w64, from Debian's source packages,
# with only the modules and features the program and its tests use.
#
# Stages, each done once and then skipped (a stamp file marks it done; a
# stage that stopped half-way resumes where ninja left it):
#   1. fetch   the upstream tarballs of qtbase and qtdeclarative 6.8.2 (and
#              of MinGW-w64 12, for its UI Automation headers),
#              through apt with a private source list (Debian 13's sources;
#              nothing on the machine's own apt configuration changes), so
#              that apt checks every file against the signed index
#   2. host    the build tools for this machine (qtbase without a GUI, then
#              qtdeclarative's QML tools)
#   3. tools   CMake packages for the shader baker and the translation
#              tools of Debian 12's Qt 6.4.2, which stand in for 6.8.2's:
#              Debian's archive serves neither's 6.8.2 sources
#   4. mingw   qtbase and qtdeclarative for Windows, against those tools
#
# Everything lives outside the checkout, in QT_WINDOWS_CACHE (default
# ${XDG_CACHE_HOME:-$HOME/.cache}/todo-queues; see scripts/qt-windows-env.sh):
#   src/               tarballs and unpacked, patched sources
#   build/             the four build trees and the stamps
#   qt-6.8.2-host/     the host tools
#   qt-6.8.2-mingw64/  the Qt for Windows that the windows-app preset uses
# The whole folder may move: set QT_WINDOWS_CACHE to its new place.
# JOBS (default: the number of processors) sets the parallel compile jobs.
#
# On 2 cores the whole run takes about three hours; see the README.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

source scripts/qt-windows-env.sh
qt_version=$qt_windows_version
cache=$qt_windows_cache
prefix=$qt_windows_prefix
host_prefix=$qt_windows_host_prefix
src=$cache/src
build=$cache/build
jobs=${JOBS:-$(nproc)}

# Debian 13's source package versions that carry Qt 6.8.2, and MinGW-w64
# 12, whose UI Automation headers Qt 6.8's accessibility needs (Debian 12's
# MinGW-w64 10 declares too little of it).
base_pkg=qt6-base=6.8.2+dfsg-9+deb13u2
declarative_pkg=qt6-declarative=6.8.2+dfsg-7
mingw_pkg=mingw-w64=12.0.0-5
tarballs=(qt6-base_6.8.2+dfsg.orig.tar.xz qt6-declarative_6.8.2+dfsg.orig.tar.xz
  mingw-w64_12.0.0.orig.tar.bz2)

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
    for pkg in "$base_pkg" "$declarative_pkg" "$mingw_pkg"; do
      log "fetch: $pkg"
      apt-get "${opts[@]}" -qq source --download-only "$pkg" 2>&1 |
        grep -v '^W: Download is performed unsandboxed' || true
    done
  )
  for tarball in "${tarballs[@]}"; do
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

for tarball in "${tarballs[@]}"; do
  if [ ! -f "$src/$tarball" ]; then
    fetch
    break
  fi
done
unpack qt6-base_6.8.2+dfsg.orig.tar.xz qtbase-everywhere-src-$qt_version
unpack qt6-declarative_6.8.2+dfsg.orig.tar.xz qtdeclarative-everywhere-src-$qt_version
# Of MinGW-w64 12, only the UI Automation headers.
uia_headers=$src/mingw-w64-12-uiautomation
if [ ! -d "$uia_headers" ]; then
  log "unpack: UI Automation headers of MinGW-w64 12"
  mkdir -p "$uia_headers.tmp"
  tar -xjf "$src/mingw-w64_12.0.0.orig.tar.bz2" -C "$uia_headers.tmp" --strip-components=3 \
    --wildcards 'mingw-w64-v12.0.0/mingw-w64-headers/include/uiautomation*.h'
  mv "$uia_headers.tmp" "$uia_headers"
fi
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

# ---------------------------------------------------- Debian's host tools --
# Two tools come from Debian 12's own Qt 6.4.2 packages instead of being
# built: the archive serves no 6.8.2 sources of either, and what they make
# does not depend on the Qt version.
#  - The shader baker qsb. Qt Quick bakes its shaders at build time through
#    a Qt6ShaderToolsTools package of its own version; Debian's qsb bakes
#    the shader sets Quick and its controls use, and Qt 6.8 reads them.
#  - The translation tools lupdate and lrelease, for the program's build.
# Each gets a CMake package with the version 6.8.2 in the host prefix, with
# the CMake functions of Debian's package and its programs.
#
# wrap_debian_tools PACKAGE FUNCTIONS_FILE NAME=PROGRAM...
wrap_debian_tools() {
  local package=$1 functions=$2
  shift 2
  local dir=$host_prefix/lib/cmake/$package
  local debian=/usr/lib/x86_64-linux-gnu/cmake/$package
  mkdir -p "$dir"
  cp "$debian/$functions" "$dir/"
  if [ -f "$debian/GenerateLUpdateProject.cmake" ]; then
    cp "$debian/GenerateLUpdateProject.cmake" "$dir/"
  fi
  cat >"$dir/${package}ConfigVersion.cmake" <<EOF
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
  {
    echo "# Debian's $package programs, as a package of Qt $qt_version."
    echo "set(_Qt6_LINGUIST_TOOLS_DIR \"\${CMAKE_CURRENT_LIST_DIR}\")"
    local tool name path
    for tool in "$@"; do
      name=${tool%%=*}
      path=${tool#*=}
      if [ ! -x "$path" ]; then
        echo "error: $path is missing (Debian's package of $package)" >&2
        exit 1
      fi
      echo "foreach(_ns Qt6 Qt)"
      echo "  if(NOT TARGET \${_ns}::$name)"
      echo "    add_executable(\${_ns}::$name IMPORTED)"
      echo "    set_target_properties(\${_ns}::$name PROPERTIES IMPORTED_LOCATION $path)"
      echo "  endif()"
      echo "endforeach()"
    done
    echo "include(\"\${CMAKE_CURRENT_LIST_DIR}/$functions\")"
    echo "set(${package}_FOUND TRUE)"
  } >"$dir/${package}Config.cmake"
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
wrap_debian_tools Qt6ShaderToolsTools Qt6ShaderToolsMacros.cmake qsb=/usr/lib/qt6/bin/qsb
wrap_debian_tools Qt6LinguistTools Qt6LinguistToolsMacros.cmake \
  lupdate=/usr/lib/qt6/bin/lupdate lrelease=/usr/lib/qt6/bin/lrelease \
  lconvert=/usr/lib/qt6/bin/lconvert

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
# third-party libraries are the bundled ones. The accessibility code of the
# windows platform (UI Automation, for screen readers) compiles against
# MinGW-w64 12's headers (a patch lets it). Direct2D stays: Qt Gui draws
# text with DirectWrite only when it is there. MinGW-w64's GCC 12 stops with
# an internal error (in i386_pe_seh_unwind_emit) on stack clash protection,
# and Windows has its own stack probes anyway; CET shadow stacks are for
# Linux.
build_stage mingw-base "$base_src" "${cross[@]}" \
  -DQT_MINGW_UIA_INCLUDE_DIR="$uia_headers" \
  -DFEATURE_stack_clash_protection=OFF -DFEATURE_intelcet=OFF \
  -DFEATURE_widgets=OFF -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF \
  -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF -DFEATURE_openssl=OFF \
  -DFEATURE_tabletevent=OFF -DFEATURE_vulkan=OFF \
  -DFEATURE_icu=OFF -DFEATURE_zstd=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF \
  -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_system_doubleconversion=OFF

# Qml, QmlModels, QmlWorkerScript, Quick, QuickLayouts, QuickTest,
# QuickTemplates2 and QuickControls2 with the Basic and Material styles.
# It finds that qtbase through qtbase's own toolchain file.
build_stage mingw-declarative "$declarative_src" \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DQT_HOST_PATH="$host_prefix" -DQT_UNITY_BUILD=ON \
  -DQT_SKIP_UNUSED_MODULES=ON \
  "${qml_features[@]}" \
  -DFEATURE_quick_particles=OFF -DFEATURE_quick_designer=OFF \
  -DFEATURE_quickcontrols2_fusion=OFF -DFEATURE_quickcontrols2_imagine=OFF \
  -DFEATURE_quickcontrols2_universal=OFF -DFEATURE_quickcontrols2_fluentwinui3=OFF \
  -DFEATURE_quickcontrols2_windows=OFF -DFEATURE_quickcontrols2_macos=OFF \
  -DFEATURE_quickcontrols2_ios=OFF

echo "$qt_version" >"$qt_windows_stamp"
log "Qt $qt_version for Windows is in $prefix"
