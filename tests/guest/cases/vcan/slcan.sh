# Kind slcan against independent implementations of the adapter's side.
#
# 1. pellarin --kind slcan on slcanpty's terminal over vcan0, candump as the
#    witness: the frames on vcan0 are exactly those the table counts, while
#    frames from the bus come back through the adapter the whole time.
# 2. The kernel's own slcan driver on pellarin-emu's terminal (slcan0): the
#    frame lines a program's frames become there are the lines pellarin
#    writes for the same frames, and the frames of the emulator's bus reach
#    candump through the kernel.

# The table's count for an identifier as the template writes it.
sent_of() { awk -F'\t' -v id="$2" 'NR > 1 && $2 == id { print $5 }' "$1"; }

# The recorded command lines of pellarin-emu (<nanos> <baud> <raw> <hex>),
# as hex, one a line.
lines_of() { cut -d' ' -f4- "$1"; }

# has_read PID N: the process has read N bytes in all (pellarin-emu reads
# nothing but the commands on its line).
has_read() { [ "$(awk '$1 == "rchar:" { print $2 }' "/proc/$1/io")" -ge "$2" ]; }

# --- 1. Through slcanpty.
vcan_up vcan0
slcanpty_up vcan0 /tmp/slcan-app
witness vcan0 seen

printf 'Guest slcan\r\n500000\r\n4\r\n2\r\n238\r\n393\r\n100\r\n100\r\n%s\r\n%s\r\n%s\r\n' \
  "1 000A 00000123 11 22 33" "1 0014 80012345 DE AD BE EF" "1 0005 00000456 --" >t.ini
# Another node's frames, which slcanpty passes to the adapter's terminal.
cangen vcan0 -g 5 -I 7FF -L 8 >/dev/null 2>&1 &
other=$!
mkdir logs
"$PELLARIN" --headless --port /tmp/slcan-app --kind slcan --template t.ini --seconds 3 --adapter-log \
  --log-dir logs >sent.tsv 2>run.err
status=$?
kill "$other"
stop_witnesses

expect_equal "pellarin through slcanpty ends with status 0" 0 "$status"
note "pellarin said: $(one_line "$(cat run.err)")"
# A frame counts once its answer is in.  On a busy machine an answer can
# come too late ("no answer to a frame"): that frame went out, uncounted,
# so the bus then holds at least the frames counted and at most those
# written (the adapter log's TxD lines); otherwise exactly those counted.
written_of() {
  cat logs/*.log | grep -c "TxD: $(printf '%s' "$1" | hexdump -v -e '1/1 "%02X "')"
}
expect_counted() {  # NAME TABLE-ID WITNESS-ID LINE-START
  local counted seen written
  counted=$(sent_of sent.tsv "$2")
  seen=$(count_frames seen "$3")
  written=$(written_of "$4")
  if grep -q 'no answer to a frame' run.err; then
    if [ "$counted" -le "$seen" ] && [ "$seen" -le "$written" ]; then ok "$1"
    else not_ok "$1" "$seen on the bus, $counted counted, $written written"; fi
  else
    expect_equal "$1" "$counted" "$seen"
  fi
}
expect_counted "the 11-bit frames on vcan0 are those counted" 00000123 123 t123
expect_counted "the 29-bit frames on vcan0 are those counted" 80012345 00012345 T00012345
expect_counted "the frames without data on vcan0 are those counted" 00000456 456 t456
if [ "$(sent_of sent.tsv 00000123)" -gt 0 ] 2>/dev/null; then ok "frames went out through slcanpty"
else not_ok "frames went out through slcanpty" "$(one_line "$(cat sent.tsv run.err)")"; fi
expect_equal "their data as sent" "112233 DEADBEEF" \
  "$(data_of seen 123 | sort -u | tr '\n' ' ')$(data_of seen 00012345 | sort -u)"
log=$(cat logs/*.log)
expect_match "slcanpty's way of answering is found" 'slcan: frames are (answered with|not answered)' "$log"
note "$(printf '%s\n' "$log" | grep -E -m 1 'slcan: frames' | cut -d' ' -f2-)"
expect_match "the other node's frames came through the adapter" 'Frames received from the bus: [1-9]' "$log"

# --- 2. The kernel's slcan driver on pellarin-emu's terminal.
"$PELLARIN_EMU" --kind slcan --babble --record emu.rec >emu.out 2>emu.err &
emu=$!
if ! wait_for_line emu.out '^/dev/pts/'; then
  not_ok "pellarin-emu offers a pseudo-terminal" "$(one_line "$(cat emu.out emu.err)")"
  return 0
fi
port=$(head -n 1 emu.out)
# S3: 100 kbit/s, a bus the emulated guest keeps up with.  The kernel
# names the interface can<n>; slcan0 is asked for.
expect "slcan_attach sets the rate, opens the channel and attaches" slcan_attach -s3 -o -n slcan0 "$port"
if ! wait_until 10 ip link show slcan0; then
  not_ok "the kernel makes slcan0" "$(one_line "$(ip link)")"
  return 0
fi
expect "slcan0 comes up" ip link set slcan0 up
# The emulator's bus never falls quiet, so this witness ends by itself
# after 20 frames rather than once it has caught up (and may well have
# them before it would count as listening).
candump -L -r 8388608 -n 20 slcan0 >kernel 2>kernel.err &
dump=$!
read_before=$(awk '$1 == "rchar:" { print $2 }' "/proc/$emu/io")
cansend slcan0 123#1122
cansend slcan0 12345678#DEADBEEF
cansend slcan0 7FF#
# 35 bytes of frame lines: the emulator has them once it has read as many.
wait_until 30 has_read "$emu" $((read_before + 35)) || note "pellarin-emu had not read the three frame lines"
wait_until 30 sh -c "! kill -0 $dump" || kill -TERM "$dump"
wait "$dump"
kill -TERM "$emu"
wait "$emu"

# The same frames through pellarin, to compare the lines with.
"$PELLARIN_EMU" --kind slcan --record ours.rec >ours.out 2>&1 &
ours=$!
if wait_for_line ours.out '^/dev/pts/'; then
  printf 'Same frames\r\n100000\r\n4\r\n2\r\n238\r\n393\r\n100\r\n100\r\n%s\r\n%s\r\n%s\r\n' \
    "1 0064 00000123 11 22" "1 0064 92345678 DE AD BE EF" "1 0064 000007FF --" >same.ini
  "$PELLARIN" --headless --port "$(head -n 1 ours.out)" --kind slcan --template same.ini --seconds 1 \
    >/dev/null 2>ours.err
  kill -TERM "$ours"
  wait "$ours"
fi
for frame in "74 31 32 33 32 31 31 32 32 0D" "54 31 32 33 34 35 36 37 38 34 44 45 41 44 42 45 45 46 0D" \
  "74 37 46 46 30 0D"; do
  expect_match "the kernel writes the line pellarin writes: $frame" "^$frame\$" "$(lines_of emu.rec)"
  expect_match "pellarin writes it: $frame" "^$frame\$" "$(lines_of ours.rec)"
done
# Frames of the emulator's bus, read by the kernel: all but the three sent.
from_bus=$(awk '{ split($3, f, "#") } f[1] != "123" && f[1] != "12345678" && f[1] != "7FF" { n++ } END { print n + 0 }' kernel)
if [ "$from_bus" -gt 0 ]; then ok "the emulator's bus frames reach candump through the kernel ($from_bus)"
else not_ok "the emulator's bus frames reach candump through the kernel" "$(one_line "$(cat kernel.err; head -5 kernel)")"; fi
