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
#   scripts/build-qt-windows.sh [--pack PATH]
#
# --pack also writes the two Qt installations (not the sources or the build
# trees) as one relocatable archive, named after the Qt version and the
# hash of the configure options and patches (qt_windows_archive_name of
# scripts/qt-windows-env.sh): into PATH when it is a folder, else as PATH,
# whose name must then be that one. scripts/test.sh unpacks such an archive
# from ../shared/qt-windows/ when there is no Qt for Windows in the cache.
#
# On 2 cores the whole run takes about three hours; see the README.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

pack=""
while [ $# -gt 0 ]; do
  case $1 in
    --pack)
      [ $# -ge 2 ] || { echo "usage: $0 [--pack PATH]" >&2; exit 2; }
      pack=$2
      shift 2
      ;;
    *) echo "usage: $0 [--pack PATH]" >&2; exit 2 ;;
  esac
done

source scripts/qt-windows-env.sh
if [ -n "$pack" ]; then
  if [ -d "$pack" ]; then
    pack=$pack/$qt_windows_archive_name
  elif [ "$(basename "$pack")" != "$qt_windows_archive_name" ]; then
    echo "error: the archive must be named $qt_windows_archive_name (or give a folder)" >&2
    exit 2
  fi
  pack=$(cd "$(dirname "$pack")" && pwd)/$(basename "$pack")
fi
qt_version=$qt_windows_version
cache=$qt_windows_cache
prefix=$qt_windows_prefix
host_prefix=$qt_windows_host_prefix
src=$cache/src
build=$cache/build
jobs=${JOBS:-$(nproc)}

# The source packages and configure options: scripts/qt-windows-config.sh.
tarballs=("${qt_windows_tarballs[@]}")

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
    for pkg in "$qt_windows_base_pkg" "$qt_windows_declarative_pkg" "$qt_windows_mingw_pkg"; do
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
      "${qt_windows_common_options[@]}" "$@" >"$dir.configure.log" 2>&1 || {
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
  -DCMAKE_INSTALL_PREFIX="$host_prefix" "${qt_windows_host_base_options[@]}"
wrap_debian_tools Qt6ShaderToolsTools Qt6ShaderToolsMacros.cmake qsb=/usr/lib/qt6/bin/qsb
wrap_debian_tools Qt6LinguistTools Qt6LinguistToolsMacros.cmake \
  lupdate=/usr/lib/qt6/bin/lupdate lrelease=/usr/lib/qt6/bin/lrelease \
  lconvert=/usr/lib/qt6/bin/lconvert

build_stage host-declarative "$declarative_src" \
  -DCMAKE_PREFIX_PATH="$host_prefix" -DCMAKE_INSTALL_PREFIX="$host_prefix" \
  -DQT_UNITY_BUILD=ON "${qt_windows_qml_features[@]}"

# ---------------------------------------------------------------- mingw --
toolchain=$build/mingw-w64-x86_64.cmake
printf '%s\n' "$qt_windows_toolchain" >"$toolchain"

build_stage mingw-base "$base_src" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH="$host_prefix" -DQT_MINGW_UIA_INCLUDE_DIR="$uia_headers" \
  "${qt_windows_mingw_base_options[@]}"

# It finds that qtbase through qtbase's own toolchain file.
build_stage mingw-declarative "$declarative_src" \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DQT_HOST_PATH="$host_prefix" \
  "${qt_windows_mingw_declarative_options[@]}"

# ------------------------------------------------------------- notices --
# What the Windows install tree ships beside the Qt libraries: the licence
# texts, the notices of the third-party code inside Qt, and where the
# sources are. Written before the stamp, so that a finished Qt always has
# them; a Qt finished before they existed gets them on the next run.
notices=$prefix/share/todo-notices
if [ ! -f "$notices/SOURCES.txt" ]; then
  log "notices: licence texts and third-party notices of Qt"
  mkdir -p "$notices"
  cp "$base_src/LICENSES/LGPL-3.0-only.txt" "$base_src/LICENSES/GPL-3.0-only.txt" "$notices/"
  cmake -DSOURCES="$base_src;$declarative_src" -DOUT="$notices/QT-THIRD-PARTY-NOTICES.txt" \
    -P "$repo/cmake/qt_third_party_notices.cmake" >/dev/null
  base_name=${qt_windows_base_pkg%%=*} base_version=${qt_windows_base_pkg#*=}
  declarative_name=${qt_windows_declarative_pkg%%=*}
  declarative_version=${qt_windows_declarative_pkg#*=}
  cat >"$notices/SOURCES.txt.tmp" <<EOF
Where the Qt libraries come from
================================

The Qt $qt_version libraries in Todo's folder (Qt6*.dll, platforms\\, qml\\)
were built from these Debian source packages (Debian 13, "trixie"):

  $base_name $base_version
  $declarative_name $declarative_version

Their sources are at
  https://sources.debian.org/src/$base_name/$base_version/
  https://sources.debian.org/src/$declarative_name/$declarative_version/
or come with "apt-get source $qt_windows_base_pkg $qt_windows_declarative_pkg"
from Debian's archive. Todo's own source holds what rebuilds these libraries
from them: scripts/build-qt-windows.sh (its configure options are in
scripts/qt-windows-config.sh) and the patches in scripts/qt-patches/.
Todo uses Qt as shared libraries, under the GNU Lesser General Public
License version 3: you may build Qt $qt_version yourself and put your
libraries in place of these.
EOF
  mv "$notices/SOURCES.txt.tmp" "$notices/SOURCES.txt"
fi

echo "$qt_version" >"$qt_windows_stamp"
log "Qt $qt_version for Windows is in $prefix"

# ---------------------------------------------------------------- pack --
if [ -n "$pack" ]; then
  log "pack: $pack"
  tar -C "$cache" -cf - "$(basename "$prefix")" "$(basename "$host_prefix")" |
    xz -T"$jobs" -6 >"$pack.tmp"
  mv "$pack.tmp" "$pack"
  log "pack: $(du -h "$pack" | cut -f1) in $pack"
fi
