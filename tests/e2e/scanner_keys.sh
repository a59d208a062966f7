#!/usr/bin/env bash
# The real program under a real X server, driven by keys and clicks sent
# through it (XTEST, with xdotool) the way a keyboard-wedge scanner and a
# cashier send them; the outcome is read from what the program stores (the
# open-carts file) and from its log, never from the screen.
#
#   tests/e2e/scanner_keys.sh PROGRAM FAKE_CLOUD SYNC_RUNNER
#
# Xvfb picks a free display of its own; E2E_DISPLAY=:0 drives a display
# already shown instead, to watch. E2E_KEEP=1 keeps the work folder (its
# log, carts and database) and prints where it is.
set -euo pipefail

program="$1"
fake_cloud="$2"
sync_runner="$3"
for tool in xdotool sqlite3; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/tovan-e2e.XXXXXX")"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ "${E2E_KEEP:-0}" = "1" ]; then echo "e2e: kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

fail() {
  echo "e2e: FAILED: $*" >&2
  echo "e2e: keys the cashier handled: $(grep -c 'Key handled: digit' "$work/program.log" 2>/dev/null) digits," \
    "$(grep -c 'Key handled: enter' "$work/program.log" 2>/dev/null) Returns" >&2
  echo "e2e: the program's last log lines (but the keys handled):" >&2
  grep -v -E 'progressPercent|Key handled' "$work/program.log" 2>/dev/null | tail -n 25 >&2 || true
  exit 1
}

# --- the X server --------------------------------------------------------
if [ -n "${E2E_DISPLAY:-}" ]; then
  export DISPLAY="$E2E_DISPLAY"
else
  command -v Xvfb >/dev/null || { echo "e2e: Xvfb is missing (scripts/setup.sh installs it)" >&2; exit 1; }
  # -displayfd: the server takes a free display number and writes it there.
  Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
  export DISPLAY=":$(head -n1 "$work/display")"
fi

# --- the fake cloud, enrolment and the first download --------------------
mkdir -p "$work/config/Tovan Cashier" "$work/data"
port=""
for _ in $(seq 20); do
  candidate=$((20000 + RANDOM % 20000))
  "$fake_cloud" --port "$candidate" --digest-key e2e-key --seed-products 40 >"$work/cloud.log" 2>&1 &
  cloud=$!
  for _ in $(seq 50); do
    grep -q "listening" "$work/cloud.log" 2>/dev/null && break
    kill -0 "$cloud" 2>/dev/null || break
    sleep 0.05
  done
  if grep -q "listening" "$work/cloud.log"; then port="$candidate"; pids+=("$cloud"); break; fi
  kill "$cloud" 2>/dev/null || true
done
[ -n "$port" ] || fail "the fake cloud did not start"
cat >"$work/config/Tovan Cashier/settings.ini" <<INI
[cloud]
api_base_url=http://127.0.0.1:$port/api
password_digest_key=e2e-key

[lan]
bind_address=127.0.0.1
port=$((port + 1))
local_address=127.0.0.1
INI
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
"$sync_runner" enrol 123456789 >"$work/sync.log" 2>&1 || fail "enrolment failed"
"$sync_runner" full-download >>"$work/sync.log" 2>&1 || fail "the first download failed"
data="$work/data/Tovan Cashier"
db="$data/app_database.db"
sqlite3 "$db" "UPDATE config SET local_setting = json_set(local_setting, '\$.is_super_market_view_active', 1)"
mapfile -t seeded < <(sqlite3 "$db" "SELECT barcode FROM products WHERE barcode LIKE '6200%' AND length(barcode) = 12 ORDER BY id")
[ "${#seeded[@]}" -ge 40 ] || fail "the download brought ${#seeded[@]} seeded products"
next_code=0
# The next N seeded products' codes, into run: each run sells products of
# its own.
codes() {
  run=()
  for _ in $(seq "$1"); do run+=("${seeded[$next_code]}"); next_code=$((next_code + 1)); done
}
readonly tea=100000002 unknown=999999999

# --- the program ---------------------------------------------------------
QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

