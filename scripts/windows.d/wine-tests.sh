# The Windows build of the tests that exercise Windows code, run by CTest through Wine
# (CMAKE_CROSSCOMPILING_EMULATOR is scripts/windows.d/wine-run). Sourced by wine.sh.

# yvn_ctest_windows <pattern> <log> [VARIABLE=value…]: runs the matching Windows tests under
# Wine with Qt's DLLs, the MinGW runtime and app.dll on WINEPATH, and the given variables.
yvn_ctest_windows() {
  local pattern="$1" log="$2" path="" dir
  shift 2
  for dir in "$YVN_QT/bin" "${yvn_mingw_runtime[@]}" "$root/$yvn_cross/bin/data" "$root/$yvn_cross/bin"; do
    path+="$(winpath "$dir");"
  done
  # -V keeps every test's own output, so that skipped test functions can be listed.
  env WINEPATH="$path" QT_PLUGIN_PATH="$(winpath "$YVN_QT/plugins")" "$@" \
    ctest --test-dir "$root/$yvn_cross" -R "$pattern" -V --timeout 900 >"$log" 2>&1 || true
}

# The test functions that cannot run on Windows, by design (see the README): Windows'
# credential store cannot be missing; the lazily loaded Secret Service client is Linux's.
yvn_expected_skips=("SessionStoreTest::unreachableStoreFails()"
  "LoginFlow::startWithNothingStoredOpensTheStoreAtLogin()")

# yvn_windows_test_passed <name> <log>: passed, and no test function skipped but those
# above (CTest counts a skip as a pass).
yvn_windows_test_passed() {
  grep -qE "^ *[0-9]+/[0-9]+ Test +#[0-9]+: $1 \.+ *Passed" "$2" || return 1
  local skipped expected
  while IFS= read -r skipped; do
    for expected in "${yvn_expected_skips[@]}"; do
      [ "$skipped" = "$expected" ] && continue 2
    done
    echo "$1: $skipped was skipped" >&2
    return 1
  done < <(yvn_test_output "$1" "$2" | sed -nE 's/^[0-9]+: SKIP +: ([^ ]+).*/\1/p')
}
# The lines one test printed in a CTest -V log (each is prefixed with the test's number).
yvn_test_output() {
  local number
  number="$(sed -nE "s/^ *[0-9]+\/[0-9]+ Test +#([0-9]+): $1 .*/\1/p" "$2" | head -1)"
  [ -n "$number" ] && grep -E "^$number: " "$2"
}

yvn_run_windows_tests() {
  local pattern
  pattern="^($(IFS='|'; echo "${yvn_windows_tests[*]}"))\$"
  local log="$yvn_wine_dir/tests.log"
  yvn_ctest_windows "$pattern" "$log"
  # What ran: each test's outcome, and every test function that was skipped, with its reason.
  {
    grep -E '^ *[0-9]+/[0-9]+ Test' "$log"
    grep -E '^[0-9]+: (SKIP|FAIL!) +: ' "$log" | sed 's/^[0-9]*: /  /'
  } | tee "$yvn_wine_dir/tests.txt"
  local name
  for name in "${yvn_windows_tests[@]}"; do
    check "Windows test $name under Wine" yvn_windows_test_passed "$name" "$log"
  done
}
