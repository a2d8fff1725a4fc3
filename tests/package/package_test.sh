#!/usr/bin/env bash
# The Debian package as a site owner gets it: built by CPack from BUILD_DIR,
# unpacked into a scratch root, its dependencies declared, nothing installed
# outside its places, a demo site made with the installed vrlinit and a
# sign-on to the installed vrl in tmux; the station unit checked by
# systemd-analyze where systemd is present.
#   tests/package/package_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
scratch="$(mktemp -d)"
session="vrlpkg$$"
cleanup() {
  tmux kill-session -t "$session" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "package test: FAILED: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null) || fail "cpack"
deb="$(ls "$scratch"/out/vorlane_*.deb)"
[[ -f "$deb" ]] || fail "no package"

depends="$(dpkg-deb -f "$deb" Depends)"
listing="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for lib in libsqlite3 libncursesw6 libsodium cups-client; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
if grep -q 'usr/bin/vbcprint$' <<<"$listing"; then
  [[ "$depends" == *libzint* ]] || fail "Depends lacks libzint: $depends"
fi

# Every file lies under bin/, share/vorlane/, the manual or the unit directory.
stray="$(grep -v '/$' <<<"$listing" |
  grep -Ev '^\./usr/bin/[a-z]+$|^\./usr/share/vorlane/|^\./usr/share/man/man[15]/|^\./usr/lib/systemd/system/vorlane-station@\.service$' || true)"
[[ -z "$stray" ]] || fail "files outside the installed layout: $stray"
for f in usr/bin/vrl usr/bin/vrlcard usr/bin/vrlinit usr/share/man/man1/vrlcard.1 \
         usr/share/man/man5/vorlane.5 usr/share/vorlane/VRL.HLP usr/lib/systemd/system/vorlane-station@.service; do
  grep -qx "\./$f" <<<"$listing" || fail "package lacks $f"
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
bin="$root/usr/bin"
[[ "$("$bin/vrlcard" --version)" == *SQLite* ]] || fail "installed vrlcard --version"

site="$scratch/site"
"$bin/vrlinit" --demo --admin-user ADMIN --admin-password vorlane "$site" >/dev/null || fail "installed vrlinit"
[[ -f "$site/VRLSET.DAT" && -f "$site/DATA/VTIME.DAT" ]] || fail "no site made"

tmux -f /dev/null new-session -d -s "$session" -x 80 -y 25 -c "$site" "$bin/vrl"
wait_for() {
  for _ in $(seq 1 100); do
    if [[ "$(tmux capture-pane -p -t "$session")" == *"$1"* ]]; then return 0; fi
    sleep 0.1
  done
  tmux capture-pane -p -t "$session" >&2
  fail "the screen never showed: $1"
}
wait_for "Please Enter your User Id:"
tmux send-keys -t "$session" -l ADMIN; tmux send-keys -t "$session" Enter
tmux send-keys -t "$session" -l vorlane; tmux send-keys -t "$session" Enter
wait_for "F2 to change password or ENTER to continue"

if command -v systemd-analyze >/dev/null; then
  sed "s#^ExecStart=/usr/bin/vrlcard#ExecStart=$bin/vrlcard#" \
    "$root/usr/lib/systemd/system/vorlane-station@.service" >"$scratch/vorlane-station@.service"
  systemd-analyze verify --man=no "$scratch/vorlane-station@tty2.service" || fail "systemd-analyze verify"
else
  echo "package test: systemd-analyze not present; the unit file was not verified"
fi
echo "package test: passed"
