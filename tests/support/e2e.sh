# SPDX-License-Identifier: MIT
# Sourced by every test that drives real programs (bash, with set -euo pipefail). It gives:
#   work                  a temporary folder of the test's own, removed at the end
#   needs TOOL...         ends the test as skipped (status 77) when a tool is not installed
#   fail WHY              ends the test as failed (with a screenshot where FAILURE_SHOT says)
#   track PID...          a process the test started, ended by its id when the test ends
#   watch_stacks PID...   a process whose threads' stacks a failure shows (Lanvik's always)
#   wait_until SECONDS COMMAND...   runs the command until it succeeds, at most SECONDS
#   within WHY [--log FILE] COMMAND...  the same for at most E2E_PATIENCE seconds (45), else
#                         fails saying WHY (and what FILE holds by then)
#   start_display [SCREEN]          a virtual display of its own (Xvfb on a free number)
#   start_bus [--shared] [SERVICE-FOLDER...]   a session bus of its own
#   spare_note [ADDRESS]  the note a waiting spare leaves for the bus (the session bus's, or
#                         ADDRESS's) in the runtime folder; plant_note [ADDRESS] leaves one as
#                         a spare killed without a word does; noted_by PID: the note is PID's
#   window_of PID [NAME]  the first shown window of a process; windows_of PID: all of them;
#                         other_window_of PID WINDOW: one besides WINDOW (a dialog, a box)
#   ready_for_keys WINDOW focuses a window and waits until it takes keys; takes_keys WINDOW
#                         waits until the window with the keyboard has taken the keys sent
#   start_lanvik PROGRAM LOG [ARGS...]         starts Lanvik and waits for its main window
# Every process the test started is ended by its id when it ends, however it ends; nothing is
# looked for by name.

here_e2e=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here_e2e/../../scripts/xvfb.sh"

work=$(mktemp -d)
e2e_pids=()
declare -A e2e_started  # each tracked process's start time, which tells it from a later one
# No test reaches the session bus of the desktop it runs on, nor one started for it on demand
# (libdbus starts one for a display when no address is set): a test that wants a bus starts its
# own.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
# Nor the user's runtime folder: the test's own (mode 0700, as a runtime folder is), where its
# spares leave their notes; beside the test's folder, whose files tests count.
e2e_runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$e2e_runtime

# The start time of a process (in clock ticks since the boot), and its state.
e2e_status() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }  # the fields after the program's name, from the state on
  # shellcheck disable=SC2086
  set -- $stat
  echo "${20} $1"
}

# A process id is used again once its process has gone, by any program of the machine's: a
# process is known by its id and its start time, and only the one the test started is ended.
track() {
  local p status
  for p in "$@"; do
    [ -n "$p" ] || continue
    status=$(e2e_status "$p") || continue  # ended already
    e2e_pids+=("$p")
    e2e_started[$p]=${status%% *}
  done
  return 0
}

