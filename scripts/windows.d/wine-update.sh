# The update check end to end on the backend side: a development backend started with the
# installer as its published download and a newer version offers exactly that installer.
# Sourced by wine.sh.

# A version newer than the program's: the next patch version and a larger build number.
# The build number the program was built with (CMakeLists.txt's default, unless the release
# passed its own with -DYVN_BUILD_NUMBER).
yvn_installed_build() {
  local passed
  passed="$(sed -n 's/^YVN_BUILD_NUMBER:[A-Z]*=//p' "$root/$yvn_cross/CMakeCache.txt" 2>/dev/null)"
  [ -n "$passed" ] && { echo "$passed"; return; }
  sed -n 's/^ *set(YVN_BUILD_NUMBER \([0-9]*\)).*/\1/p' "$root/CMakeLists.txt" | head -1
}
yvn_newer_version() {
  local version="$1" build
  build="$(yvn_installed_build)"
  echo "${version%.*}.$((${version##*.} + 1))+$((${build:-0} + 1))"
}

yvn_offers_the_installer() {
  local api="http://127.0.0.1:$yvn_devserver_port/api" answer expected
  expected="$(cut -d' ' -f1 "$yvn_installer.sha256")"
  # Asked as the installed program asks, with its own build number.
  answer="$(curl -fsS "$api/app/version?platform=windows&build_number=$2")" || return 1
  python3 - "$answer" "$expected" "$1" <<'PY' || return 1
import json, sys
answer, expected, version = json.loads(sys.argv[1]), sys.argv[2], sys.argv[3]
latest = answer.get("latest") or {}
offered = f"{latest.get('version')}+{latest.get('build_number')}"
ok = answer.get("available") is True and latest.get("sha256") == expected and offered == version
sys.exit(0 if ok else f"update answer {answer} does not offer {version} with {expected}")
PY
  # The download is the very installer.
  [ "$(curl -fsS "$api/app/download" | sha256sum | cut -d' ' -f1)" = "$expected" ]
}

yvn_update_check() {
  local newer
  newer="$(yvn_newer_version "$yvn_version")"
  yvn_start_devserver "$yvn_wine_dir/devserver-update.log" --app-version "$newer" \
    --app-download-file "$yvn_installer"
  check "development backend offers the installer as $newer" yvn_offers_the_installer "$newer" "$(yvn_installed_build)"
  yvn_start_devserver "$yvn_wine_dir/devserver.log"
}
