#!/usr/bin/env bash
# survey check on a staged install: the demo settings pass line by line, and
# each broken setting (no settings file, missing database, missing view or
# procedure, missing template, unwritable working folder, no printer) fails
# on exactly its own line.
# Usage: check_command_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/usr
stage_install "$build" "$prefix" || { echo "FAIL staged install"; exit 1; }
survey=$prefix/bin/survey
templates=$prefix/share/his-survey/templates
"$build/bin/make_demo_db" "$work/VLK.db" "$src/data" "$work/demo.ini" >/dev/null ||
  { echo "FAIL demo database"; exit 1; }
check "settings written" "$survey" settings --file "$work/settings.ini" --database "$work/VLK.db" \
  --hospital-id 350100001 --hospital-name 福州市第一人民医院

mkdir -p "$work/cwd" "$work/data" "$work/run"
chmod 700 "$work/run"
cd "$work/cwd"
export HIS_SETTINGS=$work/settings.ini XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
unset CUPS_SERVER

out=""
status=0
run_check() {  # run_check [VAR=VALUE...]: survey check in that environment
  out=$(env "$@" "$survey" check 2>&1)
  status=$?
}
failed_lines() { grep -c '^\[失败\]' <<<"$out"; }

run_check
echo "$out"
for line in "[通过] 设置文件：$work/settings.ini" "[通过] 数据库：已连接 $work/VLK.db（SQLite）" \
  "[通过] 表 XT_BBMC00：存在" "[通过] 视图 VW_BA_CYBRDC：存在" "[通过] 存储过程 SP_BA_SYBRDC：存在" \
  "[通过] 打印模板：$templates/医院出院病人调查表(病案).qr3（安装目录）" \
  "[通过] 设计模板：$templates/医院出院病人调查表.qr3（安装目录）" \
  "[通过] 字体 宋体：使用 AR PL UMing CN" \
  "[通过] 工作目录 Templet：$work/data/his-survey/Templet/ 可写"; do
  check "demo settings: $line" has_line "$out" "$line"
done
# Without any CUPS queue on this machine the printer line is the one failure.
baseline=0
if [ -n "$(lpstat -e 2>/dev/null)" ]; then
  check "demo settings pass" test "$status" -eq 0
  check "printers listed" grep -q '^\[通过\] 打印机：' <<<"$out"
else
  echo "note: CUPS lists no queue here; the printer line fails in every case"
  baseline=1
fi
check "demo settings: only the expected failures" test "$(failed_lines)" -eq "$baseline"

# broken NAME EXPECTED_LINE_PREFIX [VAR=VALUE...]: the check fails, on that line only.
broken() {
  local name=$1 expected=$2
  shift 2
  run_check "$@"
  check "$name: exit status 1" test "$status" -eq 1
  check "$name: says so" grep -qF -- "$expected" <<<"$out"
  check "$name: nothing else failed" test "$(failed_lines)" -eq $((baseline + 1))
  [ "$(failed_lines)" -eq $((baseline + 1)) ] || echo "$out"
}

broken "no settings file" "[失败] 设置文件 $work/none.ini：不存在" HIS_SETTINGS="$work/none.ini"

sed "s|$work/VLK.db|$work/gone.db|" "$work/settings.ini" >"$work/gone.ini"
broken "missing database" "[失败] 数据库 $work/gone.db：连接失败（" HIS_SETTINGS="$work/gone.ini"

cp "$work/VLK.db" "$work/noview.db"
sqlite3 "$work/noview.db" "DROP VIEW VW_BA_CYBRDC"
sed "s|$work/VLK.db|$work/noview.db|" "$work/settings.ini" >"$work/noview.ini"
broken "missing view" "[失败] 视图 VW_BA_CYBRDC：不存在或不能读取（" HIS_SETTINGS="$work/noview.ini"

cp "$work/VLK.db" "$work/noproc.db"
sqlite3 "$work/noproc.db" "DELETE FROM SYS_PROCEDURES WHERE NAME='SP_BA_SYBRDC'"
sed "s|$work/VLK.db|$work/noproc.db|" "$work/settings.ini" >"$work/noproc.ini"
broken "missing procedure" "[失败] 存储过程 SP_BA_SYBRDC：不存在" HIS_SETTINGS="$work/noproc.ini"

mv "$templates/医院出院病人调查表(病案).qr3" "$work/aside.qr3"
broken "missing print template" "[失败] 打印模板 医院出院病人调查表(病案).qr3：找不到（查找了 $work/cwd/"
mv "$work/aside.qr3" "$templates/医院出院病人调查表(病案).qr3"

printf 'not a folder' >"$work/file"
broken "unwritable working folder" "[失败] 工作目录 Templet：$work/file/his-survey/Templet/ 不能写入" \
  XDG_DATA_HOME="$work/file"
check "unwritable Backup only warns" grep -qF "[警告] 工作目录 Backup：$work/file/his-survey/Backup/ 不能写入" <<<"$out"

if [ "$baseline" -eq 0 ]; then
  broken "no printer" "[失败] 打印机：CUPS 没有列出打印机" CUPS_SERVER="$work/no-cups.sock"
fi

# The folder the check runs in is the clerk's: a print template there is read first.
cp "$templates/医院出院病人调查表(病案).qr3" "$work/cwd/"
run_check
check "print template of the current folder" has_line "$out" \
  "[通过] 打印模板：$work/cwd/医院出院病人调查表(病案).qr3（当前目录）"

# A server through ODBC (./test starts PostgreSQL): the survey side of the
# database only, so the login tables are missing and said to be.
if [ -n "${SURVEY_TEST_PG_PORT:-}" ] && command -v psql >/dev/null; then
  pg=(psql -h 127.0.0.1 -p "$SURVEY_TEST_PG_PORT" -U postgres -q -v ON_ERROR_STOP=1)
  db=survey_check_$$
  if "${pg[@]}" -c "CREATE DATABASE $db" >/dev/null &&
    "${pg[@]}" -d "$db" -f "$src/data/postgres/survey_pg.sql" >/dev/null 2>&1; then
    "$survey" settings --file "$work/pg.ini" --database "$db" --user postgres \
      --server "Driver=PostgreSQL Unicode;Servername=127.0.0.1;Port=$SURVEY_TEST_PG_PORT;Database=$db;Username=postgres" >/dev/null
    run_check HIS_SETTINGS="$work/pg.ini"
    for line in "[通过] 视图 VW_BA_CYBRDC：存在" "[通过] 存储过程 SP_BA_SYBRDC：存在" "[通过] 表 XT_BBMC00：存在"; do
      check "PostgreSQL: $line" has_line "$out" "$line"
    done
    check "PostgreSQL: the login table is missing" grep -qF "[失败] 表 XT_YGBM00：不存在或不能读取（" <<<"$out"
    check "PostgreSQL: exit status 1" test "$status" -eq 1
  else
    check "PostgreSQL database for the check" false
  fi
  "${pg[@]}" -c "DROP DATABASE IF EXISTS $db" >/dev/null 2>&1
else
  echo "note: no PostgreSQL server (./test starts one); the ODBC case is not run"
fi

exit $((failures > 0))
