# Helpers for the guest's cases (busybox sh).  A case is a file of
# tests/guest/cases/<machine>/ that init runs as root, in an empty folder of
# its own, with these functions defined.  It reports each check as a line:
#   ok NAME
#   not ok NAME: why
# and may add notes, lines beginning with "# ".  After it, init ends every
# process it left, removes the virtual CAN interfaces and takes the
# controllers down, so a case starts from a fresh guest and need not tidy up.

IP=/usr/sbin/ip
# The command line as a bench runs it; the window's program, which runs
# the same code with --headless, is aboard too.
PELLARIN=/opt/pellarin/pellarin-cli
PELLARIN_WINDOW=/opt/pellarin/pellarin
PELLARIN_EMU=/opt/pellarin/pellarin-emu
TEMPLATES=/opt/pellarin/TEMPLATES
GUEST_USER=bench

# iproute2's ip: busybox's sh runs its own applet of that name, which cannot
# set bit timing, even where iproute2's comes first on PATH.
ip() { "$IP" "$@"; }

ok() { echo "ok $1"; }
not_ok() { echo "not ok $1: $2"; }
note() { echo "# $*"; }

# A command's output for a result line: one line, not too long.
one_line() { printf '%s' "$1" | tr '\n' '|' | cut -c1-300; }

# expect NAME COMMAND...: ok when COMMAND succeeds.
expect() {
  local name=$1 out status
  shift
  out=$("$@" 2>&1)
  status=$?
  if [ "$status" -eq 0 ]; then ok "$name"; else not_ok "$name" "$* ended with status $status: $(one_line "$out")"; fi
}

# expect_refused NAME PATTERN COMMAND...: ok when COMMAND fails and says
# something that matches PATTERN (grep -E).
expect_refused() {
  local name=$1 pattern=$2 out status
  shift 2
  out=$("$@" 2>&1)
  status=$?
  if [ "$status" -eq 0 ]; then
    not_ok "$name" "$* succeeded: $(one_line "$out")"
  elif printf '%s\n' "$out" | grep -qE -e "$pattern"; then
    ok "$name"
  else
    not_ok "$name" "$* failed (status $status) without /$pattern/: $(one_line "$out")"
  fi
}

# expect_equal NAME EXPECTED ACTUAL
expect_equal() {
  if [ "$2" = "$3" ]; then ok "$1"; else not_ok "$1" "expected \"$2\", got \"$(one_line "$3")\""; fi
}

# expect_match NAME PATTERN TEXT: ok when a line of TEXT matches PATTERN
# (grep -E).
expect_match() {
  if printf '%s\n' "$3" | grep -qE -e "$2"; then ok "$1"; else not_ok "$1" "no /$2/ in: $(one_line "$3")"; fi
}