alive() { kill -0 "$program_pid" 2>/dev/null || fail "the program ended (crashed?)"; }
# Whether the program's log comes to hold PATTERN COUNT times.
log_says() {
  local pattern="$1" count="${2:-1}" tries="${3:-150}"
  for _ in $(seq "$tries"); do
    alive
    [ "$(grep -c -- "$pattern" "$work/program.log" || true)" -ge "$count" ] && return 0
    sleep 0.1
  done
  return 1
}
wait_log() { log_says "$@" || fail "the log never said \"$1\" (${2:-1} times)"; }
log_count() { grep -c -- "$1" "$work/program.log" || true; }
tap() {
  xdotool mousemove "$1" "$2"
  sleep 0.1
  xdotool click 1
}
# Taps X Y until the log says PATTERN once more: a busy machine may show the
# target late.
tap_until() {
  local pattern="$1" x="$2" y="$3" before
  before=$(log_count "$pattern")
  for _ in 1 2 3 4 5; do
    tap "$x" "$y"
    log_says "$pattern" $((before + 1)) 40 && return 0
  done
  fail "a tap at $x $y never led to \"$pattern\""
}
# Every code and its Return as a scanner sends them: a key a millisecond,
# the next code right after.
scan() {
  for code in "$@"; do
    xdotool type --delay 1 "$code"
    xdotool key Return
  done
}
# The barcodes of the open cart holding FIRST, in its order.
cart_of() {
  [ -f "$data/carts.json" ] || return 0
  sqlite3 :memory: "WITH lines AS (
      SELECT c.key AS cart, i.key AS pos, json_extract(i.value, '\$.product.barcode') AS code
      FROM json_each(CAST(readfile('$data/carts.json') AS TEXT)) c,
           json_each(json_extract(c.value, '\$.items')) i)
    SELECT group_concat(code, ' ') FROM (SELECT code FROM lines
      WHERE cart = (SELECT cart FROM lines WHERE code = '$1' LIMIT 1) ORDER BY pos)" 2>/dev/null || true
}

# Checks that the cart holding the run's first product holds BEFORE and
# then EXPECTED (the codes the scanner sent, unknown ones left out); BEFORE
# "any" takes whatever the cart held before them.
expect_cart() {
  local name="$1" before="$2" expected="$3" first="$4" held="" ok=0
  local want="${before:+$before }$expected"
  for _ in $(seq 150); do
    alive
    held="$(cart_of "$first")"
    if [ "$before" = "any" ]; then
      case " $held" in *" $expected") ok=1 ;; esac
    elif [ "$held" = "$want" ]; then
      ok=1
    fi
    [ "$ok" = 1 ] && break
    sleep 0.1
  done
  if [ "$ok" != 1 ]; then
    echo "e2e: run \"$name\": the cart held  [${held}]" >&2
    echo "e2e: run \"$name\": expected       [${want}]" >&2
    fail "run \"$name\" lost or reordered codes"
  fi
  echo "e2e: run \"$name\": ok (${held})"
}

# Where things are on a 1366x768 window, right to left (Arabic, the start
# language).
readonly login_user=(1072 399) login_password=(1072 495)
readonly menu_sessions=(1265 322)
readonly start_session=(748 397) continue_session=(690 153)
readonly cashier_exit=(46 36) tab_or_new_cart=(1085 37) cart_table=(683 500)
readonly tea_large=(905 413) tea_small=(1012 413) choice_save=(683 530)

wait_log "Configuration loaded"
timeout 20 xdotool search --sync --onlyvisible --name "Tovan Cashier" >/dev/null || fail "no window showed"
# The sign-in form may not take the first keys while it is still being
# built: typed again until it signs in.
signed=0
for _ in 1 2 3 4 5; do
  sleep 1
  tap "${login_user[@]}"; xdotool key ctrl+a; xdotool type --delay 5 cashier
  tap "${login_password[@]}"; xdotool key ctrl+a; xdotool type --delay 5 1234; xdotool key Return
  if log_says "Attempting login" 1 30; then signed=1; break; fi
done
[ "$signed" = 1 ] || fail "the sign-in never went through"
sleep 1.5
tap_until "All sessions loaded" "${menu_sessions[@]}"
sleep 0.5

# Run 1: the tap that starts a session opens the cashier; the codes come at
# once, before its carts and categories are loaded.
codes 6
tap "${start_session[@]}"
scan "${run[@]}"
expect_cart "at once after the tap that starts the session" "" "${run[*]}" "${run[0]}"
cart1="${run[*]}"

# Run 2: on that cart, which holds lines now.
codes 6
scan "${run[@]}"
expect_cart "on a cart holding lines" "$cart1" "${run[*]}" "${run[0]}"

