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
ROUNDS=${BENCH_ROUNDS:-8}
SECONDS_EACH=${BENCH_SECONDS:-1.5}
PROGRAM=${BENCH_PROGRAM:-$PELLARIN}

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

# Each round starts PAIRS programs and PAIRS bare exchanges, each on a
# virtual interface of its own, which take turns on the guest's one CPU,
# SLICE_MS at a time (pellarin-tx-referee: each is stopped while another
# runs, and credited with what its interface sent in its own turns), after
# LEAD seconds of bring-up side by side; each runs on for a while after
# the count, so that no end falls in it.  Under emulation a program's rate
# hangs by some percent on where its code and data happen to lie (ASLR),
# so every round measures several of each, each laid out anew.
PAIRS=4
LEAD=2
SLICE_MS=50
REFEREE=/opt/pellarin/pellarin-tx-referee
i=1
while [ $i -lt $((2 * PAIRS)) ]; do vcan_fd_up "vcan$i"; i=$((i + 1)); done

# With FLOOD (cangen's options), every form again while each sender's
# interface receives a flood: the sender goes through one end of a vxcan
# pair (vxcanN, whose tx_packets count its frames alone) and cangen floods
# the other end (vxpeerN), so that the flood's every frame comes in on the
# sender's interface; cangen runs in its sender's turns only (the referee
# stops and goes on with each command's whole process group).  The bare
# loop takes every frame then ("hear"), as a program that hears the bus
# must.
FLOOD=${BENCH_FLOOD:-}
if [ -n "$FLOOD" ]; then
  i=0
  while [ $i -lt $((2 * PAIRS)) ]; do
    ip link add "vxcan$i" type vxcan peer name "vxpeer$i" && ip link set "vxcan$i" up && ip link set "vxpeer$i" up
    i=$((i + 1))
  done
fi

# contestants FORM RUN ROUND [FLOOD]: the referee's arguments for one
# round, program and bare exchange in turn.  An interface's own place in
# memory moves the rate of whatever sends through it, so the programs take
# vcan0, vcan2, ... in even rounds and vcan1, vcan3, ... in odd ones.
contestants() {
  local k=0 p b
  while [ $k -lt "$PAIRS" ]; do
    p=$((2 * k + $3 % 2)) b=$((2 * k + 1 - $3 % 2))
    if [ -z "${4:-}" ]; then
      printf '%s\n' "vcan$p" \
        "$PROGRAM --headless --port vcan$p --template $1.ini --seconds $2 >table$k.tsv 2>err$k.txt" \
        "vcan$b" "$BARE vcan$b $1 $2 >/dev/null"
    else
      printf '%s\n' "vxcan$p" \
        "cangen vxpeer$p $4 & f=\$!; $PROGRAM --headless --port vxcan$p --template $1.ini --seconds $2 \
>table$k.tsv 2>err$k.txt; s=\$?; kill \$f; exit \$s" \
        "vxcan$b" "cangen vxpeer$b $4 & f=\$!; $BARE vxcan$b ${1%-flood} $2 hear >/dev/null; s=\$?; kill \$f; exit \$s"
    fi
    k=$((k + 1))
  done
}

for form in fd classic ${FLOOD:+fd-flood classic-flood}; do
  flood=""
  case "$form" in *-flood) flood=$FLOOD ;; esac
  template "${form%-flood}" "$form.ini"
  pf=0 ps=0 bf=0 bs=0
  r=0
  run=$(awk -v l="$LEAD" -v p="$PAIRS" -v s="$SECONDS_EACH" 'BEGIN { printf "%d", l + 2 * p * s + 4 }')
  while [ $r -lt "$ROUNDS" ]; do
    contestants "$form" "$run" "$r" "$flood" >args.txt
    # One argument a line (the commands hold spaces).
    old_ifs=$IFS
    IFS='
'
    set -- $(cat args.txt)
    IFS=$old_ifs
    if ! "$REFEREE" "$LEAD" "$SECONDS_EACH" "$SLICE_MS" "$@" >figures.txt 2>referee.txt ||
       [ "$(wc -l <figures.txt)" -ne $((2 * PAIRS)) ]; then
      not_ok "socketcan $form: round $r" "$(one_line "$(cat referee.txt err*.txt)")"
      break
    fi
    k=0
    while read -r pn pt && read -r bn bt; do
      note "socketcan $form round $r.$k: program $pn frames in $pt s, bare $bn frames in $bt s"
      pf=$((pf + pn)); ps=$(awk -v a="$ps" -v b="$pt" 'BEGIN { print a + b }')
      bf=$((bf + bn)); bs=$(awk -v a="$bs" -v b="$bt" 'BEGIN { print a + b }')
      k=$((k + 1))
    done <figures.txt
    r=$((r + 1))
  done
  echo "bench: socketcan $form program $pf $ps bare $bf $bs"
  expect "socketcan $form: both measured" test "$pf" -gt 0 -a "$bf" -gt 0
done
