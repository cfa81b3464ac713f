#!/usr/bin/env bash
# Builds the Debian package of the program into build/package/ and checks it
# with lintian: installs missing packages, builds the installed programs,
# runs cpack (dependencies found from the shared libraries by dpkg-shlibdeps).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup.sh"
"$root/tools/build.sh" survey survey-window qdr qdrdesign packaging_files
build="$root/build"
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >/dev/null)
deb=$(ls -t "$build"/package/his-survey_*.deb | head -n1)
echo "Package: $deb"
if command -v lintian >/dev/null; then
  # Errors fail the build; warnings are listed (README says why each is left).
  lintian --fail-on error "$deb"
fi
