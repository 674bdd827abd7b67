#!/usr/bin/env bash
# Instruction counts of the bare GET loop and of the _request loop (callgrind), and the
# request layer's own instructions per call (the difference).
set -euo pipefail
build="${1:-build/debug}"
out="$(mktemp -d)"
QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --instr-atstart=no \
  --callgrind-out-file="$out/cg.%p" "$build/bin/request_bench" --callgrind >/dev/null 2>&1
rounds=50
total() { grep -h '^summary:\|^totals:' "$1" | head -1 | awk '{print $2}'; }
bare=$(total "$(ls "$out"/cg.*.1 | head -1)")
request=$(total "$(ls "$out"/cg.*.2 | head -1)")
echo "bare GET:        $((bare / rounds)) instructions per call"
echo "_request GET:    $((request / rounds)) instructions per call"
echo "request layer:   $(((request - bare) / rounds)) instructions per call of its own"
rm -rf "$out"
