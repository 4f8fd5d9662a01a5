#!/bin/sh
# cmake --install into a scratch prefix: the files are exactly the
# installed layout, the installed qvsim runs every shipped scenario from an
# empty folder elsewhere, and without its module it says where it looked.
#   check_prefix.sh SRC BUILD OUT MODULEDIR
set -u
SRC=$1 BUILD=$2 OUT=$3 MODULEDIR=$4
. "$SRC/tests/install/installed_tree.sh"

rm -rf "$OUT" && mkdir -p "$OUT/prefix" || fail "cannot make $OUT"
# As the running qvsim sees its own folder: links resolved.
prefix=$(cd "$OUT/prefix" && pwd -P)
log=$(cmake --install "$BUILD" --prefix "$prefix" 2>&1) || fail "cmake --install failed:
$log"
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$installed" = "$(expected_files)" ] || fail "the installed files differ from the layout:
$(echo "$installed" > "$OUT/installed"; expected_files > "$OUT/expected"; diff "$OUT/expected" "$OUT/installed")"

check_runs_from_elsewhere "$prefix"

# Without its module (or its map) qvsim names every place it looked, and
# runs nothing.
elsewhere=$(mktemp -d "${TMPDIR:-/tmp}/qvsim_installed.XXXXXX") || fail "cannot make a scratch folder"
mv "$prefix/$MODULEDIR/qv32code.so" "$OUT/" || fail "cannot move the module away"
out=$(cd "$elsewhere" && "$prefix/bin/qvsim" run "$prefix/share/qv32code/scenarios/source_lost.qvs" 2>&1)
status=$?
mv "$OUT/qv32code.so" "$prefix/$MODULEDIR/"
rmdir "$elsewhere"
[ "$status" -eq 2 ] || fail "without its module qvsim run exited $status, not 2:
$out"
for place in "$prefix/bin/qv32code.so" "$prefix/$MODULEDIR/qv32code.so"; do
  echo "$out" | grep -qxF "  $place" || fail "without its module qvsim did not say it looked in $place:
$out"
done
echo "$out" | grep -q "PASS\|passed" && fail "without its module qvsim ran something:
$out"
echo "installed into $prefix: runs from elsewhere"
