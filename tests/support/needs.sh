# SPDX-License-Identifier: MIT
# The tests' shell helper, under its earlier name: tests/support/e2e.sh.
source "$(dirname "${BASH_SOURCE[0]}")/e2e.sh"
