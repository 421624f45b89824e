# pellarin on can0, a Kvaser PCI card's SJA1000 (the kernel's real driver),
# with candump on can1 on the same emulated bus as the witness.  The bit
# rate: set by root on a can0 that is down, which is put back as it was
# found at the end; an interface up at another rate is refused and left
# alone; an ordinary user is told the command that sets it.
three_frames bench.ini
cp bench.ini /home/bench/bench.ini
chown bench /home/bench/bench.ini
can_up can1 500000

# Down, at another rate than the template's.
ip link set can0 type can bitrate 250000 sample-point 0.75
before=$(ip -details link show can0 | grep -E 'bitrate|tq ')
witness can1 seen
"$PELLARIN" --headless --port can0 --template bench.ini --seconds 3 --adapter-log --can-log --log-dir . \
  >table.tsv 2>err.txt &
run=$!
wait_for_line err.txt 'Exchange$' 10
during=$(ip -details link show can0)
wait "$run"
status=$?
stop_witnesses
expect_equal "a run on can0 that is down ends with status 0" 0 "$status"
expect_match "can0 runs at the template's rate during the run" 'bitrate 500000 ' "$during"
expect_match "and is up" '[<,]UP[,>]' "$during"
expect_match "its sample point is the template's, as near as the controller's quanta come" 'sample-point 0\.7[5-9]|sample-point 0\.8' "$during"
expect_equal "what can1 saw is what the table counts, identifier by identifier" "$(frames_per_id seen)" \
  "$(table_counts table.tsv)"
expect_match "can0 is down again after the run" 'state DOWN' "$(ip link show can0)"
expect_equal "at the rate it was found at" "$before" "$(ip -details link show can0 | grep -E 'bitrate|tq ')"
note "pellarin --headless --port can0 --template bench.ini --seconds 3 --adapter-log --can-log"
while IFS= read -r line; do note "  $line"; done <err.txt
while IFS= read -r line; do note "  $line"; done <table.tsv
note "candump -L can1, frames per identifier: $(frames_per_id seen | tr '\n' ' ')"
note "candump -L can1, the first lines:"
head -n 4 seen | while IFS= read -r line; do note "  $line"; done
note "the log's beginning:"
tr -d '\r' <"$(ls ./*.log | head -n 1)" | grep -v 'TxD\|RxD' | head -n 6 | while IFS= read -r line; do note "  $line"; done
tr -d '\r' <"$(ls ./*.log | head -n 1)" | grep 'TxD\|RxD' | head -n 3 | while IFS= read -r line; do note "  $line"; done
rm -f ./*.log

# Up at another rate: refused, and left as it is.
can_up can0 250000
out=$("$PELLARIN" --headless --port can0 --template bench.ini --seconds 1 2>&1 >/dev/null)
expect_equal "can0 up at another rate: status 1" 1 "$?"
expect_match "the error names both rates" 'last error: can0 runs at 250000 b/s, the template at 500000 b/s/-$' "$out"
after=$(ip -details link show can0)
expect_match "can0 is left up" '[<,]UP[,>]' "$after"
expect_match "at its own rate" 'bitrate 250000 ' "$after"

# Up at the template's rate: used as it is, and left up.
can_up can0 500000
witness can1 seen2
"$PELLARIN" --headless --port can0 --template bench.ini --seconds 2 >table2.tsv 2>err2.txt
expect_equal "can0 up at the template's rate: status 0" 0 "$?"
stop_witnesses
expect_equal "its counts match can1's" "$(frames_per_id seen2)" "$(table_counts table2.tsv)"
expect_match "can0 is left up after the run" '[<,]UP[,>]' "$(ip link show can0)"

# Down, and an ordinary user: told the command.
ip link set can0 down
out=$(cd /home/bench && as_user "$PELLARIN" --headless --port can0 --template bench.ini --seconds 1 2>&1 >/dev/null)
expect_equal "an ordinary user on can0 that is down: status 1" 1 "$?"
expect_match "the error names the interface, the rate and the command" \
  'last error: can0 is down; as root: ip link set can0 up type can bitrate 500000/-$' "$out"
expect_match "can0 is left down" 'state DOWN' "$(ip link show can0)"

# A rate the controller cannot take: refused by the kernel, said so, and
# not asked again and again.
sed '2s/500000/3/' bench.ini >slow.ini
out=$("$PELLARIN" --headless --port can0 --template slow.ini --seconds 1 --adapter-log --log-dir . 2>&1 >/dev/null)
expect_equal "a rate can0 cannot run at: status 1" 1 "$?"
expect_match "the error says can0 did not take it" 'last error: can0 did not take 3 b/s/' "$out"
expect_match "with the kernel's own reason" 'did not take 3 b/s/Numerical argument out of domain$' "$out"
expect_equal "standard error holds the status lines and the program's own, nothing else" "" \
  "$(printf '%s\n' "$out" | grep -vE '^[0-9]+\.[0-9]{3} |^pellarin(-cli)?: |^bus load ')"
expect_equal "and asks the kernel once in the run, not at every attempt" 1 "$(cat ./*.log | grep -c 'SET: BAUD=3b/s')"
expect_match "the run tried again all the same" '^[2-9]' "$(cat ./*.log | grep -c 'Close can0')"
expect_match "can0 is left down" 'state DOWN' "$(ip link show can0)"
