#!/usr/bin/env bash
# The manual page renders without a warning as lintian renders it: with MANROFFSEQ empty,
# so that only the preprocessors the page declares on its first line ('\" t for tbl) run.
# Groff before 1.23 says nothing of a table it was not asked to lay out, so a table on a
# page that does not declare tbl is a failure of its own here.
# Usage: manual_page_test.sh PAGE
set -euo pipefail
page=$1
failed=0
if grep -q '^\.TS' "$page" && ! head -n 1 "$page" | grep -q "^'\\\\\" [a-z]*t"; then
  echo "$page has a table but its first line does not declare tbl ('\\\" t)"
  failed=1
fi
warnings=$(MANROFFSEQ='' MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) || {
  echo "man could not render $page"; failed=1; }
if [[ -n $warnings ]]; then
  echo "$warnings"
  failed=1
fi
exit $failed
