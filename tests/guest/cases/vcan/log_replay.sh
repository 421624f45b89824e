# The candump log pellarin writes is what canplayer replays: its frames go
# back onto vcan0 and a witness sees exactly the frames of the run, in order;
# CAN FD frames too.  With the adapter log on as well, the two files share
# one name, each with its ending.
vcan_up vcan0
three_frames bench.ini
witness vcan0 sent
"$PELLARIN" --headless --port vcan0 --template bench.ini --seconds 2 --adapter-log --can-log --log-format candump \
  --log-dir . >table.tsv 2>err.txt
status=$?
stop_witnesses
expect_equal "a run that logs in candump form ends with status 0" 0 "$status"
logfile=$(ls ./*.candump.log 2>/dev/null | head -n 1)
expect "the run wrote its candump log" test -s "$logfile"
expect_equal "beside it the adapter log of the same name" "${logfile%.candump.log}.log" \
  "$(ls ./*.log | grep -v '\.candump\.log$')"
# A run on SocketCAN hears the bus: each line of its own frames is marked
# T (sent), as candump -L's readers take it.
expect_equal "the log holds the frames the witness saw, in order, each marked sent" "$(cut -d' ' -f2- sent | sed 's/$/ T/')" \
  "$(cut -d' ' -f2- "$logfile")"

# replays IFACE LOG SEEN WHAT: canplayer puts LOG back on IFACE, and a
# witness sees the frames of SEEN (the run's witness) again, in order.
replays() {
  witness "$1" replayed
  canplayer -I "$2" >play.txt 2>&1
  local status=$?
  stop_witnesses
  expect_equal "canplayer reads $4" 0 "$status"
  expect_equal "canplayer puts the frames of $4 back on $1, in order" "$(cut -d' ' -f3 "$3")" \
    "$(cut -d' ' -f3 replayed)"
  note "frames of $4 replayed: $(wc -l <replayed)"
}
replays vcan0 "$logfile" sent "the log"

# The same with CAN FD frames on an interface of the FD MTU: the log holds
# each frame as it went, all its bytes and its bit-rate switch (the kernel's
# own mark of an FD frame, which candump shows as 4 in the flags digit, is
# none of the frame's flags), and canplayer puts them back as they were.
ip link add vcanfd type vcan
ip link set vcanfd mtu 72
ip link set vcanfd up
{
  printf 'FD log\n500000\n4\n2\n200\n393\n10\n10\n'
  printf '1 0010 FD+BRS 00000240 %s\n' "$(bytes_hex 64 | sed 's/../& /g; s/ $//')"
  printf '1 0020 FD 0000020C %s  counter=0.0/4 checksum=11:xor\n' "$(bytes_hex 12 7 | sed 's/../& /g; s/ $//')"
  printf '1 0030 FD+BRS 80012345 --\n'
  printf '1 0040 00000123 11 22 33\n'
} >fd.ini
mkdir fdlogs
witness vcanfd fdsent
"$PELLARIN" --headless --port vcanfd --template fd.ini --seconds 2 --can-log --log-format candump \
  --log-dir fdlogs >fdtable.tsv 2>fderr.txt
status=$?
stop_witnesses
expect_equal "an FD run that logs in candump form ends with status 0" 0 "$status"
fdlog=$(ls fdlogs/*.candump.log 2>/dev/null | head -n 1)
expect "the FD run wrote its candump log" test -s "$fdlog"
expect_equal "the log holds the FD frames the witness saw, in order, each with its bytes and BRS" \
  "$(cut -d' ' -f2- fdsent | sed 's/##4/##0/; s/##5/##1/; s/$/ T/')" "$(cut -d' ' -f2- "$fdlog")"
expect_match "among them 64-byte frames with BRS" "^240##1$(bytes_hex 64)\$" "$(cut -d' ' -f3 "$fdlog")"

replays vcanfd "$fdlog" fdsent "the FD log"
