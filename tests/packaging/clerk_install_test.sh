#!/usr/bin/env bash
# The installed program used by an ordinary account: a staged install owned by
# root, settings written by the administrator for the clerk's group, a copy of
# the demo database the clerk may write. As the clerk: the desktop check, the
# login check, statistics and forms to PDF, the rows to CSV and XLSX, qdr
# rendering, the designer saving a copy, and the window starting. Afterwards
# the installed tree is unchanged and the clerk wrote nothing outside the
# clerk's own folders and the chosen outputs.
# Usage: clerk_install_test.sh BUILD_DIR SOURCE_DIR  (root; exit 77 = skipped otherwise)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: this test creates an ordinary account and runs as it, which needs root"
  exit 77
fi
clerk=survey-clerk
created=0
if ! id "$clerk" >/dev/null 2>&1; then
  useradd --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin --user-group "$clerk" ||
    { echo "FAIL cannot create the account $clerk"; exit 1; }
  created=1
fi
work=$(mktemp -d /tmp/survey-clerk.XXXXXX)
chmod 755 "$work"
cleanup() {
  rm -rf "$work"
  [ "$created" -eq 1 ] && userdel "$clerk" 2>/dev/null
}
trap cleanup EXIT

prefix=$work/usr
stage_install "$build" "$prefix" || { echo "FAIL staged install"; exit 1; }
before=$(tree_manifest "$prefix")

# The administrator's part: the database copy, the settings for the clerk's group.
mkdir -p "$work/db" "$work/home" "$work/out"
"$build/bin/make_demo_db" "$work/db/VLK.db" "$src/data" "$work/demo.ini" >/dev/null ||
  { echo "FAIL demo database"; exit 1; }
check "settings written for the clerk's group" "$prefix/bin/survey" settings \
  --file "$work/etc/his/settings.ini" --database "$work/db/VLK.db" --hospital-id 350100001 \
  --hospital-name 福州市第一人民医院 --mode 0640 --group "$clerk"
check "settings file mode and group" test "$(stat -c '%a %G' "$work/etc/his/settings.ini")" = "640 $clerk"
chown -R "$clerk:$clerk" "$work/db" "$work/home" "$work/out"
chmod 700 "$work/home"
touch "$work/start"

home=$work/home
# A sanitized build's options reach the clerk's programs, so that their reports
# land where the run collects them.
sanitizer_env=()
for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS TSAN_OPTIONS; do
  [ -n "${!name:-}" ] && sanitizer_env+=("$name=${!name}")
done
as_clerk() {  # as_clerk COMMAND...: in the clerk's session, in the output folder
  (cd "$work/out" && runuser -u "$clerk" -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 \
    XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen \
    HIS_SETTINGS="$work/etc/his/settings.ini" "${sanitizer_env[@]}" "$@")
}
check "the clerk's runtime folder" as_clerk sh -c 'mkdir -m 700 "$XDG_RUNTIME_DIR"'
bin=$prefix/bin
from=$(date -d '-1 month' +%F)
to=$(date +%F)
sel=(--user CHIEF --password chief --from "$from" --to "$to")

out=$(as_clerk "$bin/survey" check 2>&1)
status=$?
echo "$out"
if [ -n "$(lpstat -e 2>/dev/null)" ]; then
  check "survey check passes for the clerk" test "$status" -eq 0
fi
check "the clerk's working folders" has_line "$out" \
  "[通过] 工作目录 Templet：$home/.local/share/his-survey/Templet/ 可写"

out=$(as_clerk "$bin/survey" print --user CHIEF --password wrong --from "$from" --to "$to" \
  --pdf wrong.pdf 2>&1)
check "a wrong password is refused" test $? -eq 1
check "a wrong password is said" grep -q "密码错误" <<<"$out"
check "survey print to PDF" as_clerk "$bin/survey" print "${sel[@]}" --pdf forms.pdf
check "the forms have pages" test "$(pdfinfo "$work/out/forms.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')" -gt 0
check "the statistics saved the report's template in the user's folder" \
  test -s "$home/.local/share/his-survey/Templet/医院出院病人调查表(病案).qr3"
check "survey export to CSV" as_clerk "$bin/survey" export "${sel[@]}" --csv rows.csv
check "the CSV holds rows" test "$(wc -l <"$work/out/rows.csv")" -gt 1
check "survey export to XLSX" as_clerk "$bin/survey" export "${sel[@]}" --xlsx rows.xlsx
# Debian's python3 with python3-openpyxl, whatever python3 comes first on PATH.
check "the workbook opens" /usr/bin/python3 -c "
import openpyxl, sys
sys.exit(0 if openpyxl.load_workbook('$work/out/rows.xlsx').active.max_row > 1 else 1)"
templates=$prefix/share/his-survey/templates
# The print template names its band's dataset as the report's too, which the
# program clears before it prints; qdr gets a copy without it.
LC_ALL=C sed 's/<TqdrReport \(Version="[^"]*"\) DataSet="QDDBBRXX" DataSetName="QDDBBRXX"/<TqdrReport \1/' \
  "$templates/医院出院病人调查表(病案).qr3" >"$work/survey-form.qr3"
check "qdr renders the survey form" as_clerk "$bin/qdr" render "$work/survey-form.qr3" \
  --sqlite "$work/db/VLK.db" --dataset 'QDDBBRXX=select * from VW_BA_CYBRDC' --pdf render.pdf
check "the rendered forms have pages" test "$(pdfinfo "$work/out/render.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')" -gt 0
check "qdrdesign opens the design template and saves a copy" as_clerk "$bin/qdrdesign" \
  "$templates/医院出院病人调查表.qr3" --save-as design-copy.qr3
check "the copy loads" "$bin/qdr" resave "$work/out/design-copy.qr3" "$work/resaved.qr3"
# The window waits at the login window until it is ended.
as_clerk timeout 8 "$bin/survey-window" >"$work/window.log" 2>&1
check "the window starts and waits for the login" test $? -eq 124
check "the window reports no start-up failure" not_grep "初始化失败" "$work/window.log"

after=$(tree_manifest "$prefix")
check "the installed tree is unchanged" test "$before" = "$after"
# The clerk can write only where the clerk owns folders or where everyone may.
stray=$(find /tmp /var/tmp /dev/shm -xdev -user "$clerk" 2>/dev/null |
  grep -v -e "^$home\(/\|$\)" -e "^$work/out\(/\|$\)" -e "^$work/db\(/\|$\)")
check "nothing written outside the clerk's folders" test -z "$stray"
[ -z "$stray" ] || echo "$stray"
outputs=$(cd "$work/out" && ls -A | sort | tr '\n' ' ')
check "only the chosen outputs" test "$outputs" = "design-copy.qr3 forms.pdf render.pdf rows.csv rows.xlsx "
[ "$outputs" = "design-copy.qr3 forms.pdf render.pdf rows.csv rows.xlsx " ] || echo "$outputs"
homes=$(cd "$home" && ls -A | sort | tr '\n' ' ')
check "the home holds only the user's folders" test "$homes" = ".cache .config .local run " -o \
  "$homes" = ".config .local run "
[ -n "$homes" ] && echo "home: $homes"
exit $((failures > 0))
