#!/usr/bin/env bash
# Installs what is missing, builds, starts the device simulator on COM1 and starts the
# program, which opens that port. Without a display the program runs on a virtual one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

"$root/scripts/deps.sh" --run
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTIRMA2_TESTS=OFF -DTIRMA2_BENCH=OFF > /dev/null
cmake --build "$build" -j"$(nproc)"

# The simulated device paces its answers like a real line at its speed. Its first line
# says that its port is in place; the program starts only then.
fifo=$(mktemp -u)
mkfifo "$fifo"
"$build/bin/tirma2-sim" --com 1 --line-timing "$@" > "$fifo" &
sim=$!
exec 3< "$fifo"
rm -f "$fifo"
trap 'kill $sim 2>/dev/null || true; wait $sim 2>/dev/null || true' EXIT
if ! IFS= read -r -t 10 started <&3; then
  echo "The simulator did not start." >&2
  exit 1
fi
echo "$started"
cat <&3 &  # whatever it prints later (statistics at its end)

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running the program on a virtual X display (xvfb-run)."
  xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/tirma2"
else
  "$build/bin/tirma2"
fi
