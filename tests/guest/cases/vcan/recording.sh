# A recording of cangen's traffic, taken by candump -L, becomes a template:
# one frame line per identifier, switched on, with the period of the
# recording.  Timing under emulation is loose (cangen -g 10 manages fewer
# than 100 frames a second here), so the period is held to the median gap
# of the recording itself, which awk works out from the candump lines.
vcan_up vcan0
witness vcan0 drive.log
cangen vcan0 -g 10 -I 123 -L 8 -D i -n 150 &
fast=$!
cangen vcan0 -g 50 -e -I 12345 -L 4 -D r -n 40 &
slow=$!
wait "$fast" "$slow"
stop_witnesses
"$PELLARIN" --template-from drive.log >from.ini 2>err.txt
status=$?
expect_equal "a recording of cangen becomes a template" 0 "$status"
note "$(one_line "$(cat err.txt)")"
# median_gap ID: the median of the identifier's gaps in whole milliseconds.
median_gap() {
  awk -v id="$1" '{ split($3, f, "#") } f[1] == id { t = substr($1, 2, length($1) - 2) + 0; if (n++) g[n - 1] = t - last; last = t }
    END { m = n - 1; for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (g[j] < g[i]) { x = g[i]; g[i] = g[j]; g[j] = x }
          printf "%d", g[int((m + 1) / 2)] * 1000 + 0.5 }' drive.log
}
# period_of IDFIELD: the period field of the frame line of that identifier.
period_of() { awk -v id="$1" 'NR > 8 && substr($0, 8, 8) == id { print substr($0, 3, 4) }' from.ini; }
for pair in "123 00000123" "00012345 80012345"; do
  id=${pair% *}
  field=${pair#* }
  gap=$(median_gap "$id")
  hex=$(period_of "$field")
  period=$((0x${hex:-0} + 1))
  within=$(( period - gap <= 1 && gap - period <= 1 ))
  expect_equal "$id: the template's period is the recording's median gap ($gap ms) within 1 ms (period field $hex)" 1 "$within"
  expect_equal "$id: the frame is switched on" 1 "$(awk -v id="$field" 'NR > 8 && substr($0, 8, 8) == id { print substr($0, 1, 1) }' from.ini)"
done
expect_equal "the template runs: pellarin reads it back" 0 \
  "$("$PELLARIN" --headless --port vcan0 --template from.ini --seconds 1 >/dev/null 2>&1; echo $?)"
