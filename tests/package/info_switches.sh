#!/usr/bin/env bash
# --help and --version of every program: exit code 0, the expected text, and
# no terminal touched (no controlling terminal, no TERM, no escape bytes).
# A screen program started without a terminal ends with exit code 1 and its
# name before the reason; a tool given an unknown option ends with exit code
# 2, its name before the reason and its usage.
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
  case "$name" in
    vrl | vrlcard | vrlprint | vbcprint)
      out="$(env -u TERM setsid "$program" </dev/null 2>&1)"
      rc=$?
      if [[ $rc -ne 1 || "$out" != "$name: "* || "$out" == *$'\e'* ]]; then
        echo "FAILED: $name without a terminal (exit $rc): $out"
        status=1
      else
        echo "ok: $name without a terminal"
      fi
      ;;
    *)
      out="$(env -u TERM setsid "$program" --no-such-option </dev/null 2>&1 >/dev/null)"
      rc=$?
      if [[ $rc -ne 2 || "$out" != "$name: "*"--no-such-option"* || "$out" != *"Usage: $name"* ]]; then
        echo "FAILED: $name with an unknown option (exit $rc): $out"
        status=1
      else
        echo "ok: $name with an unknown option"
      fi
      ;;
  esac
done
exit $status
