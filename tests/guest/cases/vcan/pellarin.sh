# Our programs start in the guest: the libraries they link are aboard, and
# a run on the virtual adapter and one through pellarin-emu's pseudo-terminal
# send frames.
expect_match "pellarin --help" '--headless' "$("$PELLARIN" --help 2>&1)"

# The table came, and frames went out (column 5 is the count): how many,
# an emulated machine under load cannot say.
frames_sent() {
  awk -F'\t' 'NR == 1 { table = ($1 == "frame") } NR > 1 { sent += $5 } END { exit !(table && sent > 0) }' "$1"
}

mkdir logs
"$PELLARIN" --headless --port "Virtual adapter" --template "$TEMPLATES/0.ini" --seconds 2 \
  --can-log --log-dir logs >virtual.tsv 2>virtual.err
status=$?
expect_equal "pellarin on the virtual adapter ends with status 0" 0 "$status"
if frames_sent virtual.tsv; then ok "pellarin on the virtual adapter sends frames"
else not_ok "pellarin on the virtual adapter sends frames" "$(one_line "$(cat virtual.tsv virtual.err)")"; fi
expect_equal "pellarin writes its CAN log" 1 "$(ls logs | wc -l)"

"$PELLARIN_WINDOW" --headless --port "Virtual adapter" --template "$TEMPLATES/0.ini" --seconds 2 \
  >window.tsv 2>window.err
expect_equal "the window's program with --headless ends with status 0" 0 "$?"
if frames_sent window.tsv; then ok "the window's program with --headless sends frames"
else not_ok "the window's program with --headless sends frames" "$(one_line "$(cat window.tsv window.err)")"; fi

"$PELLARIN_EMU" --kind ostrik --record emu.rec >emu.out 2>&1 &
emu=$!
if wait_for_line emu.out '^/dev/pts/'; then
  ok "pellarin-emu offers a pseudo-terminal"
  port=$(head -n 1 emu.out)
  "$PELLARIN" --headless --port "$port" --template "$TEMPLATES/0.ini" --seconds 2 >emu.tsv 2>emu.err
  expect_equal "pellarin through pellarin-emu ends with status 0" 0 "$?"
  if frames_sent emu.tsv; then ok "pellarin through pellarin-emu sends frames"
  else not_ok "pellarin through pellarin-emu sends frames" "$(one_line "$(cat emu.tsv emu.err)")"; fi
  # SIGTERM: a job started with & keeps SIGINT ignored, as pellarin-emu
  # keeps it.
  kill -TERM "$emu"
  wait "$emu"
  expect_equal "pellarin-emu ends on SIGTERM with status 0" 0 "$?"
  expect_match "pellarin-emu records the commands it received" '^[0-9]+ [0-9]+ [01] [0-9A-F ]+$' "$(cat emu.rec)"
else
  not_ok "pellarin-emu offers a pseudo-terminal" "$(one_line "$(cat emu.out)")"
fi
