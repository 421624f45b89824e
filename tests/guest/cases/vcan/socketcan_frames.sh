# pellarin on vcan0 through SocketCAN: 11- and 29-bit frames, periods and
# period 0, an empty frame, a frame switched off, counters and checksums;
# what the table counts is what candump saw, identifier by identifier, and
# the bytes on the wire are the template's with the rules applied.
vcan_up vcan0
cat >bench.ini <<'T'
Frames on vcan0
500000
4
2
200
393
10
10
1 0014 00000123 11 22 33
1 0032 80012345 DE AD BE EF
1 0000 00000456 01
0 0014 00000789 77
1 0064 00000555 --
1 000A 00000300 00 00 11 22              counter=1.0/4 checksum=0:xor
1 000A 80000301 00 00 11 22 33 44 55 66  counter=1.0/4:0-14 checksum=0:crc8h2f@1234
T
witness vcan0 seen
"$PELLARIN" --headless --port vcan0 --template bench.ini --seconds 3 --adapter-log --can-log --log-dir . \
  >table.tsv 2>err.txt
status=$?
stop_witnesses
expect_equal "a run on vcan0 ends with status 0" 0 "$status"
expect_match "it reaches Exchange" '^[0-9.]+ Exchange$' "$(cat err.txt)"
expect_equal "the table counts what candump saw, identifier by identifier" "$(frames_per_id seen)" \
  "$(table_counts table.tsv)"
expect_equal "a frame switched off never goes out" 0 "$(count_frames seen 789)"
expect_equal "the period-0 frame goes out more often than any other" 456 \
  "$(frames_per_id seen | sort -k2 -n | tail -n 1 | cut -d' ' -f1)"
expect_equal "the 11-bit frame's bytes" "112233" "$(data_of seen 123 | sort -u)"
expect_equal "the 29-bit frame's bytes" "DEADBEEF" "$(data_of seen 00012345 | sort -u)"
expect_equal "the empty frame is empty" "" "$(data_of seen 555 | sort -u)"
note "table: $(tr '\t\n' ' |' <table.tsv)"
note "candump: $(frames_per_id seen | tr '\n' '|')"

# The counter steps by one from frame to frame on the wire, and the
# checksum covers the counter: XOR of bytes 1 to 3; CRC-8 (2Fh) over the
# data identifier 1234h (34h, 12h) and bytes 1 to 7.
check_rules() {
  awk -v kind="$1" -v top="$2" '
    function hex(s,   i, v) { v = 0; for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789ABCDEF", substr(s, i, 1)) - 1; return v }
    function crc(c, b,   i) { c = xor(c, b); for (i = 0; i < 8; i++) c = and(c, 128) ? and(xor(lshift(c, 1), 47), 255) : and(lshift(c, 1), 255); return c }
    {
      n = length($0) / 2; for (i = 0; i < n; i++) d[i] = hex(substr($0, 2 * i + 1, 2))
      counter = and(d[1], 15)
      if (NR > 1 && counter != (last == top ? 0 : last + 1)) { print "frame " NR ": counter " counter " after " last; bad = 1 }
      last = counter
      if (kind == "xor") want = xor(xor(d[1], d[2]), d[3])
      else { c = crc(crc(255, 52), 18); for (i = 1; i < n; i++) c = crc(c, d[i]); want = xor(c, 255) }
      if (d[0] != want) { print "frame " NR ": checksum " d[0] " not " want; bad = 1 }
    }
    END { if (NR < 10) print "only " NR " frames"; exit bad || NR < 10 }'
}
out=$(data_of seen 300 | check_rules xor 15 2>&1)
expect_equal "counter and XOR checksum on the wire" "" "$out"
out=$(data_of seen 00000301 | check_rules crc8h2f 14 2>&1)
expect_equal "counter 0 to 14 and CRC-8 2Fh checksum on the wire" "" "$out"

# The adapter log: what was written to the socket and what came back.
log=$(cat ./*.log)
expect_match "the log names the interface" 'Open vcan0 SocketCAN' "$log"
expect_match "a frame written" 'TxD: 123 \[3\] 11 22 33 ' "$log"
expect_match "its confirmation" 'RxD: 00012345 \[4\] DE AD BE EF ' "$log"
expect_equal "a CAN log line for every frame counted" "$(awk -F'\t' 'NR > 1 { n += $5 } END { print n }' table.tsv)" \
  "$(grep -c 'TxD(CAN' ./*.log)"
