#!/usr/bin/env bash
# Builds the Debian package tirma2_<version>_amd64.deb from a Release build, checks it and
# prints its path. The checks install nothing: they list the package's files, look for
# every file an installed program needs, validate the desktop entry and run the programs'
# --version from the unpacked package.
#
#   scripts/package.sh            (the package lands in build-package/)
#
# Install it with:  sudo apt install ./build-package/tirma2_<version>_amd64.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-package"

"$root/scripts/deps.sh" --package
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DTIRMA2_TESTS=OFF -DTIRMA2_BENCH=OFF > /dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/tirma2_*.deb
(cd "$build" && cpack -G DEB > cpack.log 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }

debs=("$build"/tirma2_*_amd64.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "CPack made no package (see $build/cpack.log)." >&2; exit 1; }

fail() { echo "package check: $*" >&2; exit 1; }

# Every file an installed program needs, where it looks for it.
files=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|')
for f in /usr/bin/tirma2 /usr/bin/tirma2-sim /usr/bin/tirma2-cli /usr/bin/tirma2-demo \
         /usr/share/tirma2/tirma2.fxd /usr/share/tirma2/docs-tirma/prottirma2.doc \
         /usr/share/tirma2/wireshark/tirma2.lua \
         /usr/share/applications/tirma2.desktop /usr/share/applications/tirma2-demo.desktop \
         /usr/share/icons/hicolor/scalable/apps/tirma2.svg \
         /usr/share/man/man1/tirma2.1.gz /usr/share/man/man1/tirma2-sim.1.gz \
         /usr/share/man/man1/tirma2-cli.1.gz; do
  grep -qx "$f" <<< "$files" || fail "$f is missing"
done
# Nothing of the build (tests, benchmarks, the template packer) goes into the package.
extra=$(grep -vE '^/usr/(bin/tirma2(-sim|-cli|-demo)?|share/(tirma2|applications|icons|man|doc)(/.*)?)$|/$' <<< "$files" || true)
[ -z "$extra" ] || fail "unexpected files: $extra"

depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6serialport6 libqt6svg6 libzip4 libpugixml1v5 qt6-translations-l10n fonts-dejavu-core; do
  grep -q "$d" <<< "$depends" || fail "Depends lacks $d: $depends"
done

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
for entry in tirma2 tirma2-demo; do
  desktop-file-validate "$unpacked/usr/share/applications/$entry.desktop" || fail "the desktop entry $entry is not valid"
done
version=$(dpkg-deb -f "$deb" Version)
[ "$("$unpacked/usr/bin/tirma2" --version)" = "tirma2 $version" ] || fail "tirma2 --version is not $version"
[ "$("$unpacked/usr/bin/tirma2-sim" --version)" = "tirma2-sim $version" ] || fail "tirma2-sim --version is not $version"
[ "$("$unpacked/usr/bin/tirma2-cli" --version)" = "tirma2-cli $version" ] || fail "tirma2-cli --version is not $version"
for page in tirma2 tirma2-sim tirma2-cli; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$unpacked/usr/share/man/man1/$page.1.gz" 2>&1 > /dev/null || true)
  [ -z "$warnings" ] || fail "manual page $page: $warnings"
done

echo "$files" | grep -v '/$'
echo "Depends: $depends"
echo "Size: $(du -k "$deb" | cut -f1) kB packed, $(dpkg-deb -f "$deb" Installed-Size) kB installed"
echo "$deb"
