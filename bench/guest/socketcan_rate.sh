# bench/run socketcan, in the guest kernel (a case of tests/guest/run with
# its helpers): frames of period 0 through vcan0, the program against the
# bare exchange (pellarin-bare-loop: write a frame, wait for its
# confirmation, again), in turns, for 64-byte CAN FD frames with BRS and
# for classic 8-byte frames.  Prints one line per form:
#   bench: socketcan FORM program FRAMES SECONDS bare FRAMES SECONDS
# A slot of period 0 goes out at most once per millisecond tick, so the
# template holds enough slots that the tick does not limit the run.
BARE=/opt/pellarin/pellarin-bare-loop
SLOTS=255
ROUNDS=${BENCH_ROUNDS:-3}
SECONDS_EACH=${BENCH_SECONDS:-4}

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

# program_round FORM: the program's frames and the seconds it was in
# Exchange, into figures.txt.
program_round() {
  "$PELLARIN" --headless --port vcan0 --template "$1.ini" --seconds "$SECONDS_EACH" >table.tsv 2>err.txt
  status=$?
  [ $status -eq 0 ] || { not_ok "socketcan $1: the program's run" "status $status: $(one_line "$(cat err.txt)")"; return 1; }
  frames=$(awk -F'\t' 'NR > 1 { n += $5 } END { print n + 0 }' table.tsv)
  at=$(sed -n 's/^\([0-9.]*\) Exchange$/\1/p' err.txt | head -n 1)
  echo "$frames $(awk -v s="$SECONDS_EACH" -v a="${at:-0}" 'BEGIN { printf "%.3f", s - a }')" >figures.txt
}

for form in fd classic; do
  template "$form" "$form.ini"
  pf=0 ps=0 bf=0 bs=0
  r=0
  while [ $r -lt "$ROUNDS" ]; do
    set -- $("$BARE" vcan0 "$form" "$SECONDS_EACH" | sed 's/frames \([0-9]*\) seconds \([0-9.]*\)/\1 \2/')
    [ $# -eq 2 ] || { not_ok "socketcan $form: the bare exchange" "no figures"; break; }
    bf=$((bf + $1)); bs=$(awk -v a="$bs" -v b="$2" 'BEGIN { print a + b }')
    program_round "$form" || break
    set -- $(cat figures.txt)
    pf=$((pf + $1)); ps=$(awk -v a="$ps" -v b="$2" 'BEGIN { print a + b }')
    r=$((r + 1))
  done
  echo "bench: socketcan $form program $pf $ps bare $bf $bs"
  expect "socketcan $form: both measured" test "$pf" -gt 0 -a "$bf" -gt 0
done
