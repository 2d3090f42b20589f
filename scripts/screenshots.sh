#!/usr/bin/env bash
# Takes the screenshots in docs/ against the device simulator, on a virtual X display:
#
#   docs/diagnostics-page.png    page "Диагностика", the poll running, the diagram live
#   docs/config-page.png         page "Конфигурация" after "Считать конфигурацию"
#   docs/compare-list.png        "Сравнить с файлом…" with a file that differs in two fields
#   docs/protocol-page.png       page "Протокол" after "Считать протокол" and
#                                "Считать учетную запись"
#   docs/speed-14400-window.png  the window of "14400 бод/сек" (TForm2), under way
#   docs/search-window.png       the window of "Поиск ТИРМА" (TForm3), under way
#   docs/trend-window.png        the window "Тренд напряжений" over a cycle of the simulated
#                                device: motor starts and trips, a voltage dip, the cursor set
#
# Installs what is missing, builds the program (BUILD_DIR, default build/, as scripts/run.sh
# does), starts Xvfb, the simulator and the program, and drives the program with xdotool:
# clicks at the controls' places from tests/data/controls.json, keys for the pages and the
# boxes. The two progress windows are taken against a device that does not answer (the
# simulator with --fault drop), so that they stay open. No window manager runs: the
# pictures show the windows without their frames and title bars.
#
#   scripts/screenshots.sh                 # all six
#   ONLY=trend scripts/screenshots.sh      # the trend window alone
#   BUILD_DIR=build-x JOBS=1 scripts/screenshots.sh
#   NO_BUILD=1 scripts/screenshots.sh      # with the programs already built there
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
out="$root/docs"
screen_w=1024 screen_h=768

fail() {
  echo "screenshots: $*" >&2
  # What the screen showed then, to see why.
  if [ -n "${display_ready:-}" ] && import -window root "${TMPDIR:-/tmp}/screenshots-failed.png" 2>/dev/null; then
    echo "screenshots: the screen at that moment: ${TMPDIR:-/tmp}/screenshots-failed.png" >&2
  fi
  exit 1
}
step() { echo "screenshots: $*"; }

# ---- What is needed ------------------------------------------------------------------

"$root/scripts/deps.sh" --screenshots

program="$build/bin/tirma2"
simulator="$build/bin/tirma2-sim"
if [ "${NO_BUILD:-0}" = 1 ]; then
  if [ ! -x "$program" ] || [ ! -x "$simulator" ]; then
    fail "NO_BUILD=1, but $program or $simulator is not built"
  fi
else
  step "building in $build"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTIRMA2_TESTS=OFF -DTIRMA2_BENCH=OFF > /dev/null
  cmake --build "$build" -j"${JOBS:-$(nproc)}" --target tirma2 tirma2-sim > /dev/null \
    || fail "the build failed (run: cmake --build $build)"
fi

# ---- Processes, and their end --------------------------------------------------------

# Everything runs in a folder of its own: the simulator's port link goes to its own
# port-link folder, so a simulator or program running elsewhere is not disturbed.
work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
xvfb_pid='' sim_pid='' app_pid=''

