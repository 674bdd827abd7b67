# The program cross-built for Windows, deployed as it is installed, and packaged with NSIS.
# Sourced by scripts/windows after qt.sh (YVN_QT).

yvn_cross=build/windows/cross
yvn_deploy=build/windows/Yorvane
yvn_mingw_runtime=(/usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)

# The Windows build of the tests whose code differs on Windows (the host's window, the
# credential store, the registry, the proxy rule, attachments saved under a drive path) and
# the flows through the real window.
yvn_windows_tests=(host_units_test top_level_window_test window_placement_test
  platform_components_test session_store_test preferences_store_test proxy_test
  theme_font_test app_update_test chat_attachments_test attachment_file_name_test gui_login_flow
  gui_chat_flow)
# Run in the update check, against a development backend that publishes the installer.
yvn_update_test=gui_update_flow

yvn_build_program() {
  local started=$SECONDS
  local tests=ON
  [ "${YVN_WINDOWS_SKIP_TESTS:-0}" = 1 ] && tests=OFF
  # No precompiled headers and no lld with MinGW; the benchmarks only for the empty window
  # that start-up is measured against.
  "$YVN_QT/bin/qt-cmake" -S . -B "$yvn_cross" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DYVN_BUILD_TESTS="$tests" -DYVN_BUILD_BENCH=ON -DYVN_USE_LLD=OFF \
    -DYVN_PRECOMPILED_HEADERS=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/windows.d/wine-run" >/dev/null
  # The program first: the installer and the checks of the installed program need no test.
  cmake --build "$yvn_cross" -j "$YVN_WINDOWS_JOBS" --target yorvane_client app yvn_devices \
    empty_window
  figure "Program build (yorvane_client, app.dll, yvn_devices.dll, empty window)" \
    "$((SECONDS - started)) s"
  yvn_version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$yvn_cross/CMakeCache.txt")"
  [ -n "$yvn_version" ] || { echo "No project version in $yvn_cross/CMakeCache.txt" >&2; return 1; }
}

# The Windows tests, built when they are about to run (after the installed program's checks).
yvn_build_windows_tests() {
  local started=$SECONDS
  cmake --build "$yvn_cross" -j "$YVN_WINDOWS_JOBS" --target "${yvn_windows_tests[@]}" \
    "$yvn_update_test" || return 1
  figure "Windows tests build" "$((SECONDS - started)) s"
}

# Copies every DLL that the files in the folder import and that Qt or the MinGW runtime
# provides, until nothing new is needed (the rest are Windows' own).
yvn_copy_imports() {
  local dir="$1" changed=1 file name from
  while [ "$changed" = 1 ]; do
    changed=0
    while IFS= read -r name; do
      [ -e "$dir/$name" ] && continue
      for from in "$YVN_QT/bin" "${yvn_mingw_runtime[@]}"; do
        if [ -f "$from/$name" ]; then
          cp "$from/$name" "$dir/"
          changed=1
          break
        fi
      done
    done < <(find "$dir" -name '*.dll' -o -name '*.exe' | while IFS= read -r file; do
      x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'
    done | sort -u)
  done
}

yvn_deploy_program() {
  rm -rf "$yvn_deploy"
  mkdir -p "$yvn_deploy/data" "$yvn_deploy/translations"
  cp "$yvn_cross/bin/yorvane_client.exe" "$yvn_deploy/"
  # The application and the module it loads the first time a device is used (voice, location).
  cp "$yvn_cross/bin/data/app.dll" "$yvn_cross/bin/data/yvn_devices.dll" "$yvn_deploy/data/"
  # windeployqt is not built when cross-compiling: the plugins the program uses, by hand.
  # (No network-information plugin: the program does not ask, and MinGW builds none.)
  local plugin
  for plugin in platforms/qwindows styles/qwindowsvistastyle tls/qschannelbackend \
    tls/qcertonlybackend multimedia/windowsmediaplugin imageformats/qgif imageformats/qico \
    imageformats/qjpeg sqldrivers/qsqlite; do
    mkdir -p "$yvn_deploy/$(dirname "$plugin")"
    cp "$YVN_QT/plugins/$plugin.dll" "$yvn_deploy/$plugin.dll"
  done
  # app.dll sits in data/, but Windows looks for its imports beside the program.
  yvn_copy_imports "$yvn_deploy"
  # Qt's own Simplified Chinese texts (dialog buttons, …), loaded from translations/.
  local translations qm
  translations="$(qmake6 -query QT_INSTALL_TRANSLATIONS)"
  for qm in qt qtbase qtmultimedia qtwebsockets; do
    [ -f "$translations/${qm}_zh_CN.qm" ] && cp "$translations/${qm}_zh_CN.qm" "$yvn_deploy/translations/"
  done
  # Plugins and translations beside the program, not at the build machine's Qt prefix.
  printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n' >"$yvn_deploy/qt.conf"
  find "$yvn_deploy" -name '*.dll' -o -name '*.exe' | xargs x86_64-w64-mingw32-strip --strip-unneeded
  figure "Deployed program" "$(du -sb "$yvn_deploy" | cut -f1) bytes"
}

# yvn_makensis <version> <installer>: packages the deployed program as that version.
yvn_makensis() {
  # What the installer replaces and the uninstaller removes: exactly what is deployed.
  local remove_list="$root/build/windows/remove-list.nsh" entry
  : >"$remove_list"
  for entry in "$yvn_deploy"/*; do
    if [ -d "$entry" ]; then
      echo "RMDir /r \"\$INSTDIR\\$(basename "$entry")\"" >>"$remove_list"
    else
      echo "Delete \"\$INSTDIR\\$(basename "$entry")\"" >>"$remove_list"
    fi
  done
  rm -f "$2"
  makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$1" -DREMOVE_LIST="$remove_list" \
    -DSOURCE_DIR="$root/$yvn_deploy" -DOUTFILE="$2" \
    -DICON="$root/host/windows/yorvane_client.ico" scripts/windows.d/installer.nsi
}

yvn_make_installer() {
  yvn_installer="$root/build/windows/Yorvane-$yvn_version-setup.exe"
  rm -f "$yvn_installer.sha256"
  yvn_makensis "$yvn_version" "$yvn_installer"
  (cd "$(dirname "$yvn_installer")" && sha256sum "$(basename "$yvn_installer")" >"$yvn_installer.sha256")
  figure "Installer $(basename "$yvn_installer")" "$(stat -c %s "$yvn_installer") bytes"
  cat "$yvn_installer.sha256"
}

# The development backend runs on Linux; the program under Wine reaches it on 127.0.0.1.
yvn_host_build=build/windows/host
yvn_build_devserver() {
  cmake -S . -B "$yvn_host_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DYVN_BUILD_TESTS=OFF \
    -DYVN_BUILD_BENCH=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
  cmake --build "$yvn_host_build" -j "$YVN_WINDOWS_JOBS" --target yorvane_devserver
}
