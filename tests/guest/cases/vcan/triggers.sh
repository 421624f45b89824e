# Frames that answer what a run hears on vcan0, cansend playing the device
# and candump the witness: each trigger answered once, at its delay, with
# its counter and checksum, as many as the table counts; a mask and a data
# pattern; a condition on a signal of a database; bytes and a signal
# followed from the last frame heard; a frame sent while an identifier is
# silent; and a script that sends a request, waits for its response and
# asks for a frame five times.
vcan_up vcan0
cat >device.dbc <<'D'
VERSION ""
NS_ :
BS_:
BU_: Tester Rest
BO_ 512 Engine: 8 Tester
 SG_ Speed : 0|16@1+ (0.25,0) [0|16383.75] "rpm" Rest
BO_ 513 Mirror: 4 Rest
 SG_ Speed : 8|16@1+ (0.5,0) [0|32767.5] "rpm" Tester
BO_ 514 Alarm: 1 Rest
 SG_ Level : 0|8@1+ (1,0) [0|255] "" Tester
D
# Frame 1 answers 7DF#0201 after 20 ms, a counter in byte 6 and the xor of
# bytes 0 to 6 in byte 7; frame 2 any 10xh whose bytes 0 and 2 are 11 and
# 33; frame 3 each Engine with Speed at 3000 rpm or more; frame 4 follows
# Engine's Speed (0.25 rpm a bit there, 0.5 here); frame 5 bytes 0 and 1
# of 210h into its bytes 2 and 3; frame 6 goes while 300h is silent 300 ms.
printf '%s\r\n' "Answers" 500000 4 2 200 393 10 10 \
  "1 0064 00000100 11 22" \
  "1 0000 ON 000007E8 06 41 00 00 00 00 00 00  counter=6.0/4 checksum=7:xor on=7DF#0201 delay=20" \
  "1 0000 ON 00000600 AA  on=100/7F0#11**33" \
  "1 0000 ON 00000202 01  on=Engine.Speed>=3000 message=Alarm database=device.dbc" \
  "1 0031 00000201 00 00 00 00             follow=Engine.Speed message=Mirror database=device.dbc" \
  "1 0031 00000400 00 00 00 00             follow=210:0-1@2" \
  "1 0031 ON 00000500 FA  absent=300:300" >answers.ini

witness vcan0 seen
"$PELLARIN" --headless --port vcan0 --template answers.ini >table.tsv 2>err.txt &
run=$!
wait_for_line err.txt 'Exchange$' 30 || not_ok "the run" "never reached Exchange: $(one_line "$(cat err.txt)")"
i=0
while [ $i -lt 20 ]; do
  cansend vcan0 7DF#0201
  cansend vcan0 7DF#0209
  sleep 0.05
  i=$((i + 1))
done
for frame in 105#112233 105#112234 115#112233 10F#11AA33FF 200#E02E000000000000 200#DF2E000000000000 \
             200#0040000000000000 210#ABCD; do
  cansend vcan0 "$frame"
  sleep 0.1
done
i=0
while [ $i -lt 10 ]; do
  cansend vcan0 300#01
  sleep 0.1
  i=$((i + 1))
done
sleep 1
kill -TERM $run
wait $run
status=$?
stop_witnesses
expect_equal "the run ends with status 0" 0 "$status"
table_sent() { awk -F'\t' -v k="$1" '$1 == k { print $5 }' table.tsv; }
expect_equal "each 7DF#0201 answered once, as the table counts" "20 20" \
  "$(count_frames seen 7E8) $(table_sent 1)"
# after FIRST SECOND: the times from each frame matching FIRST to the
# next frame matching SECOND, in milliseconds, one a line.
after() {
  awk -v first="$1" -v second="$2" '{ t = substr($1, 2, length($1) - 2) }
    $3 ~ first { at = t; owed = 1; next } $3 ~ second && owed { printf "%.3f\n", (t - at) * 1000; owed = 0 }' seen
}
expect_equal "every answer its 20 ms or more after its trigger (the kernel's time stamps)" "" \
  "$(after '^7DF#0201$' '^7E8#' | awk '$1 < 20')"
