# The candump log pellarin writes is what canplayer replays: its frames go
# back onto vcan0 and a witness sees exactly the frames of the run, in order.
vcan_up vcan0
three_frames bench.ini
witness vcan0 sent
"$PELLARIN" --headless --port vcan0 --template bench.ini --seconds 2 --can-log --log-format candump \
  --log-dir . >table.tsv 2>err.txt
status=$?
stop_witnesses
expect_equal "a run that logs in candump form ends with status 0" 0 "$status"
logfile=$(ls ./*.log 2>/dev/null | head -n 1)
expect "the run wrote its candump log" test -s "$logfile"
expect_equal "the log holds the frames the witness saw, in order" "$(cut -d' ' -f2- sent)" \
  "$(cut -d' ' -f2- "$logfile")"

witness vcan0 replayed
canplayer -I "$logfile" >play.txt 2>&1
status=$?
stop_witnesses
expect_equal "canplayer reads the log" 0 "$status"
expect_equal "canplayer puts the run's frames back on vcan0, in order" "$(cut -d' ' -f3 sent)" \
  "$(cut -d' ' -f3 replayed)"
note "frames replayed: $(wc -l <replayed)"
