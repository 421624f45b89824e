# The unprivileged user: who it is, what the kernel refuses it, and that our
# program runs for it too (every library readable, its own data folder).
expect_equal "the unprivileged user is uid 1000" 1000 "$(as_user id -u)"

vcan_up vcan0
expect_refused "the unprivileged user may not take vcan0 down" 'Operation not permitted' as_user ip link set vcan0 down
expect_match "vcan0 is still up" 'state UNKNOWN|[<,]UP[,>]' "$(ip link show vcan0)"

out=$(as_user "$PELLARIN" --headless --port "Virtual adapter" --template "$TEMPLATES/0.ini" --seconds 1 2>&1)
expect_equal "pellarin runs for the unprivileged user" 0 "$?"
expect_match "pellarin's table for the unprivileged user" '^frame	id	period_ms	enabled	sent$' "$out"
