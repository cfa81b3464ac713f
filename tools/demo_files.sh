#!/usr/bin/env bash
# Puts what the program needs beside the executable without touching what is
# there: the demo database when no database exists, the settings file when it
# is missing (pointing at the database found), and the shipped templates that
# are missing. An administrator's edited template and the user's database stay.
# Usage: tools/demo_files.sh BIN_DIR [DATA_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$1
data=${2:-$root/data}
if [ ! -e "$bin/VLK.db" ] || [ ! -e "$bin/his_settings.ini" ]; then
  "$bin/make_demo_db" "$bin/VLK.db" "$data" "$bin/his_settings.ini"
fi
# The design template beside the executable, the print template in the folder
# the program starts in (the same folder here).
for t in "$data"/*.qr3; do
  dest="$bin/$(basename "$t")"
  [ -e "$dest" ] && continue
  tmp=$(mktemp "$bin/.template.XXXXXX")
  if ! cp "$t" "$tmp" || ! mv -n "$tmp" "$dest"; then
    rm -f "$tmp"
    echo "Cannot copy $t to $bin" >&2
    exit 1
  fi
  rm -f "$tmp"  # still there only when the template appeared meanwhile
done
