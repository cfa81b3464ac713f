#!/usr/bin/env bash
# Builds the tree with AddressSanitizer + UndefinedBehaviorSanitizer into
# build-asan/ and runs the whole suite there (PostgreSQL and CUPS started), then
# builds the PDF tests with ThreadSanitizer into build-tsan/ and runs the
# threaded ones. Not part of ./test: a sanitizer build compiles the whole tree.
# Usage: tools/sanitize.sh [asan|tsan|all] [-jN]   (default: all, -j2)
# Builds run under nice: other builds on the machine stay responsive.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
what=all
jobs=-j2
for arg in "$@"; do
  case $arg in
    asan|tsan|all) what=$arg ;;
    -j*) jobs=$arg ;;
    *) echo "usage: tools/sanitize.sh [asan|tsan|all] [-jN]" >&2; exit 2 ;;
  esac
done
supp="$root/tools/sanitize"
"$root/tools/setup.sh"

# configure DIR FLAGS: a separate tree with its own flags; no shared compiler
# cache (sanitized objects would only push the normal ones out of it).
configure() {
  local dir=$1 flags=$2
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER_LAUNCHER= \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
      -DCMAKE_CXX_FLAGS="$flags -fno-omit-frame-pointer" \
      -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
  fi
}

status=0
if [ "$what" != tsan ]; then
  asan="$root/build-asan"
  configure "$asan" "-fsanitize=address,undefined"
  nice -n 15 ninja -C "$asan" "$jobs"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0:strict_string_checks=0:check_initialization_order=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
  (
    source "$root/tools/services.sh"
    tmp=$(mktemp -d /tmp/survey-asan.XXXXXX)
    trap 'services_stop' EXIT
    services_start "$tmp"
    export QT_QPA_PLATFORM=offscreen
    ctest --test-dir "$asan" --output-on-failure -j2 --timeout 900
  ) || status=1
fi
if [ "$what" != asan ]; then
  tsan="$root/build-tsan"
  configure "$tsan" "-fsanitize=thread"
  nice -n 15 ninja -C "$tsan" "$jobs" engine_tests engine_pdf_tests
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp"
  export QT_QPA_PLATFORM=offscreen
  # The pages built on worker threads, and the PDF writer and kept memo lines
  # they share.
  "$tsan/bin/engine_tests" --gtest_filter='PageThreads*' || status=1
  "$tsan/bin/engine_pdf_tests" || status=1
fi
exit $status
