# What pellarin-cli hears through an slcan adapter: can-utils' slcanpty over
# vcan0 is the adapter, and cangen the other nodes.  The run's CAN log in
# candump's form marks every line: the frames cangen put on vcan0 are its R
# lines, frame for frame and in order as a witness on vcan0 saw them (11-
# and 29-bit, data and remote frames), and its own frames are its T lines,
# as many as its table counts.

vcan_up vcan0 16
slcanpty_up vcan0 /tmp/slcan-rx
witness vcan0 seen

printf 'Guest receive\r\n500000\r\n4\r\n2\r\n238\r\n393\r\n100\r\n100\r\n%s\r\n' "1 0013 00000123 11 22 33" >t.ini
mkdir logs
"$PELLARIN" --headless --port /tmp/slcan-rx --kind slcan --template t.ini --can-log --log-format candump \
  --log-dir logs >sent.tsv 2>run.err &
run=$!
if wait_for_line run.err ' Exchange$' 30; then
  cangen vcan0 -n 60 -g 5 -I 2A0 -L 8
  cangen vcan0 -n 60 -g 5 -e -I 1ABCDEF0 -L i
  cangen vcan0 -n 20 -g 5 -R -I 7FE -L 3
  # The log is written when the run ends: slcanpty is given a generous
  # while to pass on cangen's last frames.
  sleep 3
else
  not_ok "the run reaches Exchange" "$(one_line "$(cat run.err)")"
fi
kill -TERM "$run"
wait "$run"
status=$?
stop_witnesses

expect_equal "the run ends with status 0" 0 "$status"
log=$(cat logs/*.log)
expect_equal "every line of the CAN log is marked R or T" 0 "$(printf '%s\n' "$log" | grep -cvE ' [RT]$')"
# The frames as candump -L writes them: ID#DATA, ID#R3.
heard=$(printf '%s\n' "$log" | awk '$4 == "R" { print $3 }')
others=$(awk '{ split($3, f, "#") } f[1] != "123" { print $3 }' seen)
printf '%s\n' "$heard" >heard.txt
printf '%s\n' "$others" >others.txt
if [ "$heard" = "$others" ]; then ok "the R lines are the other nodes' frames on vcan0, frame for frame"
else not_ok "the R lines are the other nodes' frames on vcan0, frame for frame" "$(one_line "$(diff others.txt heard.txt | head -8)")"; fi
expect_equal "all 140 of them" 140 "$(printf '%s\n' "$heard" | grep -c .)"
expect_equal "the T lines are the frames the table counts" "$(awk -F'\t' 'NR == 2 { print $5 }' sent.tsv)" \
  "$(printf '%s\n' "$log" | grep -c ' 123#112233 T$')"
expect_equal "and the frames of 123 on vcan0" "$(count_frames seen 123)" "$(printf '%s\n' "$log" | grep -c ' 123#112233 T$')"
