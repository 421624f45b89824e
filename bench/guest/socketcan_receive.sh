# bench/run socketcan, in the guest kernel (a case of tests/guest/run with
# its helpers): what receiving costs.
#   bench: receive-flood PROGRAM_FRAMES CANDUMP_FRAMES PROGRAM_CPU_NS CANDUMP_CPU_NS SENT
# cangen -g 0 floods vcan0 for FLOOD_SECONDS while the command line only
# listens with --receive and candump -L writes beside it, both with the
# same 8 MiB of room; each one's frames written, its CPU time over the
# flood (every thread's, /proc/PID/task/*/schedstat) and cangen's frames.
#   bench: receive-memory FIRST_KIB LAST_KIB MOST_KIB SECONDS FRAMES
# the same program under a flood of random 29-bit identifiers (far more
# than the summary's table holds) for MEMORY_SECONDS, writing to
# /dev/null: its resident memory after the first tenth of the time, at
# the end and at most, sampled every 2 s.
FLOOD_SECONDS=${BENCH_FLOOD_SECONDS:-4}
MEMORY_SECONDS=${BENCH_MEMORY_SECONDS:-60}
PROGRAM=${BENCH_PROGRAM:-$PELLARIN}

# cpu_ns PID: the CPU time of every thread of the process so far.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%.0f", n }'; }
# rss_kib PID
rss_kib() { awk '/^VmRSS:/ { print $2 }' /proc/"$1"/status; }
tx_packets() { cat /sys/class/net/"$1"/statistics/tx_packets; }

# settled PID FILE: the process sleeps and its file no longer grows.
settled() {
  local before
  before=$(wc -c <"$2")
  sleep 0.3
  [ "$(sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f1)" = S ] && [ "$(wc -c <"$2")" = "$before" ]
}

vcan_up vcan0
$PROGRAM --headless --port vcan0 --receive flood.log >/dev/null 2>flood-err.txt &
program=$!
wait_for_line flood-err.txt 'Exchange$' 20
candump -L -r 8388608 vcan0 >candump.log 2>candump.err &
witness=$!
wait_listening "$witness"
program_before=$(cpu_ns "$program") witness_before=$(cpu_ns "$witness") sent_before=$(tx_packets vcan0)
cangen vcan0 -g 0 -p 10 &
flood=$!
sleep "$FLOOD_SECONDS"
kill -TERM "$flood"
wait "$flood" 2>/dev/null
sent=$(($(tx_packets vcan0) - sent_before))
wait_until 60 settled "$witness" candump.log || note "candump was still busy after 60 s"
wait_until 60 settled "$program" flood.log || note "the program was still busy after 60 s"
program_cpu=$(($(cpu_ns "$program") - program_before)) witness_cpu=$(($(cpu_ns "$witness") - witness_before))
kill -TERM "$program" "$witness"
wait "$program" "$witness" 2>/dev/null
ours=$(grep -c ' R$' flood.log) theirs=$(wc -l <candump.log)
note "flood: cangen sent $sent frames in $FLOOD_SECONDS s; $(grep -m 1 '^received' flood-err.txt)"
echo "bench: receive-flood $ours $theirs $program_cpu $witness_cpu $sent"
expect "flood: both wrote frames" test "$ours" -gt 0 -a "$theirs" -gt 0

# Memory over a long flood of identifiers that keep the summary's table
# full.
$PROGRAM --headless --port vcan0 --receive /dev/null >/dev/null 2>memory-err.txt &
program=$!
wait_for_line memory-err.txt 'Exchange$' 20
cangen vcan0 -g 0 -p 10 -e -I r -L r -D r &
flood=$!
first="" most=0 waited=0 warm=$((MEMORY_SECONDS / 10))
while [ "$waited" -lt "$MEMORY_SECONDS" ]; do
  sleep 2
  waited=$((waited + 2))
  rss=$(rss_kib "$program")
  [ "$rss" -gt "$most" ] && most=$rss
  [ -z "$first" ] && [ "$waited" -ge "$warm" ] && first=$rss
done
last=$(rss_kib "$program")
kill -TERM "$flood"
wait "$flood" 2>/dev/null
kill -TERM "$program"
wait "$program"
frames=$(sed -n 's/^received [0-9]* identifiers, \([0-9]*\) frames.*/\1/p' memory-err.txt)
note "memory: $(grep -m 1 '^received' memory-err.txt); $(grep -m 1 'more identifiers' memory-err.txt)"
echo "bench: receive-memory $first $last $most $MEMORY_SECONDS ${frames:-0}"
expect "memory: the program received the flood" test "${frames:-0}" -gt 0
