#!/usr/bin/env bash
# The headless programs load no widget library: each program given is checked
# with ldd for Qt Widgets and Qt Print Support.
set -u
status=0
for program in "$@"; do
  libs=$(ldd "$program") || { echo "ldd failed on $program"; status=1; continue; }
  if grep -Ei 'libQt6(Widgets|PrintSupport)' <<<"$libs"; then
    echo "$program loads a widget library"
    status=1
  fi
done
exit $status
