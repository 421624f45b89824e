#!/usr/bin/env python3
"""An independent witness of the database room: Debian's python3-canmatrix
(0.9.5) reads every fixture that dbc_probe reads, and the two must agree.

    dbc_witness.py PROBE FIXTURES_FOLDER

For each fixture:
  - the messages and signals: identifiers, names, lengths, transmitters,
    cycle times, comments; each signal's start bit, length, byte order,
    sign, value type, factor, offset, range, unit, receivers, value names
    and multiplexing (simple and extended);
  - the start data of every rest-bus frame equals canmatrix's encoding of
    the signals' start values (GenSigStartValue as canmatrix reads it);
  - for physical values chosen here, canmatrix decodes the bytes the room
    makes to those values within each signal's resolution, and the other
    signals keep theirs; values the signal cannot hold are refused;
  - for random bytes, both read the same raw and physical values, and the
    same signals as present in multiplexed messages.

Where canmatrix 0.9.5 differs by design or falls short, the difference is
named where it is allowed for:
  - GenSigStartValue: canmatrix takes a value outside [min|max] as min
    (and does so for a range of 0..0 too, which DBC writers use for "no
    range"), and it never takes BA_DEF_DEF_'s default.  The room takes a
    signal's own value as given, reads 0..0 as no range, takes the default,
    and brings a default outside the range to the nearest end of it.  So
    the expected raw value is built here from canmatrix's attributes and
    defines, and only its conversion into bits is canmatrix's.
  - BO_TX_BU_ with blanks between the names: canmatrix splits at commas
    only, so its names are split at blanks here.
  - FD: canmatrix's is_fd follows VFrameFormat alone; the room makes any
    message longer than 8 bytes FD as well.
  - Frame.encode refuses extended multiplexing (EncodingComplexMultiplexed):
    the bytes are packed here with signals_to_bytes, over the signals that
    canmatrix's own multiplexing fields select.
  - Float signals of a length other than 32 or 64 crash canmatrix's packer:
    such signals are left out (the room marks them unusable).
  - A message whose identifier no frame can carry (4294967295, bits above
    29 with bit 31 or without it): canmatrix keeps it with the bits above
    29 cut off (4294967295 becomes 1FFFFFFFh, E0000000h becomes 0), an
    identifier the file never gave; the room leaves it out and names its
    line.  Such a message must be one of canmatrix's with those bits, and
    the rest must agree.
"""

import contextlib
import io
import json
import logging
import math
import os
import random
import subprocess
import sys

logging.disable(logging.CRITICAL)
try:
    import canmatrix.formats
except ImportError:
    print("python3-canmatrix is not installed (scripts/install-deps installs it)", file=sys.stderr)
    sys.exit(1)

FIXTURES = ["powertrain.dbc", "multiplexed.dbc", "floats.dbc", "fd.dbc", "cp1252.dbc", "utf8.dbc", "e2e.dbc",
            "large_300.dbc", "comments.dbc", "impossible_ids.dbc", "no_cycle_times.dbc"]

failures = []
counts = {}


def count(what, n=1):
    counts[what] = counts.get(what, 0) + n


def fail(where, what):
    failures.append(f"{where}: {what}")


def close(a, b, tolerance):
    if a is None or b is None:
        return a is b
    return abs(a - b) <= tolerance


def run_probe(probe, args, stdin=None):
    done = subprocess.run([probe] + args, input=stdin, capture_output=True, text=True, check=False)
    if done.returncode not in (0, 2):
        raise RuntimeError(f"dbc_probe {' '.join(args)} ended with {done.returncode}: {done.stderr}")
    return done.stdout


def requests(probe, path, lines):
    out = run_probe(probe, [path, "--requests"], "\n".join(lines) + "\n")
    return [json.loads(line) for line in out.splitlines()]


def number(text):
    text = str(text).strip().strip('"')
    try:
        return int(text)
    except ValueError:
        return float(text)


def dbc_bits(start, length, motorola):
    """The frame bits a signal occupies, as DBC numbers them."""
    bits, at = [], start
    for _ in range(length):
        bits.append(at)
        if motorola:
            at = at + 15 if at % 8 == 0 else at - 1
        else:
            at += 1
    return set(bits)


def cm_frame(db, can_id):
    extended = bool(can_id & 0x80000000)
    for frame in db.frames:
        if frame.arbitration_id.id == can_id & 0x1FFFFFFF and frame.arbitration_id.extended == extended:
            return frame
    return None


