# can-utils on vcan0: what cansend and cangen send, candump sees, frame by
# frame and identifier by identifier, a flood as fast as cangen goes too.
vcan_up vcan0 || not_ok "vcan0" "ip link add dev vcan0 type vcan failed"
witness vcan0 seen
cansend vcan0 123#DEADBEEF
cansend vcan0 12345678#0011223344556677
cansend vcan0 123#
cangen vcan0 -n 2000 -g 0 -I 7A -L 2 -D i
stop_witnesses

expect_equal "11-bit frames seen by candump, the second empty" "DEADBEEF||" "$(data_of seen 123 | tr '\n' '|')"
expect_equal "a 29-bit frame seen by candump" "0011223344556677" "$(data_of seen 12345678)"
expect_equal "every frame of a flood of 2000 seen" 2000 "$(count_frames seen 07A)"
expect_equal "frames per identifier" "07A 2000
123 2
12345678 1" "$(frames_per_id seen)"
