# Installing over an older version and uninstalling, with a user's data in place: an older
# version is installed, a user logs in through its window (the session goes to Windows'
# credential store, the window's place to the settings in the registry), this version's
# installer runs over it and the program starts with that session; the silent uninstall then
# removes the program, its entry and its shortcut and leaves the settings and the session.
# Sourced by wine.sh.

# The version before this one: 0.1.16 -> 0.1.15, 0.2.0 -> 0.1.99.
yvn_older_version() {
  local major minor patch
  IFS=. read -r major minor patch <<<"$1"
  if ((patch > 0)); then
    echo "$major.$minor.$((patch - 1))"
  elif ((minor > 0)); then
    echo "$major.$((minor - 1)).99"
  else
    echo "$((major - 1)).99.99"
  fi
}

# yvn_wait_until <seconds> <command…>: true as soon as the command succeeds, false when it
# has not within that time (a deadline for a stuck program, not a measure of its speed).
yvn_wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.5
  done
}

# yvn_logged_since <line> <pattern>: the development backend logged the pattern after the
# given line of its log.
yvn_logged_since() { tail -n "+$(($1 + 1))" "$yvn_wine_dir/devserver.log" | grep -q "$2"; }
yvn_log_lines() { wc -l <"$yvn_wine_dir/devserver.log"; }

# The settings the program keeps for the user, as a registry export.
yvn_settings() { wine reg export 'HKCU\Software\Yorvane' "$(winpath "$1")" /y >/dev/null 2>&1; }
yvn_settings_unchanged() { # yvn_settings_unchanged <export before>
  local now="$yvn_wine_dir/settings-now.reg"
  yvn_settings "$now" && cmp -s "$1" "$now"
}

# The session the program stored for the development backend it was launched with, where
# Wine keeps Windows' credential store (the entry name is the program's, see
# credentialEntryName; the key that holds it is Wine's).
yvn_session_entry() {
  local key
  key="yvn_session_$(printf 'local-launcher' | base64 | tr '+/' '-_' | tr -d '=')"
  wine reg query "HKCU\\Software\\Wine\\Credential Manager\\Generic: Yorvane/$key" >/dev/null 2>&1
}

# yvn_printed <pattern> <file>: the program printed that line (its output may not exist yet).
yvn_printed() { grep -q "$1" "$2" 2>/dev/null; }

yvn_program_pid=""
yvn_start_program() { # yvn_start_program <output file>
  YVN_HOST_REPORT=1 YVN_LAUNCH_API_BASE_URL="http://127.0.0.1:$yvn_devserver_port" \
    wine "$(winpath "$yvn_install_dir/yorvane_client.exe")" >"$1" 2>/dev/null &
  yvn_program_pid=$!
}
# Closes the program's window as a user would (Wine's taskkill without /f sends WM_CLOSE), so
# that it ends the way it does for a user, and waits for it.
yvn_close_program() {
  wine taskkill /im yorvane_client.exe >/dev/null 2>&1 || true
  if ! yvn_wait_until 60 yvn_program_ended; then
    kill "$yvn_program_pid" 2>/dev/null || true
  fi
  wait "$yvn_program_pid" 2>/dev/null || true
  wineserver -w
}
yvn_program_ended() { ! kill -0 "$yvn_program_pid" 2>/dev/null; }

# Logs in as the development backend's demo customer through the installed program's login
# page (Xvfb has no window manager; the keys go to the window the pointer is in): a click into
# the account field, which sits about 320 pixels below the window's top at 96 dpi, then the
# keyboard. From the account field the tab order runs to the password, the first agreement
# box, its two document links and the second box; Enter in the password field logs in. True
# once the session is up: the backend logged the login and opened the realtime channel.
yvn_log_in_through_window() {
  local out="$yvn_wine_dir/login-run.txt" from x y w h
  from="$(yvn_log_lines)"
  yvn_start_program "$out"
  if ! yvn_wait_until 120 yvn_printed "yvn-host painted" "$out" ||
    ! yvn_wait_until 60 yvn_logged_since "$from" "GET /api/legal/documents"; then
    echo "the login page did not come up" >&2
    yvn_close_program
    return 1
  fi
  read -r x y w h < <(tr -d '\r' <"$out" |
    sed -nE 's/^yvn-host shown .* physical=(-?[0-9]+),(-?[0-9]+),([0-9]+)x([0-9]+).*/\1 \2 \3 \4/p' | head -1)
  xdotool mousemove "$((x + w / 2))" "$((y + 320))" click 1
  xdotool type --delay 60 demo_customer
  xdotool key --delay 150 Tab
  xdotool type --delay 60 Yorvane-Demo-2025
  xdotool key --delay 150 Tab space Tab Tab Tab Tab space shift+Tab shift+Tab shift+Tab \
    shift+Tab shift+Tab Return
  local ok=0
  yvn_wait_until 120 yvn_logged_since "$from" "realtime connection opened for user" || ok=1
  yvn_logged_since "$from" "POST /api/login -> 200" || ok=1
  yvn_close_program
  return "$ok"
}

# The installed program starts with the stored session: it asks for the user with it and
# opens the realtime channel, without a login.
yvn_session_restored() {
  local out="$yvn_wine_dir/restore-run.txt" from ok=0
  from="$(yvn_log_lines)"
  yvn_start_program "$out"
  yvn_wait_until 120 yvn_logged_since "$from" "realtime connection opened for user" || ok=1
  yvn_logged_since "$from" "GET /api/me -> 200" || ok=1
  yvn_logged_since "$from" "POST /api/login" && ok=1
  yvn_close_program
  return "$ok"
}

yvn_entry_version() { # yvn_entry_version <version>
  grep -q "DisplayVersion\s*REG_SZ\s*$1$" <<<"$(yvn_uninstall_entry)"
}

yvn_install_over_older_and_uninstall() {
  local older installer
  older="$(yvn_older_version "$yvn_version")"
  installer="$root/build/windows/Yorvane-$older-setup.exe"
  yvn_makensis "$older" "$installer"

  # A clean slate: the current version goes, and with it nothing of the user's.
  check "silent uninstall of the first install" yvn_uninstall
  check "silent install of the older version $older" yvn_install_file "$installer"
  check "uninstall entry names the older version $older" yvn_entry_version "$older"
  check "a user logs in through the older version's window" yvn_log_in_through_window
  check "the session is in the credential store" yvn_session_entry
  local before="$yvn_wine_dir/settings-before.reg"
  check "the program kept settings in the registry" yvn_settings "$before"

  check "installing $yvn_version over $older" yvn_install
  check "the entry names $yvn_version after installing over" yvn_entry_version "$yvn_version"
  check "installing over keeps the user's settings" yvn_settings_unchanged "$before"
  check "installing over keeps the stored session: the program starts logged in" \
    yvn_session_restored
  figure "Installed size" "$(du -sb "$yvn_install_dir" | cut -f1) bytes"

  yvn_settings "$before"
  check "silent uninstall" yvn_uninstall
  check "uninstall removes the program's files" yvn_files_removed
  check "uninstall removes the entry" yvn_entry_removed
  check "uninstall removes the shortcut" yvn_no_shortcut
  check "uninstall keeps the user's settings" yvn_settings_unchanged "$before"
  check "uninstall keeps the stored session" yvn_session_entry
}