def cm_cycle(frame, db):
    """The cycle time, its own or the default (canmatrix gives only the own)."""
    if "GenMsgCycleTime" in db.frame_defines:
        return frame.cycle_time or number(db.frame_defines["GenMsgCycleTime"].defaultValue or 0)
    return frame.cycle_time


def cm_raw_range(sig):
    if sig.is_float:
        return None
    low, high = sig.calculate_raw_range()
    return int(low), int(high)


def has_range(sig):
    return not (float(sig.min) == 0 and float(sig.max) == 0)


def cm_start_raw(sig, db):
    """The start raw value as the room defines it, read from canmatrix."""
    own = sig.attributes.get("GenSigStartValue")
    if own is not None:
        return number(own)
    default = sig.attribute("GenSigStartValue", db)
    raw = number(default) if default not in (None, "") else 0
    if not sig.is_float:
        raw = int(round(raw))
    phys = float(raw) * float(sig.factor) + float(sig.offset)
    if has_range(sig) and not float(sig.min) <= phys <= float(sig.max):
        below = phys < float(sig.min)
        exact = ((sig.min if below else sig.max) - sig.offset) / sig.factor
        if sig.is_float:
            return float(exact)
        # The whole raw value on the inside of that end of the range.
        return math.ceil(exact) if below == (sig.factor > 0) else math.floor(exact)
    return raw


def cm_active(frame, raws):
    plain = [s for s in frame.signals if s.is_multiplexer and s.muxer_for_signal is None]
    by_name = {s.name: s for s in frame.signals}

    def is_active(sig, depth=0):
        if depth > len(frame.signals):
            return False
        if sig.muxer_for_signal:
            parent = by_name.get(sig.muxer_for_signal)
            return parent is not None and is_active(parent, depth + 1) and \
                sig.multiplexer_value_in_range(raws.get(parent.name))
        if sig.is_multiplexer or sig.mux_val is None:
            return True
        return len(plain) == 1 and raws.get(plain[0].name) == sig.mux_val

    return {s.name for s in frame.signals if is_active(s)}


def cm_decode(frame, data):
    """Raw values of every signal; floats of a length canmatrix cannot
    unpack (the room marks them unusable) left out."""
    little, big = frame.bytes_to_bitstrings(bytes(data))
    signals = [s for s in frame.signals if not (s.is_float and s.size not in (32, 64))]
    return dict(zip((s.name for s in signals),
                    frame.bitstring_to_signal_list(signals, big, little, frame.size * 8)))


def physical(sig, raw):
    return float(raw) * float(sig.factor) + float(sig.offset)


def compare_structure(name, ours, db):
    for m in ours["messages"]:
        where = f"{name} {m['name']}"
        frame = cm_frame(db, m["can_id"])
        if frame is None:
            fail(where, f"canmatrix has no frame {m['can_id']:#x}")
            continue
        if frame.name != m["name"] or frame.size != m["length"]:
            fail(where, f"name/length {frame.name}/{frame.size} against {m['name']}/{m['length']}")
        senders = []
        for n in (n for t in frame.transmitters for n in t.split()):
            if n != "Vector__XXX" and n not in senders:
                senders.append(n)
        if senders != m["transmitters"]:
            fail(where, f"transmitters {senders} against {m['transmitters']}")
        cycle = cm_cycle(frame, db)
        if (m["cycle"] or 0) != (cycle or 0):
            fail(where, f"cycle time {cycle} against {m['cycle']}")
        if " ".join((frame.comment or "").split()) != " ".join(m["comment"].split()):
            fail(where, f"comment {frame.comment!r} against {m['comment']!r}")
        plain = [s.name for s in frame.signals if s.is_multiplexer and s.muxer_for_signal is None]
        if len(frame.signals) != len(m["signals"]):
            fail(where, f"{len(frame.signals)} signals against {len(m['signals'])}")
        for s in m["signals"]:
            sig = frame.signal_by_name(s["name"])
            at = f"{where}.{s['name']}"
            if sig is None:
                fail(at, "canmatrix has no such signal")
                continue
            theirs = (sig.get_startbit(bit_numbering=1), sig.size, not sig.is_little_endian, sig.is_signed,
                      sig.is_float, float(sig.factor), float(sig.offset), float(sig.min), float(sig.max), sig.unit,
                      [r for r in sig.receivers if r != "Vector__XXX"])
            mine = (s["start"], s["length"], s["motorola"], s["signed"], s["type"] != "integer", s["factor"],
                    s["offset"], s["min"], s["max"], s["unit"], s["receivers"])
            if theirs != mine:
                fail(at, f"canmatrix reads {theirs}, the room {mine}")
            if (sig.comment or "") != s["comment"]:
                fail(at, f"comment {sig.comment!r} against {s['comment']!r}")
            if {int(k): v for k, v in sig.values.items()} != {k: v for k, v in s["values"]}:
                fail(at, f"values {sig.values} against {s['values']}")
            compare_multiplexing(at, sig, s, plain)
            count("signals")
    # canmatrix recognises VECTOR__INDEPENDENT_SIG_MSG only by the
    # identifier 40000000h, which a 32-bit DBC number never gives it after
    # its mask: the frame of that name holds the signals then.
    pseudo = [f for f in db.frames if f.name == "VECTOR__INDEPENDENT_SIG_MSG"]
    unassigned = [s.name for s in (pseudo[0].signals if pseudo else db.signals)]
    left_out = compare_left_out(name, ours, db)
    if len(db.frames) - len(pseudo) - len(left_out) != len(ours["messages"]):
        fail(name, f"canmatrix reads {len(db.frames) - len(pseudo) - len(left_out)} messages besides those left "
                   f"out, the room {len(ours['messages'])}")
    if unassigned != ours["unassigned"]:
        fail(name, f"signals of no message {unassigned} against {ours['unassigned']}")