# Whether a process is there and has not ended (a zombie has ended); for a tracked one, whether
# it is still the process the test started.
alive() {
  local status
  status=$(e2e_status "$1") || return 1
  [[ ${status#* } != Z ]] || return 1
  [ -z "${e2e_started[$1]:-}" ] || [ "${status%% *}" = "${e2e_started[$1]}" ]
}

e2e_all_ended() {
  local p
  for p in "${e2e_pids[@]}"; do
    if alive "$p"; then return 1; fi
  done
}

e2e_end() {
  local status=$? p
  # Each one that is still the process the test started, whether or not another has ended
  # already (a kill that fails ends nothing); those that do not end at once are killed.
  for p in "${e2e_pids[@]}"; do
    if alive "$p"; then kill "$p" 2>/dev/null || true; fi
  done
  wait_until 5 e2e_all_ended ||
    for p in "${e2e_pids[@]}"; do
      if alive "$p"; then kill -9 "$p" 2>/dev/null || true; fi
    done
  chmod -R u+rwx "$work" 2>/dev/null || true  # a folder the test made read-only
  rm -rf "$work" "$e2e_runtime" || true
  exit "$status"
}
trap e2e_end EXIT

# The threads' stacks of a process still there (where gdb is installed), for a failure's message.
e2e_stacks() {
  alive "$1" && command -v gdb >/dev/null || return 0
  echo "stacks of $1 ($(cat "/proc/$1/comm" 2>/dev/null)):"
  timeout 60 gdb -p "$1" -batch -ex 'thread apply all bt 12' 2>/dev/null | grep -E '^(#|Thread)' || true
}

# The processes whose stacks a failure shows: Lanvik, and what a test names (its desktop).
e2e_watched=()
watch_stacks() { e2e_watched+=("$@"); }

needs() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
  done
}

# Ends the test as failed, saying why; with FAILURE_SHOT naming a file and a display to take it
# from, a screenshot of the screen is left there.
fail() {
  local p
  echo "FAIL: $*"
  for p in "${e2e_watched[@]}"; do e2e_stacks "$p"; done
  if [ -n "${FAILURE_SHOT:-}" ] && [ -n "${DISPLAY:-}" ] &&
    import -window root "$FAILURE_SHOT" 2>/dev/null; then
    echo "screenshot: $FAILURE_SHOT"
  fi
  exit 1
}

now_ms() { date +%s%3N; }

# Runs a command (quietly) until it succeeds, for at most SECONDS (a fraction allowed): whether
# it did.
wait_until() {
  local deadline
  deadline=$(($(now_ms) + $(awk -v s="$1" 'BEGIN { printf "%d", s * 1000 }')))
  shift
  while :; do
    "$@" >/dev/null 2>&1 && return 0
    [ "$(now_ms)" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# within WHY [--log FILE] COMMAND...: FILE (a program's output) is told with WHY, as it is when
# the wait is given up.
E2E_PATIENCE=${E2E_PATIENCE:-45}
within() {
  local what=$1 log=""
  shift
  if [ "$1" = --log ]; then
    log=$2
    shift 2
  fi
  wait_until "$E2E_PATIENCE" "$@" && return 0
  [ -n "$log" ] && what="$what: $(cat "$log" 2>/dev/null)"
  fail "$what"
}

# A virtual display of the test's own: Xvfb on a number it finds free itself (-displayfd), so
# that tests at once never meet. Exports DISPLAY.
start_display() {
  start_xvfb "$@" || fail "Xvfb did not start"
  track "$XVFB_PID"
}

# openbox on the test's display, its stacks watched, once it says it manages the screen.
start_openbox() {
  openbox >"$work/openbox.log" 2>&1 &
  track "$!"
  watch_stacks "$!"
  wm_running() {
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK) && grep -q "window id" <<<"$check"
  }
  within "openbox did not start" wm_running
}

# A session bus of the test's own (tests/support/private_bus.conf): no service starts on demand
# but from the service folders named here. --shared lets every user of this machine connect, as
# to a bus shared with another user. Exports DBUS_SESSION_BUS_ADDRESS; BUS_PID is the daemon.
e2e_buses=0
start_bus() {
  local shared=0 conf folder address
  if [ "${1:-}" = --shared ]; then
    shared=1
    shift
  fi
  conf="$here_e2e/private_bus.conf"
  if [ "$shared" = 1 ] || [ $# -gt 0 ]; then
    e2e_buses=$((e2e_buses + 1))
    conf="$work/bus-$e2e_buses.conf"
    {
      echo '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"'
      echo ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">'
      echo '<busconfig>'
      echo "  <include>$here_e2e/private_bus.conf</include>"
      for folder in "$@"; do echo "  <servicedir>$folder</servicedir>"; done
      [ "$shared" = 1 ] && echo '  <policy context="default"><allow user="*"/></policy>'
      echo '</busconfig>'
    } >"$conf"
  fi
  { read -r address && read -r BUS_PID; } < <(dbus-daemon --config-file="$conf" --fork \
    --print-address=1 --print-pid=1) || fail "the private session bus did not start"
  track "$BUS_PID"
  export DBUS_SESSION_BUS_ADDRESS=$address
}

# The note of a spare waiting on a bus: named by the address's POSIX checksum, as the spare
# and the `lanvik` command name it.
spare_note() {
  local sum
  sum=$(printf %s "${1:-$DBUS_SESSION_BUS_ADDRESS}" | cksum)
  printf '%s/lanvik/spare-%08x\n' "$XDG_RUNTIME_DIR" "${sum%% *}"
}
plant_note() {
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR/lanvik"
  echo 1 >"$(spare_note "$@")"  # a process id no spare has
}
noted_by() { [ "$(cat "$(spare_note)" 2>/dev/null)" = "$1" ]; }

# The pid of the process that owns org.lanvik.Lanvik on the session bus; fails when nobody does.
owner() {
  local name
  name=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.GetNameOwner string:org.lanvik.Lanvik 2>/dev/null) || return 1
  name=$(sed -n 's/^ *string "\(.*\)"$/\1/p' <<<"$name")
  [ -n "$name" ] || return 1
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" | sed -n 's/^ *uint32 //p'
}
# Whether a process waits as a spare: it owns the name, and has left its note (which it does
# just after), so that the `lanvik` command asks the bus.
spare_ready() { [ "$(owner)" = "$1" ] && noted_by "$1"; }

# The shown windows of a process (by the _NET_WM_PID its toolkit sets), one a line, optionally
# only those whose name matches NAME; fails when there is none.
windows_of() {
  local found
  if [ -n "${2:-}" ]; then
    found=$(xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null) || true
  else
    found=$(xdotool search --all --onlyvisible --pid "$1" 2>/dev/null) || true
  fi
  [ -n "$found" ] && echo "$found"
}
window_of() {
  local found
  found=$(windows_of "$@") || return 1
  echo "${found%%$'\n'*}"
}

# The window whose _NET_WM_USER_TIME the toolkit updates at each key it takes: the window itself,
# or the one it names in _NET_WM_USER_TIME_WINDOW (under a window manager that asks for that).
e2e_user_time() {
  local w=$1 named props
  props=$(xprop -id "$w" _NET_WM_USER_TIME_WINDOW 2>/dev/null) || true
  named=$(sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p' <<<"$props")
  [ -n "$named" ] && w=$named
  props=$(xprop -id "$w" _NET_WM_USER_TIME 2>/dev/null) || true
  sed -n 's/.* = \([0-9]*\)$/\1/p' <<<"$props"
}

# The first shown window of a process besides the one given: a dialog or a message box of it.
other_window_of() {
  local found w
  found=$(windows_of "$1") || return 1
  for w in $found; do
    if [ "$w" != "$2" ]; then
      echo "$w"
      return 0
    fi
  done
  return 1
}

e2e_took_a_key() {  # WINDOW USER-TIME-BEFORE
  xdotool key shift
  [ "$(e2e_user_time "$1")" != "$2" ]
}

# Waits until a window that has the keyboard has taken every key sent before: a press of Shift
# (which does nothing) is sent until the toolkit says it has taken it, by the user time it stamps
# on the window.
takes_keys() {
  local w=$1 before
  before=$(e2e_user_time "$w")
  within "the window $w takes no keys" e2e_took_a_key "$w" "$before"
}

# Gives a window the focus and waits until it takes keys: keys sent after that come after the
# focus.
ready_for_keys() {
  xdotool windowfocus --sync "$1"
  takes_keys "$1"
}

# Starts a Lanvik program (its output into LOG), waits for its main window and makes it ready for
# keys; sets `app` (tracked) and `window`.
start_lanvik() {
  local program=$1 log=$2
  shift 2
  "$program" "$@" >"$log" 2>&1 &
  app=$!
  track "$app"
  watch_stacks "$app"
  wait_until "$E2E_PATIENCE" window_of "$app" '^Lanvik ' ||
    fail "no main window (alive: $(alive "$app" && echo yes || echo no)): $(cat "$log")"
  window=$(window_of "$app" '^Lanvik ')
  ready_for_keys "$window"
}
