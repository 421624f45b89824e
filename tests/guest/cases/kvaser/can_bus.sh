# Two Kvaser PCI cards on QEMU's emulated bus: the real SJA1000 driver, bit
# timing through netlink, and what can0 sends arrives on can1.
for dev in can0 can1; do
  expect_equal "$dev is a CAN interface" 280 "$(cat /sys/class/net/$dev/type 2>&1)"
done

expect "ip link set can0 type can bitrate 500000" ip link set can0 type can bitrate 500000
expect "ip link set can0 up" ip link set can0 up
expect_match "ip -details link show can0 reports the bit rate" 'bitrate 500000 ' "$(ip -details link show can0)"
can_up can1 500000

witness can1 seen
cansend can0 123#11223344
cansend can0 1ABCDEF0#55
cangen can0 -n 20 -g 5 -I 42 -L 1 -D i
stop_witnesses

expect_equal "candump on can1 sees can0's frames" "11223344 55" "$(data_of seen 123) $(data_of seen 1ABCDEF0)"
expect_equal "every frame of cangen -n 20 on can1" 20 "$(count_frames seen 042)"
expect_equal "can0 counts every frame it sent" 22 "$(cat /sys/class/net/can0/statistics/tx_packets)"
