# SPDX-License-Identifier: MIT
# Sourced by the tests that drive real programs. `needs TOOL…` ends the test as skipped (exit
# status 77, which ctest reports as skipped) when a tool it needs is not installed here.
needs() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
  done
}

# Ends the test as failed, saying why; with FAILURE_SHOT naming a file and a display to take it
# from, a screenshot of the screen is left there.
fail() {
  echo "FAIL: $*"
  if [ -n "${FAILURE_SHOT:-}" ] && [ -n "${DISPLAY:-}" ] &&
    import -window root "$FAILURE_SHOT" 2>/dev/null; then
    echo "screenshot: $FAILURE_SHOT"
  fi
  exit 1
}

# Waits for a condition (a command that succeeds), at most about ten seconds; when it never
# holds, `fail` says what did not happen.
within() {
  local what=$1
  shift
  for _ in $(seq 100); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  fail "$what"
}

# Starts a Lanvik binary (its output into a log) on the display, waits for its main window and
# gives it the focus; sets `app` and `window`. Qt gives no outside sign of being ready for keys
# once its window is focused, hence the short pause.
start_lanvik() {
  "$1" >"$2" 2>&1 &
  app=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Lanvik ' | head -n 1) ||
    fail "no main window: $(cat "$2")"
  xdotool windowfocus --sync "$window"
  sleep 0.5
}
