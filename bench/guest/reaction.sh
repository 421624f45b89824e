# bench/run reaction, in the guest kernel (a case of tests/guest/run with
# its helpers): the time from a trigger to its answer, the program's (a
# frame of its template sent on the trigger, delay 0) against the bare
# answering loop's (pellarin-bare-answer: read the trigger, write the
# answer), each on a virtual interface of its own, the tester
# (pellarin-trigger-tester) sending the triggers one after another.  The
# times are candump's: the kernel's time stamps of each trigger and of its
# answer.  Twice: alone, and while a rest-bus of 100 periodic frames goes
# out on the same interface (for the bare loop, a run of the program that
# sends those 100 frames alone beside it).  Prints one line a measure:
#   # reaction FORM WHO: triggers N answers N median US p99 US max US
BARE=/opt/pellarin/pellarin-bare-answer
TESTER=/opt/pellarin/pellarin-trigger-tester
TRIGGERS=${BENCH_TRIGGERS:-1000}
PROGRAM=${BENCH_PROGRAM:-$PELLARIN}

note "clock source: $(cat /sys/devices/system/clocksource/clocksource0/current_clocksource)"

# template FILE ANSWER RESTBUS: the answering frame (yes/no) and the 100
# periodic frames, 10 to 100 ms, identifiers 100h on (yes/no).
template() {
  local i=0
  {
    printf 'Reaction\n500000\n4\n2\n200\n393\n10\n10\n'
    [ "$2" = yes ] && printf '1 0000 ON 000007E8 06 41 00 BE 3F A8 13 00  on=7DF#0201\n'
    if [ "$3" = yes ]; then
      while [ $i -lt 100 ]; do
        printf '1 %04X %08X 00 11 22 33 44 55 66 %02X\n' $(((i % 10 + 1) * 10 - 1)) $((0x100 + i)) "$i"
        i=$((i + 1))
      done
    fi
  } >"$1"
}

# latencies WITNESS: each answer's time after the trigger before it, in
# microseconds, one a line, sorted.
latencies() {
  awk '{ t = substr($1, 2, length($1) - 2); split($3, f, "#")
         if (f[1] == "7DF") { at = t; owed = 1 }
         else if (f[1] == "7E8" && owed) { printf "%d\n", (t - at) * 1000000 + 0.5; owed = 0 } }' "$1" | sort -n
}

# measure FORM WHO IFACE STOP: the tester against whatever answers on
# IFACE; then STOP ends what sends there, so that the witness can catch up.
# The witness at the lowest priority: it must not take the CPU from an
# answerer before the answer is out (a busy answerer, as the program
# sending a rest-bus is, would otherwise wait behind it).
quiet_witness() {
  candump -L -r 8388608 "$1" >"$2" 2>"$2.err" &
  local pid=$!
  renice -n 19 -p "$pid" >/dev/null
  WITNESSES="$WITNESSES $pid:$2"
  wait_listening "$pid" || not_ok "candump on $1" "it never started to listen: $(one_line "$(cat "$2.err")")"
}
measure() {
  quiet_witness "$3" "seen-$1-$2"
  "$TESTER" "$3" "$TRIGGERS" >"tester-$1-$2" 2>&1
  $4
  stop_witnesses
  latencies "seen-$1-$2" >"lat-$1-$2"
  local n
  n=$(wc -l <"lat-$1-$2")
  expect_equal "$1, $2: every trigger answered" "triggers $TRIGGERS answered $TRIGGERS" "$(cat "tester-$1-$2")"
  expect_equal "$1, $2: an answer after every trigger in candump's witness" "$TRIGGERS" "$n"
  [ "$n" -gt 0 ] || return
  note "reaction $1 $2: triggers $TRIGGERS answers $n median $(sed -n "$(((n + 1) / 2))p" "lat-$1-$2")" \
    "p99 $(sed -n "$(((99 * n + 99) / 100))p" "lat-$1-$2") max $(tail -n 1 "lat-$1-$2")"
}

# run_program FORM IFACE TEMPLATE: the program on IFACE, until ended.
start_program() {
  "$PROGRAM" --headless --port "$2" --template "$3" >"table-$1-$2" 2>"err-$1-$2" &
  PROGRAM_PID=$!
  wait_for_line "err-$1-$2" 'Exchange$' 30 || not_ok "$1: the program on $2" "it never reached Exchange"
}
stop_program() {
  kill -TERM "$PROGRAM_PID"
  wait "$PROGRAM_PID"
}

template answer.ini yes no
template answer-restbus.ini yes yes
template restbus.ini no yes

# The boots take turns at which goes first (BENCH_PARITY); within a boot
# the bare loop goes first in one form and second in the other.
vcan_up vcan0
vcan_up vcan1

stop_bare() {
  kill -TERM "$BARE_PID"
  wait "$BARE_PID"
}
stop_both() {
  stop_bare
  stop_program
}
bare_alone() {
  "$BARE" vcan1 >bare-alone 2>&1 &
  BARE_PID=$!
  measure alone bare vcan1 stop_bare
}
program_alone() {
  start_program alone vcan0 answer.ini
  measure alone program vcan0 stop_program
  expect_equal "alone: the program's table counts its answers" "$TRIGGERS" \
    "$(awk -F'\t' '$1 == 0 { print $5 }' table-alone-vcan0)"
}
program_restbus() {
  start_program restbus vcan0 answer-restbus.ini
  measure restbus program vcan0 stop_program
  expect_equal "the rest-bus went on meanwhile" 100 \
    "$(awk '{ split($3, f, "#") } f[1] != "7DF" && f[1] != "7E8" { print f[1] }' seen-restbus-program | sort -u | wc -l)"
}
bare_restbus() {
  start_program restbus-beside vcan1 restbus.ini
  "$BARE" vcan1 >bare-restbus 2>&1 &
  BARE_PID=$!
  measure restbus bare vcan1 stop_both
}

if [ "${BENCH_PARITY:-0}" = 1 ]; then
  program_alone; bare_alone; bare_restbus; program_restbus
else
  bare_alone; program_alone; program_restbus; bare_restbus
fi