note "answers after their triggers, least and most, ms: $(after '^7DF#0201$' '^7E8#' | sort -n | sed -n '1p;$p' | tr '\n' ' ')"
expect_equal "the counter one step further and the checksum right in each answer" "" \
  "$(data_of seen 7E8 | awk 'function byte(s, i) { return index("0123456789ABCDEF", substr(s, 2 * i + 1, 1)) * 16 +
                                                        index("0123456789ABCDEF", substr(s, 2 * i + 2, 1)) - 17 }
      { x = 0; for (i = 0; i < 7; i++) x = xor(x, byte($1, i))
        if (byte($1, 6) % 16 != (NR - 1) % 16 || byte($1, 7) != x) print NR, $1 }')"
expect_equal "mask and pattern: 105#112233 and 10F#11AA33FF answered, 105#112234 and 115#112233 not" 2 \
  "$(count_frames seen 600)"
expect_equal "a signal's condition: Speed 3000 and 4096 rpm answered, 2999.75 rpm not" 2 "$(count_frames seen 202)"
expect_equal "a signal followed: own data before Engine was heard, its Speed in Mirror's scaling after" \
  "00000000 00701700 00002000" "$(data_of seen 201 | uniq | tr '\n' ' ' | sed 's/ $//')"
expect_equal "bytes followed: 210's first two in bytes 2 and 3 once heard" "00000000 0000ABCD" \
  "$(data_of seen 400 | uniq | tr '\n' ' ' | sed 's/ $//')"
# The absence frame: never within 300 ms of a 300h heard, and sent again
# after the last one.
expect_equal "the absence frame never within 300 ms after 300h was heard" "" \
  "$(awk '{ t = substr($1, 2, length($1) - 2) } $3 ~ /^300#/ { last = t } $3 ~ /^500#/ && last != "" && t - last < 0.3 { print t - last }' seen)"
expect_equal "the absence frame sent while 300h was silent at the end" yes \
  "$(awk '$3 ~ /^300#/ { n = 0 } $3 ~ /^500#/ { n++ } END { print (n >= 5 ? "yes" : "no: " n) }' seen)"

# A script: frame 0 (switched off) is the request, which the device answers;
# the script waits for the answer, then asks for frame 1 five times.
printf '%s\r\n' "Request" 500000 4 2 200 393 10 10 "0 0000 000007E0 02 01 0D" "0 0013 00000220 AA" >request.ini
printf 'send 0\nwait 7E8#0341 5000\nsend 1 5\nwait 7FF 400\nstop\n' >script
candump -n 1 vcan0,7E0:7FF >request-heard 2>&1 &
listener=$!
wait_listening $listener || not_ok "the device" "candump never listened"
( wait_for_line request-heard '7E0' 30 && cansend vcan0 7E8#03410D3C ) &
device=$!
witness vcan0 seen-script
"$PELLARIN" --headless --port vcan0 --template request.ini --control script >table-script.tsv 2>err-script.txt
status=$?
stop_witnesses
kill "$listener" 2>/dev/null
wait $device $listener 2>/dev/null
expect_equal "the script's run ends with its stop line, status 0" 0 "$status"
expect_match "the wait says the response it heard, with its line" \
  '^pellarin-cli: control line 2: heard \([0-9]+\.[0-9]{6}\) vcan0 7E8#03410D3C, [0-9.]+ ms after the wait began$' \
  "$(cat err-script.txt)"
expect_match "and a wait that nothing answers says so" \
  '^pellarin-cli: control line 4: nothing that matches 7FF was heard within 400 ms$' "$(cat err-script.txt)"
expect_equal "request once, response once, frame 1 five times, on the wire and in the table" "1 1 5 1 5" \
  "$(count_frames seen-script 7E0) $(count_frames seen-script 7E8) $(count_frames seen-script 220) $(
    awk -F'\t' '$1 == 0 { a = $5 } $1 == 1 { b = $5 } END { print a, b }' table-script.tsv)"
note "the script's exchange: $(grep -E ' (7E0|7E8)#' seen-script | tr '\n' '|')"
