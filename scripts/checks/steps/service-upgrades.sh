#!/usr/bin/env bash
# Run by 55-debian-packages.sh inside the clean root, after in-debian-root.sh: what installing,
# upgrading, reinstalling, removing and purging tarvik-tools does to tarvikd.service, with a
# stand-in systemctl that runs the installed tarvikd against the simulator. Judged by the
# simulator's events file (armed, disarmed, fired) and by the calls the scripts made.
# /check/previous holds the same tarvik-tools with a lower version, to upgrade from.
set -euo pipefail
cd /check
new=$(ls tarvik-tools_*.deb)
previous=$(ls previous/tarvik-tools_*.deb)
new_version=$(dpkg-deb -f "$new" Version)
state=/run/stand-in-systemd
calls=$state/calls
events=/tmp/upgrade-events
board=/tmp/upgrade-board

[ ! -e /usr/bin/systemctl ] || { echo "the clean root has a systemctl of its own"; exit 1; }
[ ! -e /usr/sbin/policy-rc.d ] || { echo "a policy-rc.d would keep the scripts from starting anything"; exit 1; }
install -m 0755 stand-in-systemctl /usr/bin/systemctl
# The maintainer scripts call systemctl only where systemd runs, which this folder tells them.
mkdir -p /run/systemd/system "$state"

tarvik-boardsim --link "$board" --events "$events" >/dev/null 2>&1 &
sim=$!
finish() {
  systemctl stop tarvikd.service >/dev/null 2>&1 || true
  kill "$sim" 2>/dev/null
  wait "$sim" 2>/dev/null || true
}
trap finish EXIT
for _ in $(seq 100); do [ -e "$board" ] && break; sleep 0.1; done
# The simulator's port as the udev rule leaves a board's: the group tarvik may open it.
chgrp tarvik "$(readlink -f "$board")" && chmod 0660 "$(readlink -f "$board")"
# The board's time-out is far beyond any pause here: a "fired" would be a fault of the scripts.
echo "--port $board --socket none --watchdog-timeout 30 --interval 1" >"$state/ARGS"

fail() {
  echo "FAILED: $case_name: $*"
  echo "-- the scripts' calls:"; cat "$calls"
  echo "-- the board's events since the case began:"; since_mark | grep -v ' request' || true
  echo "-- tarvikd's log:"; tail -20 "$state/tarvikd.log" 2>/dev/null || true
  exit 1
}

# What the board was last told, and how many times it was armed, since the case began.
since_mark() { tail -n +"$((mark + 1))" "$events"; }
board_state() { since_mark | grep -oE '^[^ ]+ (armed|disarmed|fired)( |$)' | tail -1 | cut -d' ' -f2; }
count() { since_mark | grep -cE "^[^ ]+ $1( |\$)" || true; }
begin() {
  case_name=$1
  : >"$calls"
  mark=$(wc -l <"$events")
}
wait_until_armed() {
  for _ in $(seq 300); do
    [ "$(board_state)" = armed ] && return 0
    sleep 0.1
  done
  fail "the board was not armed"
}
is_running() { systemctl --quiet is-active tarvikd.service; }
is_enabled() { systemctl --quiet is-enabled tarvikd.service; }

# From nothing to the previous package, then the service as the case wants it.
set_up() {  # enabled|disabled running|stopped
  systemctl stop tarvikd.service
  dpkg --purge tarvik-tools >/dev/null
  dpkg -i "$previous" >/dev/null
  [ "$1" = disabled ] || systemctl enable tarvikd.service
  if [ "$2" = running ]; then
    begin "setting up $1 $2"
    systemctl start tarvikd.service
    wait_until_armed
  fi
}

echo "-- a fresh install enables and starts nothing"
dpkg --purge tarvik-tools >/dev/null
begin "fresh install"
dpkg -i "$new" >/dev/null
! is_enabled || fail "tarvikd is enabled"
! is_running || fail "tarvikd was started"
! grep -q '^started' "$calls" || fail "tarvikd was started"
[ "$(count armed)" = 0 ] || fail "the board was armed"
echo "fresh install: not enabled, not started"

