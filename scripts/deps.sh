#!/usr/bin/env bash
# Installs the Debian packages that the build and the program need, only those that are
# missing. With --run it adds the virtual X display that scripts/run.sh uses when there is
# no display; with --tests, the independent readers of report documents and PDF files the
# tests use; with --fuzz, clang and its libFuzzer and sanitizer runtimes for
# scripts/fuzz.sh; with --package, what scripts/package.sh builds and checks a package with;
# with --screenshots, the virtual display, the pointer and the screen grabber of
# scripts/screenshots.sh.
# Runs apt-get as root, through sudo otherwise.
set -euo pipefail

packages=(
  build-essential cmake
  qt6-base-dev qt6-serialport-dev qt6-svg-dev
  qt6-translations-l10n  # Russian texts of Qt's standard buttons and dialogs
  fonts-dejavu-core      # the program's font, with Cyrillic
  libzip-dev libpugixml-dev  # the report document: its zip package and its XML
)
for option in "$@"; do
  case "$option" in
    --run) packages+=(xvfb xauth) ;;              # xvfb-run
    --tests) packages+=(python3 python3-docx poppler-utils tshark) ;;  # docx_dump.py, pdftotext, captures
    --package) packages+=(dpkg-dev file desktop-file-utils) ;;  # dpkg-shlibdeps, desktop-file-validate
    --screenshots) packages+=(xvfb xdotool imagemagick) ;;     # Xvfb, xdotool, import
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;  # -fsanitize=fuzzer
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
