#!/usr/bin/env bash
# --help and --version of every program: exit code 0, the expected text, and
# no terminal touched (no controlling terminal, no TERM, no escape bytes).
#   tests/package/info_switches.sh PROGRAM...
set -uo pipefail
status=0
for program in "$@"; do
  name="$(basename "$program")"
  for switch in --help --version; do
    out="$(env -u TERM setsid "$program" "$switch" </dev/null 2>&1)"
    rc=$?
    case "$switch" in
      --help) want="Usage: $name" ;;
      --version) want="SQLite" ;;
    esac
    if [[ $rc -ne 0 || "$out" != *"$want"* || "$out" == *$'\e'* ]]; then
      echo "FAILED: $name $switch (exit $rc): $out"
      status=1
    else
      echo "ok: $name $switch"
    fi
  done
done
exit $status