echo "-- an upgrade, and a reinstall, restart a running tarvikd and no other"
# enabled|disabled, running|stopped before the upgrade; running|stopped after it; whether the
# user tarvikd is there before it (the release before the unit had a user of its own had none).
while read -r enabled before after user; do
  set_up "$enabled" "$before"
  if [ "$user" = without-user ]; then
    userdel --force tarvikd 2>/dev/null
    ! id -u tarvikd >/dev/null 2>&1 || { echo "the user tarvikd could not be removed"; exit 1; }
  fi
  old_pid=$(cat "$state/tarvikd.pid" 2>/dev/null || true)
  begin "upgrade, tarvikd $enabled and $before, $user"
  dpkg -i "$new" >/dev/null
  [ "$(dpkg-query -W -f='${Version}' tarvik-tools)" = "$new_version" ] || fail "not upgraded"
  [ "$(count fired)" = 0 ] || fail "the board fired"
  if [ "$after" = running ]; then
    is_running || fail "tarvikd is not running after the upgrade"
    grep -q "^stopped tarvikd, which was $old_pid\$" "$calls" || fail "the old tarvikd was not stopped"
    new_pid=$(cat "$state/tarvikd.pid")
    [ "$new_pid" != "$old_pid" ] || fail "the old tarvikd runs on"
    # The new program, not the one the upgrade replaced, which the kernel would call (deleted).
    [ "$(readlink "/proc/$new_pid/exe")" = /usr/bin/tarvikd ] || fail "tarvikd runs $(readlink "/proc/$new_pid/exe")"
    [ "$(stat -c %U "/proc/$new_pid")" = tarvikd ] || fail "tarvikd runs as $(stat -c %U "/proc/$new_pid")"
    wait_until_armed
    [ "$(count armed)" -ge 1 ] || fail "the new tarvikd did not arm the board"
  else
    ! is_running || fail "tarvikd was started by the upgrade"
    ! grep -q '^started' "$calls" || fail "tarvikd was started by the upgrade"
    [ "$(count armed)" = 0 ] || fail "the board was armed"
  fi
  if [ "$enabled" = enabled ]; then is_enabled || fail "no longer enabled"; else ! is_enabled || fail "enabled by the upgrade"; fi
  echo "upgrade, tarvikd $enabled and $before, $user: $after afterwards"
done <<'EOF'
enabled running running with-user
enabled running running without-user
disabled running running with-user
enabled stopped stopped with-user
disabled stopped stopped with-user
EOF

begin "setting up the reinstall"
systemctl enable tarvikd.service
systemctl start tarvikd.service
wait_until_armed
begin "reinstall of a running tarvikd"
old_pid=$(cat "$state/tarvikd.pid")
dpkg -i "$new" >/dev/null
grep -q "^stopped tarvikd, which was $old_pid\$" "$calls" || fail "the old tarvikd was not stopped"
wait_until_armed
[ "$(count fired)" = 0 ] || fail "the board fired"
echo "reinstall of a running tarvikd: restarted, the board armed"

echo "-- remove stops tarvikd, purge leaves nothing of it"
begin "remove of a running tarvikd"
apt-get remove -y -q tarvik-tools >/dev/null
! is_running || fail "tarvikd still runs after the package was removed"
grep -q '^stopped tarvikd' "$calls" || fail "tarvikd was not stopped"
[ "$(board_state)" = disarmed ] || fail "the board was left $(board_state)"
echo "remove: tarvikd stopped, the board disarmed"
begin "purge"
apt-get purge -y -q tarvik-tools >/dev/null
for left in /etc/systemd/system/multi-user.target.wants/tarvikd.service /var/lib/tarvik /etc/tarvik \
  /var/lib/systemd/deb-systemd-helper-enabled/tarvikd.service.dsh-also; do
  if [ -e "$left" ] || [ -L "$left" ]; then fail "$left is left after the purge"; fi
done
echo "purge: no link, no state folder, no configuration left"
