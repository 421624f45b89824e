# slcanpty turns slcan commands on a terminal into frames on vcan0 and
# frames on vcan0 into slcan lines.  socat makes the two terminals: one for
# slcanpty, one for the application's side.
vcan_up vcan0
slcanpty_up vcan0 /tmp/slcan-app
witness vcan0 seen

# The application's side stays open throughout: socat ends when it closes.
exec 3<>/tmp/slcan-app
cat <&3 >from-adapter &
printf 'C\rS6\rO\rt1232AABB\rT123456784DEADBEEF\r' >&3
wait_for_count seen 2
cansend vcan0 321#11
wait_for_line from-adapter 't321111' 10
printf 'C\r' >&3
stop_witnesses

expect_equal "frames written to slcanpty are seen on vcan0" "1 1" \
  "$(count_frames seen 123) $(count_frames seen 12345678)"
expect_equal "their data" "AABB DEADBEEF" "$(data_of seen 123) $(data_of seen 12345678)"
expect_match "a frame on vcan0 comes out of slcanpty" 't321111' "$(tr '\r' '\n' <from-adapter)"
