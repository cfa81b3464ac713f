#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo database, settings and
# templates when they are missing (never over existing ones), and starts the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
"$root/tools/build.sh"
bin="$root/build/bin"
"$root/tools/demo_files.sh" "$bin"
cd "$bin"
if [ $# -gt 0 ]; then exec "$bin/survey" "$@"; fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting on a virtual X display (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$bin/survey"
fi
exec "$bin/survey"