# wait_until SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds;
# fails when SECONDS have passed first.
wait_until() {
  local tries=$(($1 * 10))
  shift
  until "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# wait_for_file FILE [SECONDS]
wait_for_file() { wait_until "${2:-10}" test -e "$1"; }

# wait_for_line FILE PATTERN [SECONDS]: until a line of FILE matches
# PATTERN (grep -E).
wait_for_line() { wait_until "${3:-10}" grep -qE -e "$2" "$1"; }

# wait_for_count FILE N [SECONDS]: until FILE has N lines (a witness, N
# frames).
wait_for_count() { wait_until "${3:-10}" has_lines "$1" "$2"; }
has_lines() { [ "$(wc -l <"$1")" -ge "$2" ]; }

# wait_listening PID [SECONDS]: until the process has a socket and sleeps,
# that is, has set itself up and waits for traffic (candump, slcanpty).
wait_listening() { wait_until "${2:-10}" is_listening "$1"; }
is_listening() {
  ls -l "/proc/$1/fd" 2>/dev/null | grep -q 'socket:' &&
    [ "$(sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f1)" = S ]
}

# as_user COMMAND...: runs COMMAND as the unprivileged user (no
# capabilities, HOME=/home/bench).
as_user() {
  local command=$1
  shift
  [ "$command" = ip ] && command=$IP
  # After "--", su takes no more options of its own from COMMAND's.
  su -s /bin/sh -c 'exec "$0" "$@"' -- "$GUEST_USER" "$command" "$@"
}

# vcan_up NAME [MTU]: a new virtual CAN interface, up.  With MTU 16 it
# carries classic frames only (the kernel refuses CAN FD frames on it); with
# 72, CAN FD frames too; without, as the kernel makes it (72 in this one).
vcan_up() {
  ip link add dev "$1" type vcan && { [ -z "${2:-}" ] || ip link set "$1" mtu "$2"; } && ip link set "$1" up
}

# vcan_fd_up NAME: a new virtual CAN interface that carries CAN FD frames
# (the MTU of CAN FD, 72), up.
vcan_fd_up() { vcan_up "$1" 72; }

# can_up DEV BITRATE: a controller set to BITRATE and brought up.
can_up() {
  ip link set "$1" down && ip link set "$1" type can bitrate "$2" && ip link set "$1" up
}

# canfd_up DEV BITRATE DBITRATE: a controller set to CAN FD, BITRATE in the
# arbitration phase and DBITRATE in the data phase, and brought up.
canfd_up() {
  ip link set "$1" down && ip link set "$1" type can bitrate "$2" dbitrate "$3" fd on && ip link set "$1" up
}

# slcanpty_up IFACE LINK: can-utils' slcanpty over IFACE, on one of two
# terminals that socat makes; LINK names the other, the adapter's port as an
# application opens it.  Returns once slcanpty listens.
slcanpty_up() {
  socat PTY,link="$2",raw,echo=0 PTY,link="$2-dev",raw,echo=0 2>socat.err &
  if ! { wait_for_file "$2" && wait_for_file "$2-dev"; }; then
    not_ok "socat's terminals" "$(one_line "$(cat socat.err)")"
    return 1
  fi
  slcanpty "$2-dev" "$1" >slcanpty.out 2>slcanpty.err &
  wait_listening $! || { not_ok "slcanpty listens" "$(one_line "$(cat slcanpty.err)")"; return 1; }
}

# witness IFACE FILE [CANDUMP OPTIONS...]: candump -L on IFACE into FILE, in
# the background; returns once it listens, so no frame sent after it is
# missed.  stop_witnesses ends them all once they have caught up (every
# frame that reached their sockets written to their files), then waits until
# their files are complete.  Each line of FILE: (seconds) IFACE ID#DATA for
# a classic frame, (seconds) IFACE ID##FDATA for a CAN FD one, F its flags
# as one hexadecimal digit (1: bit-rate switch, 2: error-state indicator,
# 4: the mark of an FD frame, which this kernel sets on every one: 5 for
# BRS, 4 without);
# ID in upper-case hexadecimal, 3 digits for 11-bit and 8 for 29-bit frames.
WITNESSES=""
witness() {
  local iface=$1 file=$2
  shift 2
  # A receive buffer of 8 MiB: with the default, candump under emulation
  # drops about half of a flood of 3000 frames.
  candump -L -r 8388608 "$@" "$iface" >"$file" 2>"$file.err" &
  WITNESSES="$WITNESSES $!:$file"
  wait_listening $! || not_ok "candump on $iface" "it never started to listen: $(one_line "$(cat "$file.err")")"
}
stop_witnesses() {
  local w
  for w in $WITNESSES; do
    # Under emulation candump can lag far behind a fast sender: ended at
    # once, it would leave the frames still queued on its socket unwritten.
    wait_until 30 caught_up "${w%%:*}" "${w#*:}" ||
      note "candump into ${w#*:} was still busy after 30 s"
    kill -TERM "${w%%:*}" 2>/dev/null
  done
  for w in $WITNESSES; do wait "${w%%:*}" 2>/dev/null; done
  WITNESSES=""
}
# A witness has caught up when it sleeps (its socket has nothing to read:
# a frame arriving wakes it) and its file no longer grows.
caught_up() {
  local before
  before=$(wc -c <"$2")
  sleep 0.2
  is_listening "$1" && [ "$(wc -c <"$2")" = "$before" ]
}

# witness_frames FILE: "ID FLAGS DATA" for each frame the witness saw, in
# the order seen: FLAGS the digit of a CAN FD frame's flags, "-" for a
# classic frame; DATA empty for a frame without data.
witness_frames() {
  awk '{ id = $3; sub(/#.*/, "", id); rest = substr($3, length(id) + 2); flags = "-"
         if (substr(rest, 1, 1) == "#") { flags = substr(rest, 2, 1); rest = substr(rest, 3) }
         print id, flags, rest }' "$1"
}

