# What a run on vcan0 hears, against candump as the witness: cangen beside
# it as another program of this machine (classic and CAN FD, 11- and 29-bit,
# remote frames, BRS and ESI), the run's own frames marked T and as many as
# its table counts; a filter; a run that only listens; the interface
# deleted during a run and added again.  Some of the files go to the host,
# where python-can and canmatrix read them (tests/guest/witnesses).

# A template whose identifiers cangen's (counting up from 0) never reach.
printf '%s\r\n' "Beside cangen" 500000 4 2 200 393 10 10 \
  "1 000A 000007F0 11 22 33" \
  "1 0014 FD+BRS 81ABCDE0 00 01 02 03 04 05 06 07 08 09 0A 0B" \
  "1 0019 FD 000007F1 AA" >beside.ini

# run_beside NAME CANGEN-OPTIONS: a run on vcan0 with cangen beside it;
# the witness sees both.  Ends the run once cangen is done.
run_beside() {
  witness vcan0 "seen-$1"
  "$PELLARIN" --headless --port vcan0 --template beside.ini --receive "rx-$1.log" --log-dir . \
    >"table-$1.tsv" 2>"err-$1.txt" &
  local run=$!
  wait_for_line "err-$1.txt" 'Exchange$' 10
  # shellcheck disable=SC2086
  cangen vcan0 $2
  sleep 0.3
  kill -TERM "$run"
  wait "$run"
  echo $? >"status-$1"
  stop_witnesses
}

vcan_fd_up vcan0
run_beside mixed "-m -I i -L r -D r -g 4 -n 400"
expect_equal "beside cangen: the run ends with status 0" 0 "$(cat status-mixed)"
expect_equal "every frame of the bus, in candump's order, with its time, identifier, flags and data" \
  "$(received_frames seen-mixed)" "$(received_frames rx-mixed.log)"
expect_equal "cangen's 400 frames marked R" 400 "$(marked rx-mixed.log R | wc -l)"
marked rx-mixed.log T >own-mixed.log
expect_equal "the run's own frames marked T, as many as the table counts" "$(table_counts table-mixed.tsv)" \
  "$(frames_per_id own-mixed.log)"
# forms_missing FILE: the forms of frame none of FILE's frames has.
forms_missing() {
  for form in '^[0-9A-F]{3}#[0-9A-F]*$' '^[0-9A-F]{8}#[0-9A-F]*$' '#R' '##0' '##1' '##2' '##3'; do
    cut -d' ' -f3 "$1" | grep -qE -e "$form" || printf '%s ' "$form"
  done
}
expect_equal "classic and FD (BRS, ESI), 11- and 29-bit, remote frames among them" "" "$(forms_missing rx-mixed.log)"
expect_match "the summary counts cangen's frames, none lost" '^received 400 identifiers, 400 frames, none lost$' \
  "$(cat err-mixed.txt)"
expect_match "the summary has a row per identifier" '^(000|00000000)	[A-Za-z+]+	1	-	-	-	-$' \
  "$(cat err-mixed.txt)"
note "$(grep -m 1 '^received' err-mixed.txt)"
export_file mixed.log rx-mixed.log
export_file mixed-witness.log seen-mixed
export_file mixed-table.tsv table-mixed.tsv

# A filter: only identifier 7F0 and cangen's 00 to 0F, both directions.
witness vcan0 seen-filter
"$PELLARIN" --headless --port vcan0 --template beside.ini --receive rx-filter.log --filter '7F0:7FF,000:7F0' \
  --log-dir . >table-filter.tsv 2>err-filter.txt &
run=$!
wait_for_line err-filter.txt 'Exchange$' 10
cangen vcan0 -I i -L 2 -g 4 -n 48
sleep 0.3
kill -TERM "$run"
wait "$run"
stop_witnesses
ids=$(cut -d' ' -f3 rx-filter.log | sed 's/#.*//' | sort -u)
expect_equal "a filter takes only what it names: 000 to 00F and 7F0" "17 0" \
  "$(printf '%s\n' "$ids" | wc -l) $(printf '%s\n' "$ids" | grep -cvE '^(00[0-9A-F]|7F0)$')"
expect_equal "a filter: cangen's 16 of 48" 16 "$(marked rx-filter.log R | wc -l)"
expect_equal "a filter: the frames it takes are candump's" \
  "$(received_frames seen-filter | awk '$2 == "7F0" || $2 ~ /^0[0-9A-F]$/ || $2 ~ /^00[0-9A-F]$/')" \
  "$(received_frames rx-filter.log)"

