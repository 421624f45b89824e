# bench/run socketcan, in the guest kernel (a case of tests/guest/run with
# its helpers): frames of period 0, the program's against the bare
# exchange's (pellarin-bare-loop: write a frame, wait for its confirmation,
# again), each on a virtual interface of its own, in turns, for 64-byte CAN
# FD frames with BRS and for classic 8-byte frames; with BENCH_FLOOD
# (cangen's options) both forms again while each sender's interface
# receives a flood (forms fd-flood and classic-flood).  Prints one line per
# pair of each round:
#   # socketcan FORM round R.K: program FRAMES in SECONDS s, bare FRAMES in SECONDS s
# and, as results, whether every sender sent what it counted, whether the
# flood came in and the programs heard it (and with BENCH_WITNESS=1
# whether the frames a witness saw were built right).
# A slot of period 0 goes out at most once per millisecond tick, so the
# template holds enough slots that the tick does not limit the run.
BARE=/opt/pellarin/pellarin-bare-loop
REFEREE=/opt/pellarin/pellarin-tx-referee
SLOTS=255
ROUNDS=${BENCH_ROUNDS:-1}
SECONDS_EACH=${BENCH_SECONDS:-0.5}
PROGRAM=${BENCH_PROGRAM:-$PELLARIN}
FLOOD=${BENCH_FLOOD:-}
FORMS=${BENCH_FORMS:-fd classic${FLOOD:+ fd-flood classic-flood}}
WITNESS=${BENCH_WITNESS:-0}
PARITY=${BENCH_PARITY:-0}
# Each round starts PAIRS programs and PAIRS bare exchanges, which take
# turns on the guest's one CPU, SLICE_MS at a time (pellarin-tx-referee:
# each is stopped while another runs, and credited with what its interface
# sent in its own turns), after LEAD seconds of bring-up side by side; each
# runs on for a while after the count, so that no end falls in it.
PAIRS=${BENCH_PAIRS:-6}
LEAD=${BENCH_LEAD:-3}
SLICE_MS=50

note "clock source: $(cat /sys/devices/system/clocksource/clocksource0/current_clocksource)"

# template FORM FILE: SLOTS frames of period 0, 8 classic bytes or 64 FD
# bytes with BRS, identifiers 100h on.
template() {
  local data kind= i=0
  data=$(bytes_hex "$(data_length "$1")" | sed 's/../ &/g')
  [ "$1" = classic ] || kind='FD+BRS '
  {
    printf 'SocketCAN %s at period 0\n500000\n4\n2\n200\n393\n10\n10\n' "$1"
    while [ $i -lt $SLOTS ]; do
      printf '1 0000 %s%08X%s\n' "$kind" $((0x100 + i)) "$data"
      i=$((i + 1))
    done
  } >"$2"
}

data_length() { case "$1" in fd*) echo 64 ;; *) echo 8 ;; esac; }

# Under emulation a sender's rate hangs by some percent on where its code
# and data and its interface's lie in memory, which stays as it is for as
# long as they live: every round runs its senders anew, on interfaces made
# for it (the case's made-th round on vcanN from N = 2 * PAIRS * made on),
# and the programs take the even ones in even rounds and the odd ones in
# odd rounds (counted from BENCH_PARITY, so that runs of one round each
# alternate too).
made=0 prefix=vcan
iface() {  # INDEX among the round's interfaces
  echo "$prefix$((2 * PAIRS * made + $1))"
}
# The interfaces of pair K in round R: the program's and the bare loop's.
program_iface() { iface $((2 * $1 + ($2 + PARITY) % 2)); }
bare_iface() { iface $((2 * $1 + 1 - ($2 + PARITY) % 2)); }

# In the flood's forms every sender goes through one end of a vxcan pair
# (vxcanN, whose tx_packets count its own frames alone) and cangen floods
# the other end (vxpeerN), so that every frame of the flood comes in on
# the sender's interface.  cangen runs in its sender's turns only: the
# referee stops and continues each command's whole process group.  The
# program hears the bus as a plain run does (the summary, no receive
# file); the bare loop takes every frame then ("hear"), the least that a
# program that hears the bus can do.
link_up() {  # NAME
  case "$1" in
    vxcan*) ip link add "$1" type vxcan peer name "$(peer "$1")" && ip link set "$1" up &&
              ip link set "$(peer "$1")" up ;;
    *) vcan_fd_up "$1" ;;
  esac
}
peer() { echo "vxpeer${1#vxcan}"; }
# flooded IFACE COMMAND: COMMAND with cangen flooding IFACE's peer beside it.
flooded() {
  printf '%s' "cangen $(peer "$1") $FLOOD & f=\$!; $2; s=\$?; kill \$f; exit \$s"
}

# contestants FORM RUN ROUND: the referee's arguments for one round,
# program and bare exchange in turn.
contestants() {
  local k=0 p b program bare
  while [ $k -lt "$PAIRS" ]; do
    p=$(program_iface $k "$3") b=$(bare_iface $k "$3")
    program="$PROGRAM --headless --port $p --template $1.ini --seconds $2 >table$k.tsv 2>err$k.txt"
    bare="$BARE $b ${1%-flood} $2${flood:+ hear} >bare$k.txt 2>>err$k.txt"
    if [ -n "$flood" ]; then
      program=$(flooded "$p" "$program") bare=$(flooded "$b" "$bare")
    fi
    printf '%s\n' "$p" "$program" "$b" "$bare"
    k=$((k + 1))
  done
}

