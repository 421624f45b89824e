# An ordinary user (no CAP_NET_ADMIN) with CAN FD frames on can0 of the
# emulated CTU CAN FD card.  Down with FD off, the run may not set it up:
# it is refused at Start, naming the frame and the command that sets can0
# up for CAN FD, and can0 is left as it was.  Once root has set it up, the
# same user's run sends the FD frames, as can1 on the same bus sees them.
{
  printf 'FD as a user\n500000\n4\n2\n200\n393\n10\n10\n'
  printf '1 0010 FD+BRS 00000321 01 02 03 04 05 06 07 08 09 0A 0B 0C\n'
  printf '1 0020 FD 00000322 %s\n' "$(bytes_hex 24 7 | sed 's/../& /g; s/ $//')"
} >/home/bench/fd.ini
chown bench /home/bench/fd.ini
timing() { ip -details link show can0 | grep -E '<|bitrate|tq ' | sed 's/ qdisc [^ ]*//'; }

ip link set can0 down
ip link set can0 type can bitrate 250000 fd off
before=$(timing)
out=$(cd /home/bench && as_user "$PELLARIN" --port can0 --template fd.ini --data-bit-rate 2000000 --seconds 1 2>&1 >/dev/null)
expect_equal "an ordinary user's FD run on a down can0 with FD off: status 2" 2 "$?"
expect_match "the refusal names the frame and the command that sets can0 up for CAN FD" \
  'the frame with identifier 321h is a CAN FD frame, and can0 carries classic frames only \(MTU 16\); as root: ip link set can0 up type can bitrate 500000 dbitrate 2000000 fd on\.$' "$out"
expect_equal "can0 is left down, with its timing and FD off" "$before" "$(timing)"

canfd_up can0 500000 2000000
canfd_up can1 500000 2000000
witness can1 seen
(cd /home/bench && as_user "$PELLARIN" --port can0 --template fd.ini --data-bit-rate 2000000 --seconds 2) \
  >table.tsv 2>err.txt
status=$?
stop_witnesses
expect_equal "once root has set can0 up for CAN FD, the user's run ends with status 0" 0 "$status"
expect_equal "can1 saw both frames" "321 322" "$(frames_per_id seen | awk '$2 > 0 { print $1 }' | tr '\n' ' ' | sed 's/ $//')"
expect_equal "what can1 saw is what the table counts, identifier by identifier" "$(frames_per_id seen)" \
  "$(table_counts table.tsv)"
expect_equal "with bit-rate switch on the FD+BRS frame only" "1 0" \
  "$(brs_of seen 321 | sort -u | tr '\n' ' ')$(brs_of seen 322 | sort -u)"
