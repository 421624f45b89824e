# pellarin on can0 of the emulated CTU CAN FD card with CAN FD frames, can1
# on the same bus as the witness.  A can0 that is down is set up by the run
# with its data phase and FD, in one message, and put back as found after
# it, also when a second Ctrl+C ends the program at once; one that is up at
# another data rate, or with FD off, is refused and left as it is.
lengths="0 8 12 16 24 32 48 64"
spaced() { if [ "$1" -eq 0 ]; then echo --; else bytes_hex "$@" | sed 's/../& /g; s/ $//'; fi; }
{
  printf 'FD frames on CTU CAN FD\n500000\n4\n2\n200\n393\n10\n10\n'
  for n in $lengths; do printf '1 0032 FD+BRS %08X %s\n' $((0x200 + n)) "$(spaced "$n" "$n")"; done
  printf '1 0014 FD 000004C0 %s  counter=0.0/4 checksum=63:xor\n' "$(spaced 64 16)"
  printf '1 0064 00000123 11 22 33\n'
} >fd.ini
canfd_up can1 500000 2000000
# The first line without its queueing discipline: the kernel gives one to an
# interface the first time it is brought up.
timing() { ip -details link show can0 | grep -E '<|bitrate|tq ' | sed 's/ qdisc [^ ]*//'; }

# Down, classic, at another rate: set up for the run, put back after it.
ip link set can0 type can bitrate 250000 sample-point 0.75 fd off
before=$(timing)
witness can1 seen
"$PELLARIN" --headless --port can0 --template fd.ini --data-bit-rate 2000000 --seconds 3 --adapter-log \
  --log-dir . >table.tsv 2>err.txt &
run=$!
wait_for_line err.txt 'Exchange$' 20
during=$(ip -details link show can0)
wait "$run"
status=$?
stop_witnesses
after=$(timing)
expect_equal "an FD run on can0 that is down ends with status 0" 0 "$status"
expect_match "can0 runs with FD on during the run" 'can <([A-Z-]+,)*FD(,[A-Z-]+)*>' "$during"
expect_match "at the template's nominal rate" ' bitrate 500000 ' "$during"
expect_match "and the data rate asked for" ' dbitrate 2000000 ' "$during"
expect_equal "what can1 saw is what the table counts, identifier by identifier" "$(frames_per_id seen)" \
  "$(table_counts table.tsv)"
brs=""
for n in $lengths; do brs="$brs$(printf '%03X' $((0x200 + n))):$(brs_of seen "$(printf '%03X' $((0x200 + n)))" | sort -u | tr '\n' ' ')"; done
expect_equal "every FD+BRS frame with bit-rate switch on can1" \
  "$(for n in $lengths; do printf '%03X:1 ' $((0x200 + n)); done)" "$brs"
expect_equal "the 64-byte frame without" "0" "$(brs_of seen 4C0 | sort -u)"
expect_match "can0 is down again after the run" 'state DOWN' "$(ip link show can0)"
expect_equal "with the timing and FD it was found with" "$before" "$after"
note "pellarin --headless --port can0 --template fd.ini --data-bit-rate 2000000 --seconds 3 --adapter-log"
while IFS= read -r line; do note "  $line"; done <err.txt
while IFS= read -r line; do note "  $line"; done <table.tsv
note "ip -details link show can0 before, during, after:"
printf '%s\n' "$before" | while IFS= read -r line; do note "  before: $line"; done
printf '%s\n' "$during" | grep -E '<|bitrate|tq ' | while IFS= read -r line; do note "  during: $line"; done
printf '%s\n' "$after" | while IFS= read -r line; do note "  after: $line"; done
note "candump -L can1, frames per identifier: $(frames_per_id seen | tr '\n' ' ')"
grep -E ' (208|240|4C0)##' seen | head -n 3 | while IFS= read -r line; do note "  $line"; done
note "the log: $(tr -d '\r' <"$(ls ./*.log | head -n 1)" | grep -E '^.{0,40}(SET|Link)' | tr '\n' '|')"
rm -f ./*.log

# Down, and no data rate asked for: refused at Start, can0 left alone.
out=$("$PELLARIN" --headless --port can0 --template fd.ini --seconds 1 2>&1 >/dev/null)
expect_equal "FD frames on a down can0 without --data-bit-rate: status 2" 2 "$?"
expect_match "the refusal names --data-bit-rate" 'can0 is down: .*--data-bit-rate' "$out"
expect_equal "can0 is left as it was" "$before" "$(timing)"

# Up at another data rate: refused, with the retries, and left as it is.
canfd_up can0 500000 1000000
out=$("$PELLARIN" --headless --port can0 --template fd.ini --data-bit-rate 2000000 --seconds 1 2>&1 >/dev/null)
expect_equal "can0 up at another data rate: status 1" 1 "$?"
expect_match "the error names both data rates" \
  "last error: can0's data phase runs at 1000000 b/s, the run asks for 2000000 b/s/-\$" "$out"
expect_match "can0 is left up at its own data rate" ' dbitrate 1000000 ' "$(ip -details link show can0)"

# Up with FD off: refused at Start with the command that turns it on.
ip link set can0 down
ip link set can0 type can bitrate 500000 fd off
ip link set can0 up
out=$("$PELLARIN" --headless --port can0 --template fd.ini --data-bit-rate 2000000 --seconds 1 2>&1 >/dev/null)
expect_equal "can0 up with FD off: status 2" 2 "$?"
expect_match "the refusal names the frame and the command" \
  'the frame with identifier 200h is a CAN FD frame, and can0 carries classic frames only \(MTU 16\); as root: ip link set can0 down; ip link set can0 up type can bitrate 500000 dbitrate 2000000 fd on\.$' "$out"
expect_match "can0 is left up" '[<,]UP[,>]' "$(ip link show can0)"

# A second request ends the program at once; what the run set up is put
# back all the same.  The program runs in the foreground (a background job
# of a script ignores SIGINT) and a helper sends SIGINT, then SIGTERM at
# once: two of the same signal sent at once would arrive as one.  can1 is
# down, so that nobody acknowledges can0's frames and the worker waits for
# a confirmation that never comes: the program ends before the worker could
# put anything back itself.
ip link set can1 down
ip link set can0 down
ip link set can0 type can bitrate 250000 sample-point 0.75 fd off
(
  wait_for_file pid 10 && wait_for_line err2.txt 'Exchange$' 20
  ip -details link show can0 >during2.txt
  read -r p <pid
  kill -INT "$p"; kill -TERM "$p"
) &
sh -c 'echo $$ >pid; exec "$0" "$@"' "$PELLARIN" --headless --port can0 --template fd.ini --data-bit-rate 2000000 \
  >/dev/null 2>err2.txt
status=$?
wait
expect_match "can0 is up with FD during the run" 'can <([A-Z-]+,)*FD(,[A-Z-]+)*>' "$(cat during2.txt)"
expect_equal "the second request ends the program at once (status 143)" 143 "$status"
expect_match "and says so" 'ended at once' "$(cat err2.txt)"
expect_match "can0 is down again" 'state DOWN' "$(ip link show can0)"
expect_equal "with the timing and FD it was found with" "$before" "$(timing)"
note "the second request: $(tr '\n' '|' <err2.txt)"
