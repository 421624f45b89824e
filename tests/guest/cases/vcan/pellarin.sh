# Our programs start in the guest: the libraries they link are aboard, and
# a run on the virtual adapter and one through pellarin-emu's pseudo-terminal
# send frames.
expect_match "pellarin --help" '--headless' "$("$PELLARIN" --help 2>&1)"

# Every enabled frame of the template went out: column 4 is the enable
# flag, column 5 the count.
all_enabled_sent() {
  awk -F'\t' 'NR == 1 { ok = ($1 == "frame") } NR > 1 && $4 == 1 { any = 1; if ($5 == 0) ok = 0 }
              END { exit !(ok && any) }' "$1"
}

mkdir logs
"$PELLARIN" --headless --port "Virtual adapter" --template "$TEMPLATES/0.ini" --seconds 2 \
  --can-log --log-dir logs >virtual.tsv 2>virtual.err
status=$?
expect_equal "pellarin on the virtual adapter ends with status 0" 0 "$status"
if all_enabled_sent virtual.tsv; then ok "pellarin on the virtual adapter sends every enabled frame"
else not_ok "pellarin on the virtual adapter sends every enabled frame" "$(one_line "$(cat virtual.tsv virtual.err)")"; fi
expect_equal "pellarin writes its CAN log" 1 "$(ls logs | wc -l)"

"$PELLARIN_EMU" --kind ostrik --record emu.rec >emu.out 2>&1 &
emu=$!
if wait_for_line emu.out '^/dev/pts/'; then
  ok "pellarin-emu offers a pseudo-terminal"
  port=$(head -n 1 emu.out)
  "$PELLARIN" --headless --port "$port" --template "$TEMPLATES/0.ini" --seconds 2 >emu.tsv 2>emu.err
  expect_equal "pellarin through pellarin-emu ends with status 0" 0 "$?"
  if all_enabled_sent emu.tsv; then ok "pellarin through pellarin-emu sends every enabled frame"
  else not_ok "pellarin through pellarin-emu sends every enabled frame" "$(one_line "$(cat emu.tsv emu.err)")"; fi
  # SIGTERM: a job started with & keeps SIGINT ignored, as pellarin-emu
  # keeps it.
  kill -TERM "$emu"
  wait "$emu"
  expect_equal "pellarin-emu ends on SIGTERM with status 0" 0 "$?"
  expect_match "pellarin-emu records the commands it received" '^[0-9]+ [0-9]+ [01] [0-9A-F ]+$' "$(cat emu.rec)"
else
  not_ok "pellarin-emu offers a pseudo-terminal" "$(one_line "$(cat emu.out)")"
fi