def compare_left_out(name, ours, db):
    """The messages the room left out, each one canmatrix holds under an
    identifier cut to 29 bits from one that has bits above them."""
    left_out = []
    for m in ours["left_out"]:
        frame = next((f for f in db.frames if f.name == m["name"]), None)
        where = f"{name} {m['name']} (line {m['line']}), left out"
        if frame is None:
            fail(where, "canmatrix has no such frame")
            continue
        left_out.append(frame)
        if (m["file_id"] & 0x7FFFFFFF) <= 0x1FFFFFFF or frame.arbitration_id.id != m["file_id"] & 0x1FFFFFFF:
            fail(where, f"the file's identifier {m['file_id']:#x} fits 29 bits, or canmatrix's "
                        f"{frame.arbitration_id.id:#x} is not it cut to them")
        if not any(n.startswith(f"line {m['line']}: message {m['name']} cannot be used") for n in ours["notes"]):
            fail(where, "no note names it on its line")
        count("messages left out")
    return left_out


def compare_multiplexing(at, sig, s, plain):
    if sig.is_multiplexer:
        role = "both" if sig.muxer_for_signal is not None else "multiplexor"
    else:
        role = "multiplexed" if sig.mux_val is not None else "none"
    if role != s["mux"]:
        fail(at, f"multiplexing {role} against {s['mux']}")
        return
    if role in ("multiplexed", "both"):
        if sig.mux_val != s["mux_value"]:
            fail(at, f"multiplexor value {sig.mux_val} against {s['mux_value']}")
        if not s["usable"]:
            return
        multiplexor = sig.muxer_for_signal or (plain[0] if len(plain) == 1 else None)
        ranges = sig.mux_val_grp or [[sig.mux_val, sig.mux_val]]
        if multiplexor != s["multiplexor"] or ranges != s["mux_ranges"]:
            fail(at, f"switched by {multiplexor} {ranges} against {s['multiplexor']} {s['mux_ranges']}")


def compare_start_data(name, frames, db):
    for f in frames:
        where = f"{name} {f['name']} start data"
        frame = cm_frame(db, f["can_id"])
        ours = next(m for m in MESSAGES[name] if m["can_id"] == f["can_id"])
        usable = {s["name"] for s in ours["signals"] if s["usable"]}
        raws = {s.name: cm_start_raw(s, db) for s in frame.signals if s.name in usable}
        active = cm_active(frame, raws) & usable
        packed = frame.signals_to_bytes({n: raws[n] for n in active}).hex().upper()
        count("start data")
        if packed != f["data"]:
            fail(where, f"canmatrix packs {packed}, the room {f['data']}")
        expected_fd = frame.is_fd or frame.size > 8
        if f["fd"] != expected_fd:
            fail(where, f"FD {f['fd']} against canmatrix's {frame.is_fd} (length {frame.size})")


