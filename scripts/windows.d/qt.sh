# Builds Qt 6.4.2 for Windows x86_64 with MinGW, then qtkeychain and QCoro against it, into a
# cache outside the tree that is keyed by the versions and the options below, and reused.
# Sourced by scripts/windows; sets YVN_QT (the Windows Qt prefix).

yvn_qt_version=6.4.2
yvn_qtkeychain_version=0.13.2
yvn_qcoro_version=0.8.0

# Debian's source packages served by the registry, and the upstream archives that are not.
yvn_debian_sources=(qt6-base=6.4.2+dfsg-10 qt6-shadertools=6.4.2-1 qt6-positioning=6.4.2-1
  qt6-multimedia=6.4.2-5 sqlite3=3.40.1-2+deb12u2)
yvn_upstream_sources=(qtwebsockets-everywhere-src-6.4.2.tar.xz
  qthttpserver-everywhere-src-6.4.2.tar.xz qtkeychain-0.13.2.tar.gz qcoro-0.8.0.tar.gz)

# qtbase: TLS through Windows' own Schannel; the bundled third-party libraries, since MinGW has
# none; SQL with the bundled SQLite for the test backend. Debian's "+dfsg" source drops the
# bundled wintab.h that tablet events need, and its cross-build patch turns the Android
# deployment tool on, which does not build for Windows.
yvn_qtbase_options=(-DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DFEATURE_dbus=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF -DFEATURE_zstd=OFF
  -DFEATURE_icu=OFF -DFEATURE_openssl=OFF -DFEATURE_schannel=ON -DFEATURE_tabletevent=OFF
  -DFEATURE_androiddeployqt=OFF -DFEATURE_sql=ON -DFEATURE_system_sqlite=OFF
  -DFEATURE_sql_sqlite=ON -DFEATURE_sql_odbc=OFF -DFEATURE_sql_psql=OFF -DFEATURE_sql_mysql=OFF
  -DFEATURE_sql_ibase=OFF -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF)
yvn_module_options=(-DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF)
yvn_qtkeychain_options=(-DBUILD_WITH_QT6=ON -DBUILD_TRANSLATIONS=OFF -DBUILD_TEST_APPLICATION=OFF)
yvn_qcoro_options=(-DUSE_QT_VERSION=6 -DBUILD_TESTING=OFF -DQCORO_BUILD_EXAMPLES=OFF
  -DQCORO_WITH_QML=OFF -DQCORO_WITH_QTDBUS=OFF -DQCORO_WITH_QTQUICK=OFF)

yvn_windows_cache_key() {
  {
    echo "qt $yvn_qt_version qtkeychain $yvn_qtkeychain_version qcoro $yvn_qcoro_version"
    echo "${yvn_debian_sources[*]} ${yvn_upstream_sources[*]}"
    echo "${yvn_qtbase_options[*]} | ${yvn_module_options[*]}"
    echo "${yvn_qtkeychain_options[*]} | ${yvn_qcoro_options[*]}"
    x86_64-w64-mingw32-g++-posix -dumpfullversion
    cat "$root/scripts/windows.d/mingw-w64.cmake"
  } | sha256sum | cut -c1-12
}

# Debian's source packages through a private apt configuration: its own source list (deb-src
# lines for the suites the machine uses), lists and cache, so the machine's own apt
# configuration stays untouched.
yvn_fetch_debian_sources() {
  local src="$1" apt="$1/apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  {
    for suite in bookworm bookworm-updates; do
      echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian $suite main"
    done
    echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main"
  } >"$apt/sources.list"
  local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=/nonexistent"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
  local spec name
  local updated=0
  for spec in "${yvn_debian_sources[@]}"; do
    name="${spec%%=*}"
    [ -f "$src/$name/.unpacked" ] && continue
    if [ "$updated" = 0 ]; then
      apt-get "${options[@]}" update -qq
      updated=1
    fi
    (cd "$src" && apt-get "${options[@]}" source --download-only -qq "$spec")
    rm -rf "${src:?}/$name"
    dpkg-source -x "$src/${name}_${spec#*=}.dsc" "$src/$name" >/dev/null
    touch "$src/$name/.unpacked"
  done
}

# Debian's "+dfsg" qtbase drops the bundled SQLite; the SQLite driver gets the amalgamation made
# from Debian's own SQLite source instead (which needs tclsh).
yvn_bundle_sqlite() {
  local src="$1" bundled="$1/qt6-base/src/3rdparty/sqlite"
  [ -f "$bundled/sqlite3.c" ] && return 0
  rm -rf "$src/sqlite3-build"
  mkdir -p "$src/sqlite3-build" "$bundled"
  (cd "$src/sqlite3-build" && ../sqlite3/configure --disable-tcl >configure.log 2>&1 &&
    make -j "$YVN_WINDOWS_JOBS" sqlite3.c >make.log 2>&1)
  cp "$src/sqlite3-build/sqlite3.c" "$src/sqlite3-build/sqlite3.h" "$bundled/"
}

