#!/usr/bin/env bash
# Runs inside dbus-run-session (see scripts/test).
set -uo pipefail
jobs="$1"
root="$(cd "$(dirname "$0")/.." && pwd)"
scratch="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/config"
export HOME="$scratch/home"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'yorvane-test' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
# A sound server with null devices, so that audio code meets real devices.
pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit -n \
  --load="module-native-protocol-unix" --load="module-null-sink sink_name=yvn_null" \
  --load="module-null-source source_name=yvn_null_source" \
  --load="module-null-source source_name=yvn_null_48k_stereo rate=48000 channels=2" \
  >/dev/null 2>&1 || true

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
# YVN_TEST_CONFIGS and YVN_TEST_FILTER narrow a run while working on one piece;
# YVN_TEST_REPEAT runs each test up to that many times, stopping at its first failure.
for config in ${YVN_TEST_CONFIGS:-debug asan}; do
  echo "== Tests: $config"
  ctest --test-dir "$root/build/$config" -j "$jobs" --output-on-failure --timeout 600 \
    ${YVN_TEST_FILTER:+-R "$YVN_TEST_FILTER"} \
    ${YVN_TEST_REPEAT:+--repeat "until-fail:$YVN_TEST_REPEAT"} || status=1
done
pulseaudio --kill >/dev/null 2>&1 || true
exit $status
