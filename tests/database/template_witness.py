#!/usr/bin/env python3
"""canmatrix (python3-canmatrix) as the witness of a template made from a
database and of the bytes a run sent after signal lines.

    template_witness.py DATABASE TEMPLATE [SAMPLE ...]

  - every frame of the template bound to a message (message=NAME) holds
    canmatrix's encoding of the message's start values (the rules' bytes,
    which the worker computes at each transmission, aside);
  - each SAMPLE, MESSAGE:HEXDATA:SIGNAL=VALUE[,SIGNAL=VALUE...], is bytes
    seen on the wire: canmatrix decodes each signal named to its value
    (a number, or a name of its value table) within its resolution.

Prints one line per disagreement and ends with 1, else 0.
"""

import contextlib
import io
import logging
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
logging.disable(logging.CRITICAL)
import dbc_witness  # noqa: E402  (after the path; it checks canmatrix is there)
import canmatrix.formats  # noqa: E402


def template_frames(path):
    """(name, data, rule bytes) of each bound frame line."""
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").splitlines()
    frames = []
    for line in lines[8:]:
        words = line.split()
        if len(words) < 3:
            continue
        # A classic line holds its frame in 39 characters; an FD line, its
        # kind (FD, FD+BRS) after the period, in words.
        fd = words[2].startswith("FD")
        data_words = words[4:] if fd else line[:39].split()[3:]
        data = []
        for w in data_words:
            if len(w) != 2 or any(c not in "0123456789ABCDEFabcdef" for c in w):
                break
            data.append(int(w, 16))
        tail = words[4 + len(data):] if fd else line[39:].split()
        words = dict(w.split("=", 1) for w in tail if "=" in w)
        if "message" not in words:
            continue
        rule_bytes = set()
        if "counter" in words:
            rule_bytes.add(int(words["counter"].split(".")[0]))
        if "checksum" in words:
            rule_bytes.add(int(words["checksum"].split(":")[0]))
        frames.append((words["message"], bytes(data), rule_bytes))
    return frames


def main():
    database, template, samples = sys.argv[1], sys.argv[2], sys.argv[3:]
    with contextlib.redirect_stdout(io.StringIO()):
        db = canmatrix.formats.loadp_flat(database)
    by_name = {f.name: f for f in db.frames}
    disagreements = []
    checked = 0
    for name, data, rule_bytes in template_frames(template):
        frame = by_name.get(name)
        if frame is None:
            disagreements.append(f"{name}: canmatrix has no such message")
            continue
        raws = {s.name: dbc_witness.cm_start_raw(s, db) for s in frame.signals
                if not (s.is_float and s.size not in (32, 64))}
        active = dbc_witness.cm_active(frame, raws)
        packed = frame.signals_to_bytes({n: raws[n] for n in active})
        ours = bytes(0 if i in rule_bytes else b for i, b in enumerate(data))
        theirs = bytes(0 if i in rule_bytes else b for i, b in enumerate(packed))
        checked += 1
        if ours != theirs:
            disagreements.append(f"{name}: the template holds {data.hex().upper()}, canmatrix packs "
                                 f"{packed.hex().upper()}")
    for sample in samples:
        name, hexdata, wanted = sample.split(":", 2)
        frame = by_name[name]
        raws = dbc_witness.cm_decode(frame, bytes.fromhex(hexdata))
        for pair in wanted.split(","):
            signal_name, value = pair.split("=", 1)
            sig = frame.signal_by_name(signal_name)
            raw = raws[signal_name]
            named = sig.values.get(int(raw)) if not sig.is_float else None
            phys = dbc_witness.physical(sig, raw)
            checked += 1
            try:
                ok = abs(phys - float(value)) <= abs(float(sig.factor)) / 2
            except ValueError:
                ok = named == value
            print(f"{name} {hexdata}: canmatrix reads {signal_name} = {phys:g}"
                  f"{' ' + str(sig.unit) if sig.unit else ''}{' (' + named + ')' if named else ''}")
            if not ok:
                disagreements.append(f"{name} {hexdata}: {signal_name} is {phys} ({named}), not {value}")
    print(f"{checked} checks, {len(disagreements)} disagreements")
    for line in disagreements:
        print("DISAGREE", line)
    return 1 if disagreements else 0


if __name__ == "__main__":
    sys.exit(main())
