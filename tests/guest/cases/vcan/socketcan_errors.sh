# Error frames on vcan0, sent by a raw socket as a controller's driver would
# send them (the kernel takes a frame with CAN_ERR_FLAG from a socket and
# hands it to every socket that asked for error frames): the error line and
# the adapter log say what each means, the receive file holds each, the
# summary counts them by class and says the state they left, and the run
# goes on.
vcan_up vcan0
cat >bench.ini <<'T'
Errors
500000
4
2
200
393
10
10
1 0014 00000123 11 22 33
T
witness vcan0 seen
"$PELLARIN" --headless --port vcan0 --template bench.ini --adapter-log --log-dir . --receive rx.log \
  >table.tsv 2>err.txt &
run=$!
wait_for_line err.txt 'Exchange$' 10
# shown TEXT N: the error line TEXT has come N times.
shown() { [ "$(grep -c "error vcan0: $1/-\$" err.txt)" -ge "$2" ]; }
# ID: CAN_ERR_FLAG (20000000h) and the error class; cansend sets the 29-bit
# flag for an 8-digit identifier, which the class bits leave alone.
for frame in "no_ack:20000020#0000000000000000:no acknowledgement:1" \
             "bus_off:20000040#0000000000000000:bus-off:1" \
             "sja1000_no_ack:20000088#0000801900000000:no acknowledgement:2" \
             "restarted:20000100#0000000000000000:restarted:1" \
             "error_passive:20000004#0020000000000000:error-passive:1"; do
  name=${frame%%:*}
  rest=${frame#*:}
  expect "cansend of the $name error frame" cansend vcan0 "${rest%%:*}"
  # The status tick comes every 100 ms and shows the last error: each line
  # is waited for before the next frame goes, so that none hides another.
  rest=${rest#*:}
  wait_until 20 shown "${rest%:*}" "${rest##*:}"
done
# Ended as Ctrl+C ends it.
kill -TERM "$run"
wait "$run"
status=$?
stop_witnesses
errors=$(cat err.txt)
expect_match "no acknowledgement" '^[0-9.]+ error vcan0: no acknowledgement/-$' "$errors"
expect_equal "an SJA1000's missing acknowledgement reads the same" 2 "$(grep -c 'error vcan0: no acknowledgement/-$' err.txt)"
expect_match "bus-off" '^[0-9.]+ error vcan0: bus-off/-$' "$errors"
expect_match "restarted" '^[0-9.]+ error vcan0: restarted/-$' "$errors"
expect_match "error-passive" '^[0-9.]+ error vcan0: error-passive/-$' "$errors"
expect_equal "the run goes on through them and ends with status 0" 0 "$status"
expect_equal "its counts match candump's" "$(frames_per_id seen)" "$(table_counts table.tsv)"
log=$(cat ./*.log)
expect_match "the adapter log has each error frame" 'RxD\(error\): 00000040 \[8\] 00 00 00 00 00 00 00 00 \(bus-off\)' "$log"
expect_match "and the last error at the end of the run" ': vcan0: error-passive$' "$(cat ./*.log | tr -d '\r')"
expect_equal "the receive file holds each error frame, in candump's form" \
  "20000020#0000000000000000 20000040#0000000000000000 20000088#0000801900000000 20000100#0000000000000000 20000004#0020000000000000 " \
  "$(grep '^([0-9.]*) vcan0 2000' rx.log | cut -d' ' -f3 | tr '\n' ' ')"
expect_match "the summary counts them by class" \
  '^error frames: controller 1, protocol 1, no-ack 1, bus-off 1, bus-error 1, restarted 1$' "$errors"
expect_match "and says the state they left the controller in" '^controller error-passive$' "$errors"