def values_to_try(sig, rnd, many):
    factor = float(sig.factor)
    if sig.is_float:
        tries = [0.0, 1.5, -123.25, 1e10 / 3]
    elif has_range(sig):
        low, high = float(sig.min), float(sig.max)
        tries = [low, high, (low + high) / 2, low + 2.37 * abs(factor), high - 0.26 * abs(factor)]
    else:
        raw_low, raw_high = cm_raw_range(sig)
        tries = [physical(sig, raw_low), physical(sig, raw_high), physical(sig, 0), physical(sig, 1)]
    if not many:
        tries = tries[:2] + [rnd.choice(tries[2:])]
    if has_range(sig) and not sig.is_float:
        if rnd.random() < (1.0 if many else 0.3):
            tries.append(float(sig.max) + 10 * abs(factor) + 1)
    if sig.is_float:
        return [t for t in tries if not has_range(sig) or float(sig.min) <= t <= float(sig.max)]
    return tries


def compare_encoding(name, probe, path, db, rnd):
    many = len(MESSAGES[name]) < 50
    lines, expect = [], []
    starts = {}
    for m in MESSAGES[name]:
        frame = cm_frame(db, m["can_id"])
        for s in m["signals"]:
            if not s["usable"]:
                continue
            sig = frame.signal_by_name(s["name"])
            for value in values_to_try(sig, rnd, many):
                lines.append(f"set {m['file_id']} {s['name']} {value!r}")
                expect.append((m, sig, value, None))
            if sig.values:
                key, label = next(iter(sig.values.items()))
                lines.append(f"set {m['file_id']} {s['name']} {label}")
                expect.append((m, sig, None, int(key)))
        starts[m["file_id"]] = None
    if not lines:
        return
    answers = requests(probe, path, lines)
    start_data = {}
    for (m, sig, value, key), answer in zip(expect, answers):
        where = f"{name} {m['name']}.{sig.name} = {value if key is None else sig.values[key]}"
        frame = cm_frame(db, m["can_id"])
        if m["file_id"] not in start_data:
            start_data[m["file_id"]] = next(f["data"] for f in FRAMES[name] if f["can_id"] == m["can_id"]) \
                if any(f["can_id"] == m["can_id"] for f in FRAMES[name]) else None
        count("values set")
        if not answer.get("ok"):
            count("refused")
            expect_refusal(where, sig, value, answer)
            continue
        data = bytes.fromhex(answer["data"])
        decoded = cm_decode(frame, data)
        raw = decoded[sig.name]
        if key is not None:
            if raw != key:
                fail(where, f"canmatrix reads raw {raw}, the value name stands for {key}")
            continue
        got = physical(sig, raw)
        if sig.is_float:
            tolerance = abs(value) * (1e-6 if sig.size == 32 else 1e-12) + 1e-9
        else:
            tolerance = abs(float(sig.factor)) / 2 * (1 + 1e-9) + 1e-9 * max(1.0, abs(value))
        if not close(got, value, tolerance):
            fail(where, f"canmatrix decodes {got}, outside the resolution {tolerance} of it")
        if not close(got, answer["physical"], 1e-9 * max(1.0, abs(got))):
            fail(where, f"canmatrix decodes {got}, the room says it set {answer['physical']}")
        before = start_data[m["file_id"]]
        if before is not None:
            keep_others(where, m, sig, frame, bytes.fromhex(before), data)


def expect_refusal(where, sig, value, answer):
    if value is None:
        fail(where, f"a value name refused: {answer.get('error')}")
        return
    if has_range(sig) and not float(sig.min) <= value <= float(sig.max):
        if "range" not in answer["error"]:
            fail(where, f"refused without naming the range: {answer['error']}")
        return
    if not sig.is_float:
        raw = round((value - float(sig.offset)) / float(sig.factor))
        low, high = cm_raw_range(sig)
        if not low <= raw <= high:
            return
    fail(where, f"refused a value the signal holds: {answer['error']}")


def keep_others(where, m, sig, frame, before, after):
    target = dbc_bits(sig.get_startbit(bit_numbering=1), sig.size, not sig.is_little_endian)
    old, new = cm_decode(frame, before), cm_decode(frame, after)
    for s in m["signals"]:
        if s["name"] == sig.name or not s["usable"]:
            continue
        if dbc_bits(s["start"], s["length"], s["motorola"]) & target:
            continue
        if not (old[s["name"]] == new[s["name"]] or (isinstance(old[s["name"]], float) and math.isnan(old[s["name"]]))):
            fail(where, f"{s['name']} changed from {old[s['name']]} to {new[s['name']]}")


