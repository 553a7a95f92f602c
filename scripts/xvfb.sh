# SPDX-License-Identifier: MIT
# Sourced by the scripts and tests that need a virtual display: start_xvfb starts Xvfb on a
# display number the server itself finds free (-displayfd), so that two runs at once never
# meet, and exports DISPLAY; XVFB_PID is the server. Usage: start_xvfb [WIDTHxHEIGHTxDEPTH]
start_xvfb() {
  local screen=${1:-1024x768x24} fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  # -noreset: the server does not start over each time its last client leaves, which refuses the
  # connections that come meanwhile (a program starting while a tool that looked for its window
  # lets go).
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  local number
  if ! read -r -t 20 number <"$fifo"; then
    rm -f "$fifo"
    echo "Xvfb did not start" >&2
    return 1
  fi
  rm -f "$fifo"
  export DISPLAY=":$number"
}
