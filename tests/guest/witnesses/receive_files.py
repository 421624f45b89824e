#!/usr/bin/env python3
"""Witnesses on the host of the receive files a run wrote in the guest
(tests/guest/cases/vcan/socketcan_receive.sh exports them), read by tools
the guest does not carry:

    receive_files.py EXPORTS_FOLDER

  - python-can's candump reader (CanutilsLogReader) reads the run's
    receive file and candump's witness file, and finds the same frames in
    the same order: time, identifier and its form, FD, BRS, ESI, remote,
    length and data;
  - each frame's direction as python-can reads it: the run's own
    identifiers sent (is_rx False), as many per identifier as the run's
    table counts, and cangen's received;
  - canmatrix decodes the bytes of each decoded line with the same
    database to the values the line shows, within the signal's
    resolution, and the value table's name where the line has one.
"""

import contextlib
import io
import logging
import math
import os
import sys

logging.disable(logging.CRITICAL)
try:
    import can
    import canmatrix.formats
except ImportError as e:
    print(f"{e.name} is missing (scripts/install-deps installs python3-can and python3-canmatrix)", file=sys.stderr)
    sys.exit(1)

# The template's identifiers (beside.ini of the case).
OWN = {0x7F0, 0x7F1, 0x1ABCDE0}

failures = []


def fail(what):
    failures.append(what)


def frames(path):
    return list(can.CanutilsLogReader(path))


def key(m):
    data = bytes(m.data) if m.data is not None else b""
    return (round(m.timestamp * 1e6), m.arbitration_id, m.is_extended_id, m.is_fd, m.bitrate_switch,
            m.error_state_indicator, m.is_remote_frame, m.dlc, data)


def check_directions(folder):
    ours = frames(os.path.join(folder, "mixed.log"))
    theirs = frames(os.path.join(folder, "mixed-witness.log"))
    if len(ours) != len(theirs):
        fail(f"python-can reads {len(ours)} frames in the receive file, {len(theirs)} in candump's")
    for i, (a, b) in enumerate(zip(ours, theirs)):
        if key(a) != key(b):
            fail(f"frame {i}: the receive file has {key(a)}, candump {key(b)}")
            break
    sent = {}
    for i, m in enumerate(ours):
        own = m.arbitration_id in OWN
        if m.is_rx == own:
            fail(f"frame {i} ({m.arbitration_id:X}): python-can reads it as {'received' if m.is_rx else 'sent'}")
        if not m.is_rx:
            sent[m.arbitration_id] = sent.get(m.arbitration_id, 0) + 1
    table = {}
    with open(os.path.join(folder, "mixed-table.tsv")) as f:
        for line in list(f)[1:]:
            fields = line.split("\t")
            table[int(fields[1], 16) & 0x1FFFFFFF] = int(fields[4])
    if sent != table:
        fail(f"frames python-can reads as sent {sent}, the table counts {table}")
    if not any(m.is_rx for m in ours):
        fail("no frame read as received")
    return len(ours)


def check_decoded(folder):
    with contextlib.redirect_stdout(io.StringIO()):
        db = canmatrix.formats.loadp_flat(os.path.join(folder, "engine.dbc"))
    lines = open(os.path.join(folder, "decoded.log")).read().splitlines()
    decoded = 0
    for number, line in enumerate(lines, 1):
        fields = line.split("\t")
        # The candump line comes first: python-can reads it as one.
        message = next(iter(can.CanutilsLogReader(io.StringIO(fields[0] + "\n"))))
        frame = db.frame_by_id(canmatrix.ArbitrationId(message.arbitration_id, extended=message.is_extended_id))
        if frame is None:
            if fields[1:] != ["-"]:
                fail(f"line {number}: {fields[1:]} for a frame the database does not know")
            continue
        if fields[1] != frame.name:
            fail(f"line {number}: message {fields[1]}, canmatrix {frame.name}")
        values = {}
        for field in fields[2:]:
            name, value = field.split("=", 1)
            values[name] = value
        theirs = frame.decode(bytes(message.data))
        if set(values) != set(theirs):
            fail(f"line {number}: signals {sorted(values)}, canmatrix {sorted(theirs)}")
            continue
        for name, signal in theirs.items():
            words = values[name].split(" ", 1)
            physical = float(signal.phys_value)
            resolution = abs(float(signal.signal.factor))
            if not math.isclose(float(words[0]), physical, abs_tol=resolution / 1000):
                fail(f"line {number}: {name}={words[0]}, canmatrix {physical}")
            rest = words[1] if len(words) > 1 else ""
            named = signal.named_value
            unit = signal.signal.unit
            expected = " ".join(w for w in (unit, named if isinstance(named, str) else "") if w)
            if rest != expected:
                fail(f"line {number}: {name} ends in '{rest}', canmatrix's unit and value name '{expected}'")
        decoded += 1
    if decoded == 0:
        fail("no line decoded")
    return decoded


def main():
    if len(sys.argv) != 2:
        print("usage: receive_files.py EXPORTS_FOLDER", file=sys.stderr)
        return 2
    folder = sys.argv[1]
    needed = ["mixed.log", "mixed-witness.log", "mixed-table.tsv", "decoded.log", "engine.dbc"]
    missing = [n for n in needed if not os.path.exists(os.path.join(folder, n))]
    if missing:
        print(f"the guest exported no {', '.join(missing)} into {folder}", file=sys.stderr)
        return 1
    read = check_directions(folder)
    decoded = check_decoded(folder)
    for f in failures[:20]:
        print(f"not ok: {f}")
    print(f"{read} frames read by python-can, {decoded} decoded lines checked by canmatrix, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
