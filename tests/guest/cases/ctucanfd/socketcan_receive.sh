# What a run on can0 of the emulated CTU CAN FD card hears: cangen's frames
# on can1 come from the bus, beside can0's own frames that the controller
# confirmed, in the order and with the times candump on can0 gives them;
# the summary shows the controller's state and error counters as the
# kernel's link gives them (QEMU's core says "stopped" while it runs,
# with both counters at 0).  And a run that only listens brings a can0
# that is down up at the rate it is set to, and takes it down again after.
printf '%s\r\n' "Beside can1" 500000 4 2 200 393 10 10 \
  "1 000A 000007F0 11 22 33" \
  "1 0014 FD+BRS 81ABCDE0 00 01 02 03 04 05 06 07 08 09 0A 0B" >beside.ini

canfd_up can0 500000 2000000
canfd_up can1 500000 2000000
witness can0 seen
"$PELLARIN" --headless --port can0 --template beside.ini --data-bit-rate 2000000 --receive rx.log --log-dir . \
  >table.tsv 2>err.txt &
run=$!
wait_for_line err.txt 'Exchange$' 20
cangen can1 -f -b -I i -L r -D r -g 5 -n 100
cangen can1 -e -I i -L r -D r -g 5 -n 100
sleep 0.3
# "controller stopped, tx errors 0, rx errors 0", as ip says it.
controller=$(ip -details link show can0 |
  sed -n 's/.* state \([A-Z-]*\) (berr-counter tx \([0-9]*\) rx \([0-9]*\)).*/controller \1, tx errors \2, rx errors \3/p' |
  tr 'A-Z' 'a-z' | sed 's/sleeping/stopped/')
kill -TERM "$run"
wait "$run"
status=$?
stop_witnesses
expect_equal "beside can1: the run ends with status 0" 0 "$status"
expect_equal "every frame on can0, in candump's order, with its time, identifier, flags and data" \
  "$(received_frames seen)" "$(received_frames rx.log)"
expect_equal "can1's 200 frames marked R" 200 "$(marked rx.log R | wc -l)"
marked rx.log T >own.log
expect_equal "can0's own frames marked T, as many as the table counts" "$(table_counts table.tsv)" \
  "$(frames_per_id own.log)"
expect_match "the summary counts can1's frames" '^received 200 identifiers, 200 frames, none lost$' "$(cat err.txt)"
expect_equal "the controller's state and error counters, as the kernel tells them" "$controller" \
  "$(grep '^controller ' err.txt)"
note "$(grep -E '^(received|controller)' err.txt | tr '\n' '|')"

# Only listening, on a can0 that is down: up at the rate it keeps, down
# again after.
ip link set can0 down
"$PELLARIN" --headless --port can0 --receive rx-listen.log >out-listen.txt 2>err-listen.txt &
run=$!
wait_for_line err-listen.txt 'Exchange$' 20
# The witness once can0 is up: candump ends on an interface that is down.
witness can0 seen-listen
during=$(ip -details link show can0)
cangen can1 -I i -L 8 -D i -g 5 -n 50
sleep 0.3
# Before the run takes can0 down.
stop_witnesses
kill -TERM "$run"
wait "$run"
status=$?
expect_equal "listening on can0: the run ends with status 0" 0 "$status"
expect_match "can0 is up meanwhile, at its rate" '<[A-Z,_-]*[<,]UP[,>].*bitrate 500000 ' "$(one_line "$during")"
expect_match "and down again after" 'state DOWN' "$(ip link show can0)"
expect_equal "listening on can0: what can1 sent" "$(received_frames seen-listen)" "$(received_frames rx-listen.log)"
expect_equal "listening on can0: 50 frames, none sent" "50 0" "$(marked rx-listen.log R | wc -l) $(marked rx-listen.log T | wc -l)"
expect_equal "listening: no table on standard output" "" "$(cat out-listen.txt)"