# Run 3: after a click on the empty part of the cart table, in an empty
# cart: the button beside the first tab makes one, or, when the codes of
# run 1 came before the carts file was read (their lines then have a cart
# of their own, beside the empty one read), it is the second tab. Either
# way the check takes what the cart held before.
tap "${tab_or_new_cart[@]}"
sleep 0.5
tap "${cart_table[@]}"
sleep 0.3
codes 6
scan "${run[@]}"
expect_cart "after a click on the cart table" any "${run[*]}" "${run[0]}"
held="$(cart_of "${run[0]}")"

# Runs 4 to 6 go on in that cart. Runs 4 and 5: a product with variables
# first, then in the middle; its variable is chosen once the choice shows,
# the codes behind it wait.
choose() {
  local shown="$1" x="$2" y="$3" saved
  wait_log "Choosing a variable" "$shown"
  saved=$(log_count "Selected variable")
  for _ in 1 2 3 4 5; do
    sleep 0.3
    tap "$x" "$y"
    sleep 0.1
    tap "${choice_save[@]}"
    log_says "Selected variable" $((saved + 1)) 20 && return 0
  done
  fail "the variable choice never took the taps"
}
codes 5
chosen=$(log_count "Choosing a variable")
scan "$tea" "${run[@]}"
choose $((chosen + 1)) "${tea_large[@]}"
expect_cart "a product with variables first" "$held" "$tea ${run[*]}" "${run[0]}"
held="$held $tea ${run[*]}"

codes 5
scan "${run[0]}" "${run[1]}" "$tea" "${run[2]}" "${run[3]}" "${run[4]}"
choose $((chosen + 2)) "${tea_small[@]}"
expect_cart "a product with variables in the middle" "$held" "${run[0]} ${run[1]} $tea ${run[2]} ${run[3]} ${run[4]}" "${run[0]}"
held="$held ${run[0]} ${run[1]} $tea ${run[2]} ${run[3]} ${run[4]}"

# Run 6: an unknown code among them: its message, and the rest go on.
codes 5
unknown_before=$(log_count "Barcode not recognized")
scan "${run[0]}" "${run[1]}" "$unknown" "${run[2]}" "${run[3]}" "${run[4]}"
expect_cart "an unknown code among them" "$held" "${run[*]}" "${run[0]}"
wait_log "Barcode not recognized" $((unknown_before + 1))
[ "$(log_count "Barcode not recognized")" -eq $((unknown_before + 1)) ] ||
  fail "the unknown code was told $(($(log_count "Barcode not recognized") - unknown_before)) times"

# Run 7: back to the sessions, and the tap on Continue Session reopens the
# cashier; the codes come at once, before the carts file is read (lines read
# that early make a cart of their own). The sessions screen keeps the focus
# in its search field until the cashier shows.
tap_until "The cashier closed" "${cashier_exit[@]}"
sleep 0.5
codes 6
tap "${continue_session[@]}"
scan "${run[@]}"
expect_cart "at once after the tap on Continue Session" any "${run[*]}" "${run[0]}"
tap_until "The cashier closed" "${cashier_exit[@]}"
sleep 0.5

echo "e2e: every code landed, in order"

# The back office's forms: each one half filled and left, from the sidebar,
# for a new one of another kind, every pair of them; then the notes box of
# a purchase clicked and typed into. The program must live through them.
# name: menu x y, its field x y (the add button sits at 125 134 on each list)
forms=(
  "purchase 1264 496 831 400"
  "quotation 1270 448 569 661"
  "sale 1268 544 569 638"
  "expense 1268 592 823 286"
)
open_form() {
  local -a f=($1)
  tap "${f[1]}" "${f[2]}"
  sleep 0.8
  tap 125 134
  sleep 0.8
  alive
}
fill_form() {
  local -a f=($1)
  tap "${f[3]}" "${f[4]}"
  xdotool type --delay 5 "half 12"
  sleep 0.2
  alive
}
for a in "${forms[@]}"; do
  for b in "${forms[@]}"; do
    [ "$a" = "$b" ] && continue
    open_form "$a"
    fill_form "$a"
    open_form "$b"
    alive
  done
done
echo "e2e: every pair of half-filled forms left for another: ok"
open_form "${forms[0]}"
tap 569 508
xdotool type --delay 5 "notes typed into the box"
sleep 0.5
alive
echo "e2e: the notes box: ok"
