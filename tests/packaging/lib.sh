# Shared by the installed-program tests: named checks and a staged install.
failures=0
check() {  # check NAME COMMAND...: one named expectation
  local name=$1
  shift
  if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failures=$((failures + 1)); fi
}
has_line() {  # has_line TEXT LINE: LINE is one of TEXT's lines
  grep -qxF -- "$2" <<<"$1"
}
# stage_install BUILD PREFIX: the build as it is, installed under PREFIX
# (nothing is built: the suite built it).
stage_install() {
  cmake --install "$1" --prefix "$2" >/dev/null
}
# tree_manifest DIR: every entry's path, type, mode, size and content hash.
tree_manifest() {
  (cd "$1" && find . -printf '%p %y %m %s %T@\n' | sort &&
    find . -type f -print0 | sort -z | xargs -0 md5sum)
}
not_grep() {  # not_grep TEXT FILE: FILE does not contain TEXT
  ! grep -qF -- "$1" "$2"
}
