#!/usr/bin/env bash
# Installs what is missing, builds, starts PostgreSQL and CUPS, runs every test, stops them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
"$root/tools/build.sh"
source "$root/tools/services.sh"
tmp=$(mktemp -d /tmp/survey-test.XXXXXX)
trap 'services_stop' EXIT
services_start "$tmp"
export QT_QPA_PLATFORM=offscreen
# A runtime folder as a desktop session has (Qt warns on stderr without one).
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$tmp/run"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi
ctest --test-dir "$root/build" --output-on-failure -j2 --timeout 300 "$@"
