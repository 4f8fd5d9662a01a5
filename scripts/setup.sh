#!/usr/bin/env bash
# Installs the Debian packages the 32-bit build needs, if any are missing, and
# checks that the compiler can build and link 32-bit code. Runs as root, or
# through sudo.
set -euo pipefail

# g++-multilib brings the 32-bit C and C++ runtimes, including the 32-bit
# AddressSanitizer and UBSan libraries; googletest ships the GoogleTest
# sources the tests are built from; binutils gives nm and readelf;
# nlohmann-json3-dev is the JSON library of the host (header-only); clang-14
# and libclang-rt-14-dev bring libFuzzer and clang's sanitizers for i386, for
# the fuzz targets; libbenchmark-dev:i386 is Google Benchmark for the 32-bit
# benchmarks (valgrind, for their instruction counts, comes with the machine);
# nettle-dev:i386 gives the run records their SHA-256 (on Windows: the system's CNG);
# libxml2-utils brings xmllint, which checks the JUnit XML against its schema
# and the Cobertura coverage XML against its DTD; lcov (lcov and genhtml)
# reads and renders the LCOV tracefile in its test;
# librsvg2-bin renders the charts in the tests; chromium is the real browser
# the HTML report is opened in by its test. libmodbus-dev:i386 is the
# Modbus TCP library of qvsim serve; mbpoll and python3-pymodbus (with
# python3-serial-asyncio, which its client module imports) are the real
# clients its tests drive it with. neovim runs the README's debugger
# configuration headless, as the Neovim Debian ships.
# The Windows build: the mingw-w64 cross compiler (posix threads, which
# GoogleTest needs) and Wine to run its programs; wine32 is an i386 package,
# and the wine package brings the commands. Node.js and npm install the
# npm packages (package.json): they come with the machine, or from Debian.
# dpkg-dev (dpkg-shlibdeps) and file are what cpack needs to build the
# Debian package and find its dependencies.
packages=(g++-multilib cmake make googletest binutils nlohmann-json3-dev clang-14 libclang-rt-14-dev
          libbenchmark-dev:i386 nettle-dev:i386 libxml2-utils lcov librsvg2-bin chromium
          libmodbus-dev:i386 mbpoll python3-pymodbus python3-serial-asyncio neovim g++-mingw-w64-i686-posix wine wine32:i386
          dpkg-dev file)
# The Python package qvsim and its pytest plugin: Debian's pytest and
# pytest-xdist run its tests; setuptools, wheel, venv and pip install it
# from the checkout into a scratch environment, without the network.
packages+=(python3-pytest python3-pytest-xdist python3-setuptools python3-wheel python3-venv python3-pip)

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  if [ "$(id -u)" -eq 0 ]; then dpkg --add-architecture i386; else sudo dpkg --add-architecture i386; fi
fi

missing=()
command -v npm >/dev/null || missing+=(nodejs npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: build packages present: ${packages[*]}"
else
  if [ "$(id -u)" -eq 0 ]; then
    as_root=()
  elif command -v sudo >/dev/null; then
    as_root=(sudo)
  else
    echo "setup: need root (or sudo) to install: ${missing[*]}" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The HTML report's chart library and the browser test's client, exactly as
# package-lock.json has them; again only when they changed.
root="$(cd "$(dirname "$0")/.." && pwd)"
# A node_modules that is a link belongs to another checkout (a worktree
# sharing its packages): reinstalling through it would empty that one's.
if [ -L "$root/node_modules" ]; then
  echo "setup: node_modules links to another checkout's packages; left as they are"
elif [ ! -f "$root/node_modules/.package-lock.json" ] || [ "$root/package-lock.json" -nt "$root/node_modules/.package-lock.json" ]; then
  echo "setup: installing the npm packages"
  (cd "$root" && npm ci --no-audit --no-fund --loglevel=error)
fi
# The VS Code extension's own packages (the language client its .vsix
# carries), from its own package-lock.json.
extension="$root/editors/vscode"
if [ ! -f "$extension/node_modules/.package-lock.json" ] || [ "$extension/package-lock.json" -nt "$extension/node_modules/.package-lock.json" ]; then
  echo "setup: installing the VS Code extension's npm packages"
  (cd "$extension" && npm ci --no-audit --no-fund --loglevel=error)
fi

if ! echo 'int main() { return 0; }' | g++ -m32 -x c++ - -o /dev/null 2>/dev/null; then
  echo "setup: g++ cannot build 32-bit programs; is g++-multilib installed?" >&2
  exit 1
fi
