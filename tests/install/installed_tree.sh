# What an installed tree must hold and do, shared by the package and the
# prefix tests (sourced, with SRC the checkout and MODULEDIR the module's
# folder below the prefix).
#   expected_files               the files an installation holds, one a line,
#                                relative to the prefix, sorted
#   check_runs_from_elsewhere P  runs the installed qvsim under prefix P on
#                                every installed scenario, from an empty
#                                folder outside checkout and build, serially
#                                and with -j 2; then qvsim vars on its map
# Both print what failed and return non-zero.

fail() {
  echo "$(basename "$0"): $*" >&2
  exit 1
}

expected_files() {
  {
    echo bin/qvsim
    for f in qv32code.so QVBIFOFF.so qvoosoff.so qv32code.vars; do echo "$MODULEDIR/$f"; done
    (cd "$SRC/scenarios" && find . -type f | sed 's|^\./|share/qv32code/scenarios/|')
    echo share/doc/qv32code/README.md
    (cd "$SRC/docs" && find . -type f | sed 's|^\./|share/doc/qv32code/docs/|')
  } | LC_ALL=C sort
}

# Every library a program or library of prefix P needs resolves inside P or
# to the system: none to the build tree.
check_libraries_resolve_inside() {
  for elf in "$1/bin/qvsim" "$1/$MODULEDIR"/*.so; do
    resolved=$(ldd "$elf") || fail "ldd $elf failed: $resolved"
    echo "$resolved" | grep -q "not found" && fail "$elf: a library is not found:
$resolved"
    platform=0
    while IFS= read -r lib; do
      [ -n "$lib" ] || continue
      [ "$(realpath "$lib")" = "$1/$MODULEDIR/$(basename "$lib")" ] ||
        fail "$elf: a platform library resolves outside $1/$MODULEDIR:
$resolved"
      platform=$((platform + 1))
    done <<EOF
$(echo "$resolved" | sed -n 's/^[[:space:]]*\(QVBIFOFF\|qvoosoff\)\.so => \(.*\) (0x[0-9a-f]*)$/\2/p')
EOF
    # qvsim and the module link both platform libraries.
    case "$elf" in *.so) [ "$(basename "$elf")" != qv32code.so ] && continue ;; esac
    [ "$platform" -eq 2 ] || fail "$elf: ldd shows $platform of its 2 platform libraries:
$resolved"
  done
  return 0
}

check_runs_from_elsewhere() {
  P=$1
  check_libraries_resolve_inside "$P"
  work=$(mktemp -d "${TMPDIR:-/tmp}/qvsim_installed.XXXXXX") || fail "cannot make a scratch folder"
  case "$work" in "$SRC"* | "$BUILD"*) fail "the scratch folder $work is inside the checkout or build" ;; esac
  set -- "$P"/share/qv32code/scenarios/*.qvs
  count=$#
  for jobs in "" "-j 2"; do
    # shellcheck disable=SC2086
    out=$(cd "$work" && "$P/bin/qvsim" run $jobs "$@" 2>&1)
    status=$?
    [ "$status" -eq 0 ] || fail "qvsim run $jobs exited $status:
$out"
    echo "$out" | grep -q "^$count passed, 0 failed$" || fail "qvsim run $jobs did not pass all $count scenarios:
$out"
    [ -n "$jobs" ] || echo "$out" | grep -q "^$P/$MODULEDIR/qv32code.so: program QV_PI_Analog-RED" ||
      fail "qvsim run did not name the installed module $P/$MODULEDIR/qv32code.so:
$out"
  done
  out=$(cd "$work" && "$P/bin/qvsim" vars RAW_06 2>&1) || fail "qvsim vars failed: $out"
  echo "$out" | grep -Eq "^RAW_06 +0x006 +UINT +host" || fail "qvsim vars did not show RAW_06 from the installed map:
$out"
  left=$(ls -A "$work")
  [ -z "$left" ] || fail "qvsim left files in the folder it ran in: $left"
  rmdir "$work"
}
