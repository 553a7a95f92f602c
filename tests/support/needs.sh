# Sourced by the tests that drive real programs. `needs TOOL…` ends the test as skipped (exit
# status 77, which ctest reports as skipped) when a tool it needs is not installed here.
needs() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
  done
}

# Waits for a condition (a command that succeeds), at most about ten seconds; when it never
# holds, the test's own `fail` says what did not happen.
within() {
  local what=$1
  shift
  for _ in $(seq 100); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  fail "$what"
}