def compare_decoding(name, probe, path, db, rnd):
    lines, expect = [], []
    for m in MESSAGES[name]:
        for _ in range(10 if len(MESSAGES[name]) < 50 else 2):
            data = bytes(rnd.randrange(256) for _ in range(m["length"]))
            lines.append(f"decode {m['file_id']} {data.hex()}")
            expect.append((m, data))
    for (m, data), answer in zip(expect, requests(probe, path, lines)):
        frame = cm_frame(db, m["can_id"])
        where = f"{name} {m['name']} decoding {data.hex()}"
        raws = cm_decode(frame, data)
        usable = {s["name"] for s in m["signals"] if s["usable"]}
        count("payloads decoded")
        for s in m["signals"]:
            if s["name"] not in usable:
                continue
            sig = frame.signal_by_name(s["name"])
            mine, theirs = answer[s["name"]], raws[s["name"]]
            if sig.is_float:
                if not (math.isnan(theirs) and mine["raw"] in ("nan", "-nan")) and float(mine["raw"]) != theirs:
                    fail(where, f"{s['name']} raw {mine['raw']} against {theirs}")
                continue
            if int(mine["raw"]) != theirs:
                fail(where, f"{s['name']} raw {mine['raw']} against {theirs}")
            if not close(mine["physical"], physical(sig, theirs), 1e-9 * max(1.0, abs(physical(sig, theirs)))):
                fail(where, f"{s['name']} physical {mine['physical']} against {physical(sig, theirs)}")
        if frame.is_multiplexed:
            theirs = set(frame.decode(data).keys()) & usable
            mine = {n for n in usable if answer[n]["active"]}
            if theirs != mine:
                fail(where, f"present signals {sorted(mine)} against canmatrix's {sorted(theirs)}")


MESSAGES = {}
FRAMES = {}


def witness(probe, folder, name, rnd):
    path = os.path.join(folder, name)
    ours = json.loads(run_probe(probe, [path]))
    if ours["error"]:
        fail(name, f"the room refused it: {ours['error']}")
        return
    encoding = "cp1252" if ours["cp1252"] else "utf-8"
    # canmatrix prints the lines it passes over (an attribute of an unknown
    # message): the room's notes say the same.
    with contextlib.redirect_stdout(io.StringIO()):
        db = canmatrix.formats.loadp_flat(path, dbcImportEncoding=encoding, dbcImportCommentEncoding=encoding)
    MESSAGES[name] = ours["messages"]
    compare_structure(name, ours, db)
    frames = ours["restbus"]["frames"]
    if ours["restbus"]["error"]:
        # Too many for one rest-bus: the 256th cyclic message is named.
        cyclic = [f for f in db.frames if f.cycle_time > 0]
        if len(cyclic) <= 255 or cyclic[255].name not in ours["restbus"]["error"]:
            fail(name, f"refused as {ours['restbus']['error']!r}; canmatrix counts {len(cyclic)} cyclic frames")
    # A database that gives no message a cycle time: every message, switched off.
    if not any(cm_cycle(f, db) for f in db.frames):
        if not ours["restbus"]["no_cycle_times"] or len(frames) != len(ours["messages"]) or \
                any(f["enabled"] or f["period"] != 999 for f in frames):
            fail(name, "canmatrix finds no cycle time, but the rest-bus is not every message switched off")
        count("messages switched off", len(frames))
    # Each node's messages too: those without a cycle time are among them.
    for node in ours["nodes"]:
        frames += [f for f in json.loads(run_probe(probe, [path, "--node", node]))["restbus"]["frames"]
                   if f["can_id"] not in {g["can_id"] for g in frames}]
    FRAMES[name] = frames
    compare_start_data(name, frames, db)
    compare_encoding(name, probe, path, db, rnd)
    compare_decoding(name, probe, path, db, rnd)


def main():
    probe, folder = sys.argv[1], sys.argv[2]
    rnd = random.Random(29)
    for name in FIXTURES:
        before = len(failures)
        counts.clear()
        witness(probe, folder, name, rnd)
        done = ", ".join(f"{n} {what}" for what, n in counts.items())
        print(f"{name}: {len(MESSAGES.get(name, []))} messages; {done}; {len(failures) - before} disagreements")
    for line in failures[:60]:
        print("DISAGREE", line)
    if len(failures) > 60:
        print(f"... and {len(failures) - 60} more")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