# count_frames FILE ID: how many frames of identifier ID the witness saw,
# classic and CAN FD.  Identifiers compare as text here and below: 123 and
# 00000123 are different frames.
count_frames() {
  witness_frames "$1" | awk -v id="$2" '$1 "" == id "" { n++ } END { print n + 0 }'
}

# frames_per_id FILE: "ID COUNT" for each identifier seen, sorted by ID.
frames_per_id() {
  witness_frames "$1" | awk '{ n[$1]++ } END { for (id in n) print id, n[id] }' | sort
}

# data_of FILE ID: the data of each frame of identifier ID, one a line, in
# the order seen.
data_of() {
  witness_frames "$1" | awk -v id="$2" '$1 "" == id "" { print $3 }'
}

# flags_of FILE ID: the flags digit of each frame of identifier ID ("-" for
# a classic frame), one a line, in the order seen.
flags_of() {
  witness_frames "$1" | awk -v id="$2" '$1 "" == id "" { print $2 }'
}

# brs_of FILE ID: for each frame of identifier ID, one a line, in the order
# seen: 1 for a CAN FD frame with bit-rate switch, 0 for one without, "-"
# for a classic frame.
brs_of() {
  witness_frames "$1" | awk -v id="$2" '$1 "" == id "" {
      print ($2 == "-") ? "-" : (index("0123456789ABCDEF", toupper($2)) - 1) % 2 }'
}

# lengths_of FILE ID: how many data bytes each frame of identifier ID had,
# one a line, in the order seen.
lengths_of() {
  witness_frames "$1" | awk -v id="$2" '$1 "" == id "" { print length($3) / 2 }'
}

# bytes_hex N [FIRST]: N bytes counting up from FIRST (0) and wrapping at
# 256, in hexadecimal as cansend takes and candump prints them.
bytes_hex() {
  awk -v n="$1" -v first="${2:-0}" 'BEGIN { for (i = 0; i < n; i++) printf "%02X", (first + i) % 256 }'
}

# table_counts FILE: "ID COUNT" per identifier of the frames a pellarin
# table (standard output of --headless) says were sent, ID as candump prints
# it, sorted by ID as frames_per_id sorts a witness's.  Rows with the same
# identifier are added up; rows that sent nothing are left out.
table_counts() {
  awk -F'\t' 'NR > 1 && $5 > 0 {
      id = $2; k = index("89ABCDEF", substr(id, 1, 1))
      if (k > 0) id = (k - 1) substr(id, 2)
      else if (substr(id, 1, 5) == "00000" && index("01234567", substr(id, 6, 1)) > 0) id = substr(id, 6)
      n[id] += $5
    }
    END { for (id in n) print id, n[id] }' "$1" | sort
}

# three_frames FILE: a template at 500000 b/s whose three frames all go out:
# 11-bit 123h every 20 ms (11 22 33), 29-bit 12345h every 50 ms
# (DE AD BE EF), and 456h at period 0 (01).
three_frames() {
  printf '%s\r\n' "Three frames" 500000 4 2 200 393 10 10 "1 0014 00000123 11 22 33" \
    "1 0032 80012345 DE AD BE EF" "1 0000 00000456 01" >"$1"
}

# received_frames FILE: "TIME ID FLAGS DATA" for each frame of a candump -L
# file (a run's receive file, or a witness's), in its order: the time as
# written, FLAGS a CAN FD frame's flags without the kernel's own mark of an
# FD frame (4), "-" for a classic frame; a direction mark left out.
received_frames() {
  awk '{ id = $3; sub(/#.*/, "", id); rest = substr($3, length(id) + 2); flags = "-"
         if (substr(rest, 1, 1) == "#") { flags = (index("0123456789ABCDEF", toupper(substr(rest, 2, 1))) - 1) % 4
                                          rest = substr(rest, 3) }
         print $1, id, flags, rest }' "$1"
}

# marked FILE MARK: the lines of a receive file that end in MARK (R or T).
marked() { awk -v m="$2" '$NF == m' "$1"; }

# export_file NAME FILE: FILE's lines onto the console, each after "@@NAME ",
# where tests/guest/run takes them out into the build's
# tests/guest/exports/MACHINE/NAME for the witnesses on the host that the
# guest does not carry (python-can, canmatrix: tests/guest/witnesses).  For
# text files of a few hundred lines.
export_file() { sed "s|^|@@$1 |" "$2"; }
