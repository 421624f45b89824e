# bench/run socketcan, in the guest kernel (a case of tests/guest/run with
# its helpers): frames of period 0, the program's through vcan0 against
# the bare exchange's (pellarin-bare-loop: write a frame, wait for its
# confirmation, again) through vcan1, in turns, for 64-byte CAN FD frames
# with BRS and for classic 8-byte frames.  Prints one line per form:
#   bench: socketcan FORM program FRAMES SECONDS bare FRAMES SECONDS
# A slot of period 0 goes out at most once per millisecond tick, so the
# template holds enough slots that the tick does not limit the run.
BARE=/opt/pellarin/pellarin-bare-loop
SLOTS=255
ROUNDS=${BENCH_ROUNDS:-3}
SECONDS_EACH=${BENCH_SECONDS:-8}

vcan_fd_up vcan0
note "clock source: $(cat /sys/devices/system/clocksource/clocksource0/current_clocksource)"

# template FORM FILE: SLOTS frames of period 0, 8 classic bytes or 64 FD
# bytes with BRS, identifiers 100h on.
template() {
  {
    printf 'SocketCAN %s at period 0\n500000\n4\n2\n200\n393\n10\n10\n' "$1"
    i=0
    while [ $i -lt $SLOTS ]; do
      if [ "$1" = fd ]; then
        printf '1 0000 FD+BRS %08X' $((0x100 + i))
        n=64
      else
        printf '1 0000 %08X' $((0x100 + i))
        n=8
      fi
      j=0
      while [ $j -lt $n ]; do printf ' %02X' $j; j=$((j + 1)); done
      printf '\n'
      i=$((i + 1))
    done
  } >"$2"
}

# The program on vcan0 and the bare exchange on vcan1 take turns on the
# guest's one CPU, SLICE_MS at a time (pellarin-tx-referee: each is
# stopped while the other runs, and credited with what its interface sent
# in its own turns), after LEAD seconds of bring-up side by side; each
# runs on for a while after the count, so that neither's end falls in it.
LEAD=2
SLICE_MS=50
REFEREE=/opt/pellarin/pellarin-tx-referee
vcan_fd_up vcan1

for form in fd classic; do
  template "$form" "$form.ini"
  pf=0 ps=0 bf=0 bs=0
  r=0
  run=$((LEAD + 2 * SECONDS_EACH + 5))
  while [ $r -lt "$ROUNDS" ]; do
    set -- $("$REFEREE" "$LEAD" "$SECONDS_EACH" "$SLICE_MS" \
               vcan0 "$PELLARIN --headless --port vcan0 --template $form.ini --seconds $run >table.tsv 2>err.txt" \
               vcan1 "$BARE vcan1 $form $run >/dev/null")
    [ $# -eq 6 ] || { not_ok "socketcan $form: round $r" "no figures: $(one_line "$(cat err.txt)")"; break; }
    note "socketcan $form round $r: program $2 frames in $3 s, bare $5 frames in $6 s"
    pf=$((pf + $2)); ps=$(awk -v a="$ps" -v b="$3" 'BEGIN { print a + b }')
    bf=$((bf + $5)); bs=$(awk -v a="$bs" -v b="$6" 'BEGIN { print a + b }')
    r=$((r + 1))
  done
  echo "bench: socketcan $form program $pf $ps bare $bf $bs"
  expect "socketcan $form: both measured" test "$pf" -gt 0 -a "$bf" -gt 0
done
