#!/usr/bin/env bash
# Sanitizer runs; not part of ./test, since each tree compiles from scratch
# (20-40 minutes on two cores) and shares nothing with the normal compiler cache.
#   asan  everything but the benchmarks with AddressSanitizer and
#         UndefinedBehaviorSanitizer in build-asan/, and the whole suite run there;
#   tsan  the tests of the threaded PDF paths (pages built on worker threads, the
#         export walk, the PDF writer, printing, batch print) and the programs they
#         start, with ThreadSanitizer in build-tsan/, and those tests run there.
# Both trees keep assertions on (no NDEBUG), so the invariants the code
# asserts are checked too. PostgreSQL and CUPS are started as ./test does. Every report of every process,
# the programs the tests start included, goes to a file of the run's log folder
# ($SANITIZE_LOGS, default /tmp/sanitize/HALF-TIME/): tests that expect a failing
# child cannot hide one. The status is 1 when a build or a test failed or any
# report was written, 2 for a usage mistake, 0 only for a clean run. Reports from
# libraries that are not ours are suppressed in tools/sanitize/*.supp.
#
# Usage: tools/sanitize.sh [asan|tsan|all] [-jN] [-R REGEX] [-t TARGET]... [--no-build]
#   -R REGEX    run only the tests whose ctest names match
#   -t TARGET   build only TARGET (repeatable); the default builds every target
#               of the half (asan) or those of the threaded tests (tsan)
#   --no-build  run what is already built
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  echo "usage: tools/sanitize.sh [asan|tsan|all] [-jN] [-R REGEX] [-t TARGET]... [--no-build]" >&2
  exit 2
}
what=all
jobs=-j2
regex=""
targets=()
build=1
while [ $# -gt 0 ]; do
  case $1 in
    asan | tsan | all) what=$1 ;;
    -j[0-9]*) jobs=$1 ;;
    -R) [ $# -ge 2 ] || usage; regex=$2; shift ;;
    -t) [ $# -ge 2 ] || usage; targets+=("$2"); shift ;;
    --no-build) build=0 ;;
    *) usage ;;
  esac
  shift
done
supp="$root/tools/sanitize"
"$root/tools/setup.sh" || exit 1

# The threaded PDF paths, as ctest names them, and the targets that hold them.
tsan_tests='^(PageThreadsTest|ExportWalkTest|StoreTest|PdfWriterTest|.*PdfFontsTest|MemoLinesTest|StoredMemoLinesTest|PrintLoopTest|PrintAllTest|CupsTest|BatchPrintTest)\.'
tsan_targets=(engine_run_tests engine_tests engine_pdf_tests engine_printing_tests
  app_batch_print_tests survey qdr)

# configure DIR FLAGS: a tree of its own (cmake again each time: a change of the
# flags rebuilds, an unchanged tree stays as it is); no compiler cache, since
# sanitized objects would only push the normal ones out of it.
configure() {
  local dir=$1 flags=$2
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER_LAUNCHER= -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DSURVEY_MIMALLOC=OFF \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DCMAKE_CXX_FLAGS="$flags -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
}

# logs NAME: a new log folder; the test account of the install tests writes there too.
logs() {
  local dir
  dir=${SANITIZE_LOGS:-/tmp/sanitize}/$1-$(date +%Y%m%d-%H%M%S)
  mkdir -p "$dir" && chmod 1777 "$dir" && echo "$dir"
}

# reports DIR: lists the reports written to DIR; false when there are any.
reports() {
  local dir=$1 files
  files=$(find "$dir" -maxdepth 1 -name 'report.*' -type f | sort)
  [ -z "$files" ] && return 0
  echo "sanitize: $(wc -l <<<"$files") report(s) in $dir:" >&2
  while read -r f; do
    echo "== $f" >&2
    grep -m1 -E 'ERROR:|WARNING:|runtime error:' "$f" >&2 || head -n3 "$f" >&2
    grep -m1 '^SUMMARY:' "$f" >&2 || true
  done <<<"$files"
  return 1
}

# run_tests TREE REGEX LOG: the tests of TREE matching REGEX (all when empty).
run_tests() {
  local tree=$1 select=$2 log=$3
  local args=(--test-dir "$tree" --output-on-failure -j2 --timeout 900)
  [ -n "$select" ] && args+=(-R "$select")
  ctest "${args[@]}" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  # ctest passes when no test matched: a selection that runs nothing is a mistake.
  if grep -q '^No tests were found' "$log"; then
    echo "sanitize: no test matches ${select:-(all)} in $tree" >&2
    return 1
  fi
  return "$rc"
}

source "$root/tools/services.sh"
tmp=$(mktemp -d /tmp/survey-sanitize.XXXXXX)
trap 'services_stop' EXIT
services_start "$tmp" || exit 1
export QT_QPA_PLATFORM=offscreen

status=0
if [ "$what" != tsan ]; then
  asan="$root/build-asan"
  log=$(logs asan)
  echo "sanitize: ASan+UBSan reports and logs in $log"
  # Set for the build too: test discovery runs the test programs.
  # intercept_tls_get_addr=0: GCC 12's runtime misreads the thread-local block of
  # a library loaded later (libjpeg under Qt's JPEG plugin) on this glibc, and its
  # leak checker then crashes at exit; the blocks of the program and the libraries
  # it starts with are still searched.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0:check_initialization_order=1:intercept_tls_get_addr=0:log_path=$log/report:log_exe_name=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp:log_path=$log/report:log_exe_name=1"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
  if [ $build -eq 1 ]; then
    configure "$asan" "-fsanitize=address,undefined" &&
      nice -n 15 ninja -C "$asan" "$jobs" "${targets[@]}" >"$log/build.log" 2>&1 ||
      { tail -n 30 "$log/build.log" >&2; echo "sanitize: the ASan build failed" >&2; status=1; }
  fi
  [ $status -eq 0 ] && { run_tests "$asan" "$regex" "$log/ctest.log" || status=1; }
  reports "$log" || status=1
  unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
fi
if [ "$what" != asan ]; then
  tsan="$root/build-tsan"
  log=$(logs tsan)
  echo "sanitize: TSan reports and logs in $log"
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp:log_path=$log/report:log_exe_name=1"
  [ ${#targets[@]} -eq 0 ] && targets=("${tsan_targets[@]}")
  tstatus=0
  if [ $build -eq 1 ]; then
    configure "$tsan" "-fsanitize=thread" &&
      nice -n 15 ninja -C "$tsan" "$jobs" "${targets[@]}" >"$log/build.log" 2>&1 ||
      { tail -n 30 "$log/build.log" >&2; echo "sanitize: the TSan build failed" >&2; tstatus=1; }
  fi
  [ $tstatus -eq 0 ] && { run_tests "$tsan" "${regex:-$tsan_tests}" "$log/ctest.log" || tstatus=1; }
  reports "$log" || tstatus=1
  [ $tstatus -eq 0 ] || status=1
fi
[ $status -eq 0 ] && echo "sanitize: clean" || echo "sanitize: FAILED" >&2
exit $status
