# The checks under Wine, in a fresh prefix on Xvfb. Sourced by scripts/windows after build.sh.

yvn_wine_dir="$root/build/windows/wine"
yvn_uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Yorvane'
yvn_settings_key='HKCU\Software\Yorvane\Yorvane'
yvn_failures=()

check() { # check <what> <command…>: runs the command, records the outcome
  local what="$1"
  shift
  if "$@"; then
    echo "ok   $what" | tee -a "$yvn_wine_dir/checks.txt"
  else
    echo "FAIL $what" | tee -a "$yvn_wine_dir/checks.txt"
    yvn_failures+=("$what")
  fi
}

winpath() { winepath -w "$1" 2>/dev/null; }

# Wine uses the host's fonts through fontconfig, but its default dialog face ("MS Shell Dlg",
# Tahoma) is missing and the CJK fallback lands on whatever face fontconfig offers first,
# which here is a Kai (calligraphic) face. Tahoma from fonts-wine, the Chinese Windows UI
# faces substituted by Noto Sans CJK SC, and Noto linked behind Tahoma give the plain face a
# Chinese Windows would show.
yvn_wine_fonts() {
  cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf \
    "$WINEPREFIX/drive_c/windows/Fonts/"
  local substitutes='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
  local face
  # The Chinese names too: the installer's dialogs ask for "宋体" (UTF-8 arguments need a
  # UTF-8 locale for Wine to take them as such).
  for face in "Microsoft YaHei" "Microsoft YaHei UI" "SimSun" "SimHei" "DengXian" "宋体" \
    "微软雅黑" "黑体"; do
    LC_ALL=C.UTF-8 wine reg add "$substitutes" /v "$face" /t REG_SZ /d "Noto Sans CJK SC" \
      /f >/dev/null
  done
  local link='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
  for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2"; do
    wine reg add "$link" /v "$face" /t REG_MULTI_SZ /d "NotoSansCJK-Regular.ttc,Noto Sans CJK SC" \
      /f >/dev/null
  done
}

yvn_wine_prefix() {
  export WINEPREFIX="$yvn_wine_dir/prefix" WINEARCH=win64 WINEDEBUG=-all
  # No Mono or Gecko: nothing here needs them, and their installers would ask.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot -i >/dev/null 2>&1
  wineserver -w
  yvn_wine_fonts
  # Wine names the Windows profile after the Unix user.
  yvn_profile="$WINEPREFIX/drive_c/users/$(id -un)"
  yvn_install_dir="$yvn_profile/AppData/Local/Programs/Yorvane"
}

# A free loopback port for a development backend.
yvn_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

yvn_devserver_pid=""
yvn_start_devserver() { # yvn_start_devserver <log> [options…]
  local log="$1"
  shift
  yvn_stop_devserver
  yvn_devserver_port="$(yvn_free_port)"
  "$root/$yvn_host_build/bin/yorvane_devserver" --listen 127.0.0.1 --port "$yvn_devserver_port" \
    --fresh --database "$yvn_wine_dir/devserver.sqlite" "$@" >"$log" 2>&1 &
  yvn_devserver_pid=$!
  local _
  for _ in $(seq 1 100); do
    curl -fsS -m 2 "http://127.0.0.1:$yvn_devserver_port/api/health" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  echo "The development backend did not start; see $log" >&2
  return 1
}

yvn_stop_devserver() {
  if [ -n "$yvn_devserver_pid" ]; then
    kill "$yvn_devserver_pid" 2>/dev/null || true
    wait "$yvn_devserver_pid" 2>/dev/null || true
    yvn_devserver_pid=""
  fi
}

yvn_installed() {
  local file
  for file in yorvane_client.exe data/app.dll data/yvn_devices.dll platforms/qwindows.dll qt.conf; do
    [ -f "$yvn_install_dir/$file" ] || { echo "not installed: $file" >&2; return 1; }
  done
}
yvn_uninstall_entry() { wine reg query "$yvn_uninstall_key" 2>/dev/null | tr -d '\r'; }
yvn_entry_complete() {
  local entry value
  entry="$(yvn_uninstall_entry)"
  for value in DisplayName DisplayVersion Publisher EstimatedSize UninstallString DisplayIcon; do
    grep -q "^\s*$value\s" <<<"$entry" || { echo "uninstall entry lacks $value" >&2; return 1; }
  done
  grep -q "DisplayVersion\s*REG_SZ\s*$yvn_version$" <<<"$entry"
}
yvn_shortcut() { [ -f "$yvn_profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Yorvane.lnk" ]; }
yvn_no_shortcut() { ! yvn_shortcut; }
yvn_files_removed() { [ ! -e "$yvn_install_dir" ]; }
yvn_entry_removed() { ! wine reg query "$yvn_uninstall_key" >/dev/null 2>&1; }

yvn_install_file() { wine "$(winpath "$1")" /S && wineserver -w; }
yvn_install() { yvn_install_file "$yvn_installer"; }
# The uninstaller copies itself to the temporary folder and runs from there: wait for it.
yvn_uninstall() { wine "$(winpath "$yvn_install_dir/uninstall.exe")" /S && wineserver -w; }

yvn_screenshot() {
  local picture="$yvn_wine_dir/windows-guest-home.png"
  rm -f "$picture"
  YVN_LAUNCH_API_BASE_URL="http://127.0.0.1:$yvn_devserver_port" \
    timeout 120 wine "$(winpath "$yvn_install_dir/yorvane_client.exe")" \
    --screenshot "$(winpath "$picture")" --size 1280x720 --guest
  [ -s "$picture" ] && cp "$picture" "$root/docs/screenshots/windows-guest-home.png"
}

