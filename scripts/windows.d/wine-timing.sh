# Start -> first frame of the installed program against an empty window cross-built and
# deployed the same way. Sourced by wine.sh.

yvn_deploy_empty_window() {
  local dir="$root/build/windows/empty-window"
  rm -rf "$dir"
  mkdir -p "$dir/platforms" "$dir/styles"
  cp "$root/$yvn_cross/bin/empty_window.exe" "$dir/"
  cp "$YVN_QT/plugins/platforms/qwindows.dll" "$dir/platforms/"
  cp "$YVN_QT/plugins/styles/qwindowsvistastyle.dll" "$dir/styles/"
  yvn_copy_imports "$dir"
  cp "$root/$yvn_deploy/qt.conf" "$dir/"
  find "$dir" -name '*.dll' -o -name '*.exe' | xargs x86_64-w64-mingw32-strip --strip-unneeded
  yvn_empty_window="$dir/empty_window.exe"
}

yvn_first_frame_figures() {
  yvn_deploy_empty_window
  local result="$yvn_wine_dir/first-frame.txt"
  if python3 "$root/scripts/windows.d/first_frame.py" \
    "$(winpath "$yvn_install_dir/yorvane_client.exe")" "$(winpath "$yvn_empty_window")" \
    "http://127.0.0.1:$yvn_devserver_port" >"$result"; then
    figure "Start -> first frame under Wine, medians of five" "$(tr '\n' ';' <"$result")"
  else
    check "start -> first frame measured" false
  fi
}
