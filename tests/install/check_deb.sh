#!/bin/sh
# The Debian package as a user gets it: built with cpack from this build,
# unpacked into a scratch root (dpkg-deb -x), its files exactly the
# installed layout, its control fields right (the version of the project,
# i386, a dependency for every system library its programs link), and the
# unpacked qvsim runs every shipped scenario from an empty folder elsewhere.
#   check_deb.sh SRC BUILD OUT VERSION MODULEDIR
set -u
SRC=$1 BUILD=$2 OUT=$3 VERSION=$4 MODULEDIR=$5
. "$SRC/tests/install/installed_tree.sh"

rm -rf "$OUT" && mkdir -p "$OUT" || fail "cannot make $OUT"
log=$(cd "$BUILD" && cpack -G DEB -B "$OUT" 2>&1) || fail "cpack -G DEB failed:
$log"
deb=$OUT/qv32code_${VERSION}_i386.deb
[ -f "$deb" ] || fail "cpack made no $deb:
$(ls "$OUT")"

# The layout, as the package lists it.
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sed 's|^\./usr/||' | LC_ALL=C sort)
expected=$(expected_files)
[ "$listed" = "$expected" ] || fail "the package's files differ from the installed layout:
$(echo "$listed" > "$OUT/listed"; echo "$expected" > "$OUT/expected"; diff "$OUT/expected" "$OUT/listed")"
dpkg-deb -c "$deb" | grep '^-rwxr-xr-x .* \./usr/bin/qvsim$' >/dev/null || fail "usr/bin/qvsim is not an executable file"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = qv32code ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$VERSION" ] || fail "Version is '$(field Version)', not the project's $VERSION"
[ "$(field Architecture)" = i386 ] || fail "Architecture is '$(field Architecture)', not i386"
echo "$(field Maintainer)" | grep -Eq '^[^<]+ <[^>]+@[^>]+>$' || fail "Maintainer '$(field Maintainer)' is not a name and address"
[ -n "$(field Description)" ] || fail "no Description"

mkdir -p "$OUT/root" && root=$(cd "$OUT/root" && pwd -P)
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"

# Every system library the programs and libraries link is a Depends of the
# package: found on this machine, the package it comes from is named.
depends=$(field Depends)
for elf in "$root/usr/bin/qvsim" "$root/usr/$MODULEDIR"/*.so; do
  for lib in $(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    [ -f "$root/usr/$MODULEDIR/$lib" ] && continue
    file=$(ldd "$elf" | sed -n "s/^[[:space:]]*$lib => \(.*\) (0x[0-9a-f]*)\$/\1/p")
    [ -n "$file" ] || fail "$elf needs $lib, which ldd does not find"
    package=$(dpkg -S "$(realpath "$file")" 2>/dev/null | head -n 1 | cut -d: -f1)
    [ -n "$package" ] || package=$(dpkg -S "$file" | head -n 1 | cut -d: -f1)
    echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qxF "$package" ||
      fail "$elf needs $lib from $package, which Depends ($depends) does not name"
  done
done

check_runs_from_elsewhere "$root/usr"
echo "the package $deb installs and runs from $root/usr"