stop() {  # stop PID: ends one process this script started, and waits for it
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  stop "$app_pid"
  stop "$sim_pid"
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# wait_for SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds; false when it
# has not within SECONDS.
wait_for() {
  local end=$(($(date +%s%N) + $1 * 1000000000))
  shift
  until "$@"; do
    [ "$(date +%s%N)" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# ---- The virtual display -------------------------------------------------------------

# Xvfb picks a free display and writes its number when it accepts clients.
Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
wait_for 10 test -s "$work/display" || fail "Xvfb did not start in 10 s: $(tail -3 "$work/xvfb.log")"
DISPLAY=":$(head -1 "$work/display")"
export DISPLAY
display_ready=1
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
step "virtual display $DISPLAY"

# ---- The simulator and the program ---------------------------------------------------

# start_simulator OPTIONS...: the simulated device on COM1; returns when its port is in place.
start_simulator() {
  stop "$sim_pid"
  : > "$work/answers.log"
  "$simulator" --com 1 --line-timing --log-answers "$work/answers.log" "$@" > "$work/sim.log" 2>&1 &
  sim_pid=$!
  sim_started=$(date +%s%N)
  wait_for 10 test -s "$work/sim.log" || fail "the simulator did not start in 10 s: $(cat "$work/sim.log")"
  kill -0 "$sim_pid" 2>/dev/null || fail "the simulator ended: $(cat "$work/sim.log")"
  step "simulator: $(head -1 "$work/sim.log")"
}

window_of() {  # window_of TITLE-REGEX: the program's visible window with that title
  xdotool search --all --onlyvisible --pid "$app_pid" --name "$1" 2>/dev/null | head -1
}
shown() { [ -n "$(window_of "$1")" ]; }
gone() { [ -z "$(window_of "$1")" ]; }

main_title='ТИРМА-2.*ЗарЛит Ltd'
box_title='^ ЗарЛит Ltd$'     # the questions' title
any_box='^ +ЗарЛит Ltd$'      # and the errors', the port's ones too

# start_program: the program, and its main window shown; sets win_x, win_y, win_w, win_h.
start_program() {
  stop "$app_pid"
  "$program" > "$work/program.log" 2>&1 &
  app_pid=$!
  wait_for 10 shown "$main_title" || fail "the main window did not show in 10 s: $(tail -5 "$work/program.log")"
  main_window=$(window_of "$main_title")
  eval "$(xdotool getwindowgeometry --shell "$main_window")"
  win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
  sleep 0.5  # the first drawing
  # A box at start (the port did not open, the scheme was not found) stops everything.
  if shown "$any_box"; then fail "the program showed a box at start: $(tail -5 "$work/program.log")"; fi
}

# ---- Where the controls are ----------------------------------------------------------

# The controls' places from the inventory, relative to their page or group box.
declare -A place
while read -r name x y w h; do
  place[$name]="$x $y $w $h"
done < <(python3 - "$root/tests/data/controls.json" << 'EOF'
import json, sys
for name, c in json.load(open(sys.argv[1], encoding="utf-8")).items():
    if c.get("geometry"):
        print(name, *c["geometry"])
EOF
)
# A page's top left corner in the main window: below the tab bar, inside the frame.
page_x=2 page_y=26

# click NAME [GX GY]: clicks the middle of a control; GX GY is the top left corner of its
# group box on the page, for a control in one (the inventory gives a control's place in
# its group box, not the box's).
click() {
  [ -n "${place[$1]:-}" ] || fail "no control $1 in tests/data/controls.json"
  local x y w h gx=${2:-0} gy=${3:-0}
  read -r x y w h <<< "${place[$1]}"
  xdotool mousemove --sync $((win_x + page_x + gx + x + w / 2)) $((win_y + page_y + gy + y + h / 2)) click 1
}

# key_to TITLE-REGEX KEYS...: gives the window the keyboard and types the keys.
key_to() {
  local id
  id=$(window_of "$1")
  [ -n "$id" ] || fail "no window '$1' to type to"
  shift
  xdotool windowfocus --sync "$id" key --clearmodifiers "$@"
}

# answer_box TITLE-REGEX KEYS...: waits for a box, answers it with the keys, waits until it
# has gone.
answer_box() {
  local title=$1
  shift
  wait_for 10 shown "$title" || fail "no box '$title' in 10 s"
  sleep 0.3
  key_to "$title" "$@"
  wait_for 5 gone "$title" || fail "the box '$title' did not close in 5 s"
}

# grab FILE [WxH+X+Y]: the main window's part of the screen (or the part given), with the
# window shown over it if any, into docs/FILE (no dates in the file: the same picture gives
# the same bytes).
grab() {
  local file=$1 part=${2:-${win_w}x${win_h}+${win_x}+${win_y}}
  sleep 0.5  # the last drawing
  import -window root -crop "$part" +repage -strip "$out/$file.tmp.png"
  mv "$out/$file.tmp.png" "$out/$file"
  step "docs/$file"
}

polled() { [ "$(wc -l < "$work/answers.log")" -ge "$1" ]; }
sim_age_ms() { echo $((($(date +%s%N) - sim_started) / 1000000)); }

only=${ONLY:-all}
case "$only" in all | trend) ;; *) fail "ONLY=$only: all or trend" ;; esac

if [ "$only" = all ]; then
# ---- The three pages -----------------------------------------------------------------

# The device runs its cycle: the motor starts 3 s after power-up and runs until 11 s.
start_simulator --scenario cycle
start_program

step "page Диагностика: poll"
click diagnos
wait_for 10 polled 5 || fail "the poll did not start: no status answers in 10 s"
# The diagram with the motor running.
while [ "$(sim_age_ms)" -lt 6000 ]; do sleep 0.1; done
grab diagnostics-page.png

step "page Конфигурация: reading the configuration"
key_to "$main_title" ctrl+shift+Tab  # the page before: Конфигурация (this stops the poll)
sleep 0.5
click btn_read_konf
answer_box '^Считывание конфигурации$' Return
grab config-page.png

step "page Конфигурация: compared with a settings file"
# The settings saved, then two of them changed in the file: the list shows those two.
click btn_save_file
wait_for 10 shown '^Сохранить настройки в файл$' || fail "no save dialog"
sleep 0.5
key_to '^Сохранить настройки в файл$' ctrl+a
xdotool type --delay 20 "$work/settings.json"
key_to '^Сохранить настройки в файл$' Return
answer_box '^Сохранение настроек$' Return
python3 - "$work/settings.json" << 'EOF'
import json, sys
path = sys.argv[1]
doc = json.load(open(path, encoding="utf-8"))
doc["fields"]["sp_unorma"] = 215
doc["fields"]["chb_samoz"] = not doc["fields"]["chb_samoz"]
json.dump(doc, open(path, "w", encoding="utf-8"), ensure_ascii=False, indent=4)
EOF
click btn_compare
wait_for 10 shown '^Сравнить с файлом настроек$' || fail "no open dialog"
sleep 0.5
key_to '^Сравнить с файлом настроек$' ctrl+a
xdotool type --delay 20 "$work/settings.json"
key_to '^Сравнить с файлом настроек$' Return
wait_for 10 shown '^Сравнение с файлом settings.json$' || fail "no comparison window"
eval "$(xdotool getwindowgeometry --shell "$(window_of '^Сравнение с файлом settings.json$')")"
grab compare-list.png "${WIDTH}x${HEIGHT}+${X}+${Y}"
key_to '^Сравнение с файлом settings.json$' Escape
wait_for 5 gone '^Сравнение с файлом settings.json$' || fail "the comparison window did not close"

step "page Протокол: reading the protocol and the operating-time record"
key_to "$main_title" ctrl+Tab ctrl+Tab
sleep 0.5
if shown "$any_box"; then fail "the page Протокол was refused (configuration not read?)"; fi
click Button1
answer_box '^Считывание протокола$' Return
click Button7 6 299  # in the box of the operating-time record, below the grid
answer_box '^Считывание учетной записи$' Return
grab protocol-page.png

# ---- The two progress windows --------------------------------------------------------

# A device that hears but never answers keeps each window going to its end.
stop "$app_pid"
app_pid=''
start_simulator --fault drop
start_program

# confirm_and_wait TITLE-REGEX: answers the question "Да" (the default is "Нет": Tab moves
# to "Да", Space presses it) and waits for the progress window with that title.
confirm_and_wait() {
  answer_box "$box_title" Tab space
  wait_for 5 shown "$1" || fail "the window '$1' did not show in 5 s"
}

step "14400 бод/сек"
form2_title='^Автоматическая установка скорости 14400 бод$'
click Button9
confirm_and_wait "$form2_title"
sleep 3  # a tenth of its 30 s
grab speed-14400-window.png
key_to "$form2_title" space  # "Отмена", the window's only button, has the keyboard
wait_for 5 gone "$form2_title" || fail "the window of 14400 бод/сек did not close in 5 s"

step "Поиск ТИРМА"
form3_title='^Поиск ТИРМА$'
click Button6
confirm_and_wait "$form3_title"
sleep 2  # the search is at 600 baud; the whole takes under 5 s
grab search-window.png
key_to "$form3_title" space
wait_for 5 gone "$form3_title" || fail "the window of Поиск ТИРМА did not close in 5 s"
fi

# ---- The voltage trend ---------------------------------------------------------------

# The device's cycle from its start, polled: the motor starts at 3 s and trips at 11 s, starts
# again at 21 s, the supply dips at 25-29 s (the motor trips on the critical voltage), and the
# next round begins at 36 s. The trend shows the last minute of it, the cursor in the dip.
stop "$app_pid"
app_pid=''
start_simulator --scenario cycle
start_program

step "Тренд напряжений"
trend_title='^Тренд напряжений$'
click diagnos
wait_for 10 polled 5 || fail "the poll did not start: no status answers in 10 s"
click btn_trend
wait_for 5 shown "$trend_title" || fail "the window Тренд напряжений did not show in 5 s"
eval "$(xdotool getwindowgeometry --shell "$(window_of "$trend_title")")"
trend_part="${WIDTH}x${HEIGHT}+${X}+${Y}"
while [ "$(sim_age_ms)" -lt 62000 ]; do sleep 0.2; done
# A click into the plot about 35 s before its newest point: the cursor at the critical voltage.
xdotool mousemove --sync $((X + WIDTH * 36 / 100)) $((Y + HEIGHT / 2)) click 1
grab trend-window.png "$trend_part"

step "done"