# A run that only listens: no template, nothing sent, nothing on standard
# output but the frames when asked there; the run ends on SIGTERM.
witness vcan0 seen-listen
"$PELLARIN" --headless --port vcan0 --receive - >rx-listen.log 2>err-listen.txt &
run=$!
wait_for_line err-listen.txt 'Exchange$' 10
cangen vcan0 -e -f -b -I i -L r -D r -g 4 -n 200
sleep 0.3
kill -TERM "$run"
wait "$run"
status=$?
stop_witnesses
expect_equal "listening: the run ends with status 0" 0 "$status"
expect_equal "listening: standard output holds the frames, and only those" "$(received_frames seen-listen)" \
  "$(received_frames rx-listen.log)"
expect_equal "listening: nothing marked T" 0 "$(marked rx-listen.log T | wc -l)"
expect_match "listening: the summary" '^received 200 identifiers, 200 frames, none lost$' "$(cat err-listen.txt)"
expect_equal "listening: no bus load planned" "" "$(grep 'bus load' err-listen.txt)"

# The interface deleted during a run and added again: the run waits for
# it and hears on; the witnesses of both halves see what the file holds.
"$PELLARIN" --headless --port vcan0 --receive rx-gap.log >/dev/null 2>err-gap.txt &
run=$!
wait_for_line err-gap.txt 'Exchange$' 10
witness vcan0 seen-gap1
cangen vcan0 -I 100 -L 1 -D i -g 4 -n 30
stop_witnesses
ip link del vcan0
wait_for_line err-gap.txt 'No such device$' 10
vcan_fd_up vcan0
# Exchange again after the error.
wait_until 20 awk '/No such device$/ { e = NR } / Exchange$/ { x = NR } END { exit !(e && x > e) }' err-gap.txt
witness vcan0 seen-gap2
cangen vcan0 -I 200 -L 1 -D i -g 4 -n 30
stop_witnesses
sleep 0.3
kill -TERM "$run"
wait "$run"
expect_equal "deleted and added again: the run ends with status 0" 0 "$?"
expect_equal "deleted and added again: the frames before and after" \
  "$(received_frames seen-gap1; received_frames seen-gap2)" "$(received_frames rx-gap.log)"
note "$(one_line "$(cat err-gap.txt)")"

# Decoded lines, for canmatrix on the host: a message of a database and
# cangen's random bytes in it.
cat >engine.dbc <<'D'
VERSION ""

BU_: ECU

BO_ 291 Engine: 8 ECU
 SG_ Speed : 0|16@1+ (0.01,0) [0|655.35] "km/h" Vector__XXX
 SG_ Temperature : 16|8@1- (1,-40) [-168|87] "degC" Vector__XXX
 SG_ Gear : 24|3@1+ (1,0) [0|7] "" Vector__XXX
 SG_ Torque : 39|12@0- (0.5,0) [-1024|1023.5] "Nm" Vector__XXX

VAL_ 291 Gear 0 "Park" 1 "Reverse" 2 "Neutral" 3 "Drive" ;
D
"$PELLARIN" --headless --port vcan0 --receive rx-decoded.log --database engine.dbc --receive-format decoded \
  >/dev/null 2>err-decoded.txt &
run=$!
wait_for_line err-decoded.txt 'Exchange$' 10
cangen vcan0 -I 123 -L 8 -D r -g 4 -n 40
cangen vcan0 -I 124 -L 2 -g 4 -n 2
sleep 0.3
kill -TERM "$run"
wait "$run"
expect_equal "decoded: 42 lines" 42 "$(wc -l <rx-decoded.log)"
expect_equal "decoded: the message by its identifier, the others without" "Engine 40|- 2|" \
  "$(cut -f2 rx-decoded.log | uniq -c | awk '{ printf "%s %s|", $2, $1 }')"
expect_match "decoded: signals with their units and value names" \
  "	Speed=[0-9.]+ km/h	Temperature=-?[0-9]+ degC	Gear=[0-9]( [A-Za-z]+)?	Torque=-?[0-9.]+ Nm$" \
  "$(cat rx-decoded.log)"
export_file decoded.log rx-decoded.log
export_file engine.dbc engine.dbc
