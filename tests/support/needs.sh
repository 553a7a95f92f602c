# Sourced by the tests that drive real programs: `needs TOOL…` ends the test as skipped (exit
# status 77, which ctest reports as skipped) when a tool it needs is not installed here.
needs() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
  done
}