tx_packets() { cat "/sys/class/net/$1/statistics/tx_packets"; }
rx_packets() { cat "/sys/class/net/$1/statistics/rx_packets"; }

# counted FORM ROUND: what a sender says it sent against what its interface
# sent, for each of the round's senders; prints the first that differs.
counted() {
  local k=0 p b sent
  while [ $k -lt "$PAIRS" ]; do
    p=$(program_iface $k "$2") b=$(bare_iface $k "$2")
    sent=$(awk -F'\t' 'NR > 1 { n += $5 } END { print n + 0 }' "table$k.tsv")
    [ "$sent" = "$(tx_packets "$p")" ] ||
      { echo "$1 round $2: the program on $p counted $sent frames, its interface sent $(tx_packets "$p")"; return; }
    sent=$(awk '{ print $2 }' "bare$k.txt")
    [ "$sent" = "$(tx_packets "$b")" ] ||
      { echo "$1 round $2: the bare loop on $b counted $sent frames, its interface sent $(tx_packets "$b")"; return; }
    k=$((k + 1))
  done
}

# unheard ROUND: in a flood's round, the first sender whose interface took
# no frame of the flood, or program that says it heard none.
unheard() {
  local k=0 p b heard i
  while [ $k -lt "$PAIRS" ]; do
    p=$(program_iface $k "$1") b=$(bare_iface $k "$1")
    for i in "$p" "$b"; do
      [ "$(rx_packets "$i")" -gt 0 ] || { echo "round $1: no frame of the flood came in on $i"; return; }
    done
    heard=$(sed -n 's/^received [0-9]* identifiers\{0,1\}, \([0-9]*\) frames\{0,1\}, .*/\1/p' "err$k.txt")
    [ "${heard:-0}" -gt 0 ] ||
      { echo "round $1: the program on $p heard no frame ($(one_line "$(cat "err$k.txt")"))"; return; }
    k=$((k + 1))
  done
}

# misbuilt FORM FILE: the first frame the witness saw that is not one of
# the template's: identifier 100h to 1FEh, its bytes 00, 01, ..., and an
# FD frame with its bit-rate switch, a classic one as classic.
misbuilt() {
  witness_frames "$2" | awk -v data="$(bytes_hex "$(data_length "$1")")" -v fd="$([ "$1" = fd ] && echo 1)" \
      -v slots="$SLOTS" '
      { id = 0; for (i = 1; i <= length($1); i++) id = id * 16 + index("0123456789ABCDEF", substr($1, i, 1)) - 1
        brs = $2 == "-" ? -1 : (index("0123456789ABCDEF", toupper($2)) - 1) % 2 }
      id < 256 || id >= 256 + slots || $3 != data || (fd ? brs != 1 : brs != -1) { print; exit }'
}

for form in $FORMS; do
  flood= prefix=vcan
  case "$form" in *-flood) flood=$FLOOD prefix=vxcan ;; esac
  template "${form%-flood}" "$form.ini"
  # The turns take a little longer than their seconds (the stops and the
  # counts): the programs run on for a tenth more and 2 s besides.
  run=$(awk -v l="$LEAD" -v p="$PAIRS" -v s="$SECONDS_EACH" 'BEGIN { printf "%d", l + 2 * p * s * 1.1 + 2.9 }')
  faults= witnessed=0 wrong= deaf=
  r=0
  while [ $r -lt "$ROUNDS" ]; do
    i=0
    while [ $i -lt $((2 * PAIRS)) ]; do
      link_up "$(iface $i)"
      i=$((i + 1))
    done
    contestants "$form" "$run" "$r" >args.txt
    # A witness on the first program's interface, for the bytes of its
    # first frames (a flood's frames would mingle with them there: its
    # rounds are the same programs and templates).
    if [ "$WITNESS" = 1 ] && [ $r -eq 0 ] && [ -z "$flood" ]; then
      candump -L -n 2000 "$(program_iface 0 0)" >witness.log 2>/dev/null &
      witness=$!
    fi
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
    if [ -n "${witness:-}" ]; then
      kill "$witness" 2>/dev/null
      wait "$witness"
      witness=
      wrong=$(misbuilt "$form" witness.log)
      witnessed=$(wc -l <witness.log)
    fi
    k=0
    while read -r pn pt && read -r bn bt; do
      note "socketcan $form round $r.$k: program $pn frames in $pt s, bare $bn frames in $bt s"
      k=$((k + 1))
    done <figures.txt
    [ -n "$faults" ] || faults=$(counted "$form" "$r")
    [ -z "$flood" ] || [ -n "$deaf" ] || deaf=$(unheard "$r")
    r=$((r + 1)) made=$((made + 1))
  done
  # A pair goes with either end; the next case need not find them.
  if [ -n "$flood" ]; then
    for dev in /sys/class/net/vxcan*; do ip link del "${dev##*/}"; done
  fi
  [ "$r" -lt "$ROUNDS" ] && continue
  expect "socketcan $form: every sender sent what it counted${faults:+ ($faults)}" test -z "$faults"
  [ -z "$flood" ] ||
    expect "socketcan $form: the flood came in on every sender's interface and every program heard it${deaf:+ (not: $deaf)}" \
      test -z "$deaf"
  [ "$WITNESS" != 1 ] || [ -n "$flood" ] ||
    expect "socketcan $form: the first program's first $witnessed frames are the template's${wrong:+ (not: $wrong)}" \
      test -z "$wrong" -a "$witnessed" -gt 0
done
