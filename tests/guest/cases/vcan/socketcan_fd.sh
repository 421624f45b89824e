# pellarin on vcan0 with CAN FD frames: every FD length with and without
# bit-rate switch, a 64-byte frame with a counter and a checksum in byte 63,
# one steered through --control; the table counts what candump saw,
# identifier by identifier, with the flags as candump shows them.  A vcan
# of the classic MTU is refused at Start, before anything is sent.
ip link add vcan0 type vcan
ip link set vcan0 mtu 72
ip link set vcan0 up
lengths="0 1 2 3 4 5 6 7 8 12 16 20 24 32 48 64"
spaced() { if [ "$1" -eq 0 ]; then echo --; else bytes_hex "$@" | sed 's/../& /g; s/ $//'; fi; }
ids() { for n in $lengths; do printf '%03X ' $(($1 + n)); done; }
{
  printf 'FD frames\n500000\n4\n2\n200\n393\n10\n10\n'
  for n in $lengths; do printf '1 0032 FD+BRS %08X %s\n' $((0x200 + n)) "$(spaced "$n" "$n")"; done
  for n in $lengths; do printf '1 0032 FD %08X %s\n' $((0x300 + n)) "$(spaced "$n" "$n")"; done
  printf '1 0014 FD+BRS 000004C0 %s  counter=0.0/4 checksum=63:xor\n' "$(spaced 64 16)"
  printf '1 0064 FD 000004E0 %s\n' "$(spaced 12)"
  printf '1 0064 00000123 11 22 33\n'
} >fd.ini

mkfifo control
witness vcan0 seen
"$PELLARIN" --headless --port vcan0 --template fd.ini --control control --adapter-log --log-dir . \
  >table.tsv 2>err.txt &
run=$!
wait_for_line seen 'vcan0 4E0##' 10 || not_ok "frame 33 goes out" "never seen on the wire"
echo "data 33 $(bytes_hex 64 | sed 's/../5A /g; s/ $//')" >control
wait_for_line seen "vcan0 4E0##[04]$(bytes_hex 64 | sed 's/../5A/g')\$" 10 || not_ok "data 33: 64 bytes" "never seen on the wire"
echo 'kind 33 fd+brs' >control
wait_for_line seen "vcan0 4E0##[15]$(bytes_hex 64 | sed 's/../5A/g')\$" 10 || not_ok "kind 33 fd+brs" "never seen on the wire"
sleep 1
echo stop >control
wait "$run"
status=$?
stop_witnesses
expect_equal "an FD run on vcan0 ends with status 0" 0 "$status"
expect_match "it reaches Exchange" '^[0-9.]+ Exchange$' "$(cat err.txt)"
expect_equal "the table counts what candump saw, identifier by identifier" "$(frames_per_id seen)" \
  "$(table_counts table.tsv)"
expect_equal "every frame went out" "$(echo 123 $(ids 0x200) $(ids 0x300) 4C0 4E0)" \
  "$(echo $(frames_per_id seen | cut -d' ' -f1))"
lengths_seen() { for id in $(ids "$1"); do lengths_of seen "$id" | sort -u | tr '\n' ' '; done; }
expect_equal "each FD frame with its length" "$lengths $lengths " "$(lengths_seen 0x200)$(lengths_seen 0x300)"
data_seen() { for id in $(ids "$1"); do data_of seen "$id" | sort -u | tr '\n' '|'; done; }
expected_data=""
for n in $lengths; do expected_data="$expected_data$(bytes_hex "$n" "$n")|"; done
expect_equal "and its bytes" "$expected_data$expected_data" "$(data_seen 0x200)$(data_seen 0x300)"
brs_seen() { for id in $(ids "$1"); do brs_of seen "$id" | sort -u | tr '\n' ' '; done; }
expect_equal "bit-rate switch where the template has FD+BRS, none where FD" \
  "$(echo $lengths | sed 's/[0-9][0-9]*/1/g') $(echo $lengths | sed 's/[0-9][0-9]*/0/g') " \
  "$(brs_seen 0x200)$(brs_seen 0x300)"
expect_equal "the classic frame beside them" "- 112233" "$(flags_of seen 123 | sort -u) $(data_of seen 123 | sort -u)"
# Byte 0's low nibble steps by one from frame to frame; byte 63 is the XOR
# of bytes 0 to 62.
rules_broken=$(data_of seen 4C0 | awk '
  function hex(s,   i, v) { v = 0; for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789ABCDEF", substr(s, i, 1)) - 1; return v }
  {
    if (length($0) != 128) { print NR ": length " length($0) / 2; next }
    x = 0; for (i = 0; i < 63; i++) x = xor(x, hex(substr($0, 2 * i + 1, 2)))
    if (x != hex(substr($0, 127, 2))) print NR ": checksum"
    c = and(hex(substr($0, 1, 2)), 15)
    if (NR > 1 && c != (last + 1) % 16) print NR ": counter " last " then " c
    last = c
  }' | head -n 3)
expect_equal "frame 4C0's counter steps and its checksum in byte 63 covers it" "" "$rules_broken"
expect_equal "frame 33's data and kind, before and after the edits" "0 $(bytes_hex 12)|0 $(bytes_hex 64 | sed 's/../5A/g')|1 $(bytes_hex 64 | sed 's/../5A/g')|" \
  "$(witness_frames seen | awk '$1 == "4E0" { print (index("0123456789ABCDEF", $2) - 1) % 2, $3 }' | uniq | tr '\n' '|')"
note "candump -L vcan0's flags: FD+BRS $(flags_of seen 240 | sort -u | tr '\n' ' ')FD $(flags_of seen 340 | sort -u | tr '\n' ' ')"
note "candump -L vcan0, a few lines:"
grep -E ' (208|340|4C0)##' seen | head -n 3 | while IFS= read -r line; do note "  $line"; done
note "the adapter log: $(tr -d '\r' <"$(ls ./*.log | head -n 1)" | grep -m 2 'TxD: 240\|RxD: 240' | tr '\n' '|')"

# The classic MTU: refused at Start, naming the first FD frame and the
# command; nothing goes out.
vcan_up vcan1 16
witness vcan1 seen1
out=$("$PELLARIN" --headless --port vcan1 --template fd.ini --seconds 1 2>&1 >/dev/null)
status=$?
stop_witnesses
expect_equal "an FD run on vcan1 of the classic MTU: status 2" 2 "$status"
expect_match "the refusal names the frame and the command" \
  'line 8: the frame with identifier 200h is a CAN FD frame, and vcan1 carries classic frames only \(MTU 16\); as root: ip link set vcan1 mtu 72\.$' "$out"
expect_equal "nothing went out on vcan1" "" "$(cat seen1)"
# FD frames switched off stop nothing.
sed '9,42s/^1 /0 /' fd.ini >off.ini
"$PELLARIN" --headless --port vcan1 --template off.ini --seconds 1 >table1.tsv 2>/dev/null
expect_equal "with its FD frames off the same template runs on vcan1" 0 "$?"
