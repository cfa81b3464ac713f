#!/usr/bin/env bash
# tools/demo_files.sh in a temporary copy of the tree: a first start creates
# the demo database, settings and templates; later starts keep the user's
# database, settings and edited templates, and fill in only what is missing;
# a failed build leaves no database and no temporary file behind.
# Usage: demo_files_test.sh SOURCE_DIR MAKE_DEMO_DB
set -uo pipefail
src=$1
builder=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check NAME COMMAND...: one named expectation
  local name=$1
  shift
  if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failures=$((failures + 1)); fi
}
rows() { sqlite3 "$1" "$2" 2>/dev/null; }

tree=$work/tree
mkdir -p "$tree/tools" "$tree/build/bin"
cp "$src/tools/demo_files.sh" "$tree/tools/"
cp -r "$src/data" "$tree/data"
ln -s "$builder" "$tree/build/bin/make_demo_db"
bin=$tree/build/bin
design="$bin/医院出院病人调查表.qr3"
print="$bin/医院出院病人调查表(病案).qr3"

# First start.
check "first start succeeds" "$tree/tools/demo_files.sh" "$bin"
check "demo database created" test "$(rows "$bin/VLK.db" "SELECT ZWXM00 FROM XT_YGBM00 WHERE XKH000='CHIEF'")" = "陈立新"
check "settings point at it" grep -qx "DataBase=VLK.db" "$bin/his_settings.ini"
check "print template copied" cmp -s "$src/data/医院出院病人调查表(病案).qr3" "$print"
check "design template copied" cmp -s "$src/data/医院出院病人调查表.qr3" "$design"

# The user's work, then a start with the settings file and one template missing.
sqlite3 "$bin/VLK.db" "INSERT INTO XT_BMBM00 VALUES ('99', '用户科室', 'YH')"
echo "<!-- edited by the administrator -->" >>"$print"
cp "$print" "$work/edited.qr3"
rm "$bin/his_settings.ini" "$design"
check "second start succeeds" "$tree/tools/demo_files.sh" "$bin"
check "user's database kept" test "$(rows "$bin/VLK.db" "SELECT BMMC00 FROM XT_BMBM00 WHERE BMBH00='99'")" = "用户科室"
check "missing settings written" grep -qx "DataBase=VLK.db" "$bin/his_settings.ini"
check "edited template kept" cmp -s "$work/edited.qr3" "$print"
check "missing template copied again" cmp -s "$src/data/医院出院病人调查表.qr3" "$design"

# Settings of the administrator's own are left as they are.
printf '[SOFTWARE\\Nordvane\\VELK300]\nDataBase=other.db\n' >"$bin/his_settings.ini"
cp "$bin/his_settings.ini" "$work/settings.ini"
check "third start succeeds" "$tree/tools/demo_files.sh" "$bin"
check "administrator's settings kept" cmp -s "$work/settings.ini" "$bin/his_settings.ini"
check "no temporary file left" test -z "$(find "$bin" -name '*.building-*' -o -name '.template.*')"

# A build that fails half-way leaves nothing behind.
mkdir -p "$work/broken"
cp -r "$src/data/." "$work/broken/"
echo "INSERT INTO NO_SUCH_TABLE VALUES (1);" >>"$work/broken/demo_seed.sql"
bin2=$work/bin2
mkdir -p "$bin2"
ln -s "$builder" "$bin2/make_demo_db"
"$tree/tools/demo_files.sh" "$bin2" "$work/broken" >"$work/broken.log" 2>&1
check "failed build reports failure" test $? -ne 0
check "failed build names the cause" grep -q "NO_SUCH_TABLE" "$work/broken.log"
check "failed build leaves no database" test ! -e "$bin2/VLK.db"
check "failed build leaves no temporary file" test -z "$(find "$bin2" -name '*.building-*')"

# The builder itself refuses to replace a database.
"$builder" "$bin/VLK.db" "$tree/data" >/dev/null 2>&1
check "builder keeps an existing database" test "$(rows "$bin/VLK.db" "SELECT count(*) FROM XT_BMBM00 WHERE BMBH00='99'")" = "1"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
