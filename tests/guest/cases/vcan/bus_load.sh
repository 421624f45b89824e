# The bus load pellarin plans counts the bits of each frame as canbusload
# counts them with exact stuff bits (-e).  One frame of period 99 goes out
# every 100 ms, ten a second: at 10000 bit/s the planned load in percent is
# the frame's bits divided by ten, so the load line names the bit count to
# the bit, and canbusload's bits a second divided by its frames a second
# must give the same count.
vcan_up vcan0
check_load() {  # name, identifier field, data
  printf '%s\r\n' "One frame" 10000 4 2 200 393 10 10 "1 0063 $2 $3" >load.ini
  canbusload -e vcan0@10000 >busload.txt 2>&1 &
  meter=$!
  "$PELLARIN" --headless --port vcan0 --template load.ini --seconds 4 >table.tsv 2>err.txt
  kill -TERM "$meter" 2>/dev/null
  wait "$meter" 2>/dev/null
  planned=$(sed -n 's/^bus load \([0-9.]*\) %.*/\1/p' err.txt | head -n 1)
  ours=$(awk -v p="$planned" 'BEGIN { printf "%d", p * 10 + 0.5 }')
  # Lines "vcan0@10000 FRAMES BITS PAYLOAD LOAD%": the bits per frame of
  # every second that saw frames.
  theirs=$(awk '$1 == "vcan0@10000" && $2 > 0 { print $3 / $2 }' busload.txt | sort -u | tr '\n' ' ')
  expect_equal "$1: canbusload -e counts the bits the load line counts" "$ours " "$theirs"
  note "$1: $(head -n 1 err.txt); canbusload: $(awk '$1 == "vcan0@10000" && $2 > 0' busload.txt | head -n 2 | tr '\n' '|')"
}
check_load "11-bit, eight bytes that stuff most" 00000000 "00 00 00 00 00 00 00 00"
check_load "11-bit, no data" 000007FF --
check_load "29-bit, bytes that stuff least" 9ABCDEF0 "55 AA 55 AA"