# An Xvfb of the given size on a free display number, without a window manager (Wine draws
# no title bars there): sets yvn_display and yvn_display_pid.
yvn_xvfb() {
  local display_file="$2"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$display_file" 2>/dev/null &
  yvn_display_pid=$!
  local _
  for _ in $(seq 1 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
  done
  yvn_display=":$(cat "$display_file")"
}

yvn_start_xvfb() {
  yvn_xvfb 1600x1000 "$yvn_wine_dir/display"
  yvn_xvfb_pid="$yvn_display_pid"
  export DISPLAY="$yvn_display"
}

# A sound server of the run's own with a null output and a null input, as the Linux tests
# have: Wine's PulseAudio driver gives the program real audio devices through it.
yvn_start_sound_server() {
  local dir="$yvn_wine_dir/pulse"
  mkdir -p "$dir"
  chmod 700 "$dir"
  XDG_RUNTIME_DIR="$dir" pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
    --use-pid-file=no --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
    --load="module-null-sink sink_name=yvn_null" \
    --load="module-null-source source_name=yvn_null_source" >"$yvn_wine_dir/pulse.log" 2>&1 &
  yvn_sound_pid=$!
  export PULSE_SERVER="unix:$dir/native"
  local _
  for _ in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "The sound server did not start; see $yvn_wine_dir/pulse.log" >&2
  return 1
}

yvn_restart_wineserver() {
  wineserver -w
  wineserver -k 2>/dev/null || true
  wineserver -w
}

# The first start on a 1366 x 768 screen at 125 % (Wine's DPI 120 on a second Xvfb): the
# window must lie wholly on the screen.
yvn_first_start_fits_small_screen() {
  local small_display small_pid output shown
  yvn_xvfb 1366x768 "$yvn_wine_dir/small-display"
  small_display="$yvn_display" small_pid="$yvn_display_pid"
  # Wine's server keeps the screen it first saw (the 1600 x 1000 one) while it runs: a new
  # one takes the small screen (from the first process it starts), and after the check the
  # main screen again.
  yvn_restart_wineserver
  DISPLAY="$small_display" wine reg delete "$yvn_settings_key\\window" /f >/dev/null 2>&1 || true
  DISPLAY="$small_display" wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels \
    /t REG_DWORD /d 120 /f >/dev/null
  output="$(DISPLAY="$small_display" YVN_HOST_REPORT=1 YVN_HOST_CLOSE_AFTER_MS=500 \
    YVN_LAUNCH_API_BASE_URL="http://127.0.0.1:$yvn_devserver_port" \
    timeout 120 wine "$(winpath "$yvn_install_dir/yorvane_client.exe")" 2>/dev/null | tr -d '\r')"
  DISPLAY="$small_display" wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels \
    /t REG_DWORD /d 96 /f >/dev/null
  DISPLAY="$small_display" wine reg delete "$yvn_settings_key\\window" /f >/dev/null 2>&1 || true
  yvn_restart_wineserver
  kill "$small_pid" 2>/dev/null
  shown="$(grep -m1 '^yvn-host shown' <<<"$output")"
  echo "1366x768 at 125 %: ${shown:-no window shown}"
  python3 - "$shown" <<'PY'
import re, sys
found = re.search(r"dpi=(\d+) physical=(-?\d+),(-?\d+),(\d+)x(\d+)", sys.argv[1])
if not found:
    sys.exit(1)
dpi, x, y, w, h = map(int, found.groups())
sys.exit(0 if dpi == 120 and x >= 0 and y >= 0 and x + w <= 1366 and y + h <= 768 else 1)
PY
}

yvn_wine_checks() {
  rm -rf "$yvn_wine_dir"
  mkdir -p "$yvn_wine_dir"
  yvn_start_xvfb
  yvn_start_sound_server
  yvn_wine_prefix
  trap 'yvn_stop_devserver; wineserver -k 2>/dev/null; kill "$yvn_xvfb_pid" "$yvn_sound_pid" 2>/dev/null' EXIT
  : >"$yvn_wine_dir/checks.txt"
  yvn_start_devserver "$yvn_wine_dir/devserver.log"

  check "silent install into %LOCALAPPDATA%\\Programs\\Yorvane" yvn_install
  check "program files installed" yvn_installed
  check "uninstall entry (name, version $yvn_version, publisher, size, uninstaller)" yvn_entry_complete
  check "Start-menu shortcut" yvn_shortcut
  check "installed program shows the guest home page (--screenshot)" yvn_screenshot
  check "the program's requests reached the development backend" \
    grep -q "GET /api/" "$yvn_wine_dir/devserver.log"

  check "first start on 1366 x 768 at 125 % fits the screen" yvn_first_start_fits_small_screen

  source "$root/scripts/windows.d/wine-timing.sh"
  yvn_first_frame_figures

  # The tests are built only now, so that a failing test build still leaves the installed
  # program checked; it fails the run all the same.
  local tests=0
  if [ "${YVN_WINDOWS_SKIP_TESTS:-0}" != 1 ]; then
    if yvn_build_windows_tests; then
      tests=1
      source "$root/scripts/windows.d/wine-tests.sh"
      yvn_run_windows_tests
    else
      check "the Windows tests build" false
    fi
  fi

  source "$root/scripts/windows.d/wine-update.sh"
  yvn_update_check "$tests"

  source "$root/scripts/windows.d/wine-install.sh"
  yvn_install_over_older_and_uninstall

  echo
  cat "$figures"
  if [ ${#yvn_failures[@]} -gt 0 ]; then
    echo "Failed under Wine: ${yvn_failures[*]}" >&2
    return 1
  fi
  echo "Every check under Wine passed."
}
