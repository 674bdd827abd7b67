# The Windows build of the tests that exercise Windows code, run by CTest through Wine
# (CMAKE_CROSSCOMPILING_EMULATOR is scripts/windows.d/wine-run). Sourced by wine.sh.

yvn_run_windows_tests() {
  local path="" dir
  # The test programs find Qt's DLLs, the MinGW runtime and app.dll on WINEPATH.
  for dir in "$YVN_QT/bin" "${yvn_mingw_runtime[@]}" "$root/$yvn_cross/bin/data" "$root/$yvn_cross/bin"; do
    path+="$(winpath "$dir");"
  done
  local pattern
  pattern="^($(IFS='|'; echo "${yvn_windows_tests[*]}"))\$"
  local log="$yvn_wine_dir/tests.log"
  WINEPATH="$path" QT_PLUGIN_PATH="$(winpath "$YVN_QT/plugins")" \
    ctest --test-dir "$root/$yvn_cross" -R "$pattern" --output-on-failure --timeout 900 \
    >"$log" 2>&1 || true
  grep -E '^ *[0-9]+/[0-9]+ Test' "$log" | tee "$yvn_wine_dir/tests.txt"
  local name
  for name in "${yvn_windows_tests[@]}"; do
    check "Windows test $name under Wine" grep -qE " $name \.+ *Passed" "$log"
  done
}