yvn_unpack_upstream_sources() {
  local src="$1" from="$2" archive dir
  [ -d "$from" ] || { echo "YVN_WINDOWS_SOURCES: $from is not a folder" >&2; return 1; }
  (cd "$from" && sha256sum --quiet -c SHA256SUMS)
  for archive in "${yvn_upstream_sources[@]}"; do
    dir="${archive%.tar.*}"
    [ -f "$src/$dir/.unpacked" ] && continue
    rm -rf "${src:?}/$dir"
    mkdir -p "$src/$dir"
    tar -xf "$from/$archive" -C "$src/$dir" --strip-components=1
    touch "$src/$dir/.unpacked"
  done
}

# One module: configure, build with YVN_WINDOWS_JOBS jobs, install, and leave a stamp so that
# an interrupted run resumes after the last finished module.
yvn_build_module() {
  local name="$1" source="$2"
  shift 2
  local stamp="$YVN_QT_CACHE/stamps/$name" build="$YVN_QT_CACHE/build/$name"
  [ -f "$stamp" ] && return 0
  echo "== Qt for Windows: $name"
  local started=$SECONDS
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$YVN_QT" "$@" >"$YVN_QT_CACHE/logs/$name.configure.log" 2>&1 ||
    { tail -40 "$YVN_QT_CACHE/logs/$name.configure.log" >&2; return 1; }
  cmake --build "$build" -j "$YVN_WINDOWS_JOBS" >"$YVN_QT_CACHE/logs/$name.build.log" 2>&1 ||
    { grep -B2 -A20 -m3 'FAILED\|error:' "$YVN_QT_CACHE/logs/$name.build.log" >&2; return 1; }
  cmake --install "$build" >"$YVN_QT_CACHE/logs/$name.install.log" 2>&1
  mkdir -p "$YVN_QT_CACHE/stamps"
  echo "$((SECONDS - started))" >"$stamp"
  # The build folders are only needed until their module is installed.
  rm -rf "$build"
}

yvn_build_windows_qt() {
  local key
  key="$(yvn_windows_cache_key)"
  YVN_QT_CACHE="${YVN_WINDOWS_CACHE:-/work/cache}/yvn-windows-$key"
  YVN_QT="$YVN_QT_CACHE/qt"
  export YVN_QT YVN_QT_CACHE
  if [ -f "$YVN_QT_CACHE/stamps/complete" ]; then
    echo "Qt for Windows: cached in $YVN_QT_CACHE"
    return 0
  fi
  local src="${YVN_WINDOWS_CACHE:-/work/cache}/yvn-windows-src"
  mkdir -p "$src" "$YVN_QT_CACHE/logs"
  yvn_fetch_debian_sources "$src"
  yvn_bundle_sqlite "$src"
  yvn_unpack_upstream_sources "$src" "$YVN_WINDOWS_SOURCES"
  source "$root/scripts/windows.d/qt-fixes.sh"

  local started=$SECONDS
  local toolchain="$root/scripts/windows.d/mingw-w64.cmake"
  yvn_build_module qtbase "$src/qt6-base" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "${yvn_qtbase_options[@]}"
  local qt_cmake=("$YVN_QT/bin/qt-cmake")
  local module
  for module in qt6-shadertools qtwebsockets-everywhere-src-6.4.2 \
    qthttpserver-everywhere-src-6.4.2 qt6-positioning; do
    yvn_build_module "$module" "$src/$module" -DCMAKE_TOOLCHAIN_FILE="$YVN_QT/lib/cmake/Qt6/qt.toolchain.cmake" \
      "${yvn_module_options[@]}"
  done
  yvn_qt_multimedia_fixes "$YVN_QT_CACHE/fixes"
  yvn_build_module qt6-multimedia "$src/qt6-multimedia" \
    -DCMAKE_TOOLCHAIN_FILE="$YVN_QT/lib/cmake/Qt6/qt.toolchain.cmake" "${yvn_module_options[@]}" \
    "${yvn_multimedia_fix_options[@]}"
  yvn_build_module qtkeychain "$src/qtkeychain-$yvn_qtkeychain_version" \
    -DCMAKE_TOOLCHAIN_FILE="$YVN_QT/lib/cmake/Qt6/qt.toolchain.cmake" "${yvn_qtkeychain_options[@]}"
  yvn_build_module qcoro "$src/qcoro-$yvn_qcoro_version" \
    -DCMAKE_TOOLCHAIN_FILE="$YVN_QT/lib/cmake/Qt6/qt.toolchain.cmake" "${yvn_qcoro_options[@]}"
  echo "$((SECONDS - started))" >"$YVN_QT_CACHE/stamps/complete"
  echo "Qt for Windows: built in $((SECONDS - started)) s into $YVN_QT"
}
