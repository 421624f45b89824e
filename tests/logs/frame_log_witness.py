#!/usr/bin/env python3
"""Independent witnesses of the CAN log's forms: Debian's python3-can (4.1)
and can-utils' converters read what frame_log_probe writes.

    frame_log_witness.py PROBE

For each frame of the table below, written as a run logs it:
  - python-can reads our candump log and our ASC file and gets the frame
    back: identifier and its kind, FD, BRS, ESI (never set on what we
    send), length and data, and its time;
  - each ASC CANFD line's bits and duration agree with the run's rates:
    without BRS every bit at 500 kbit/s, with BRS some at 2 Mbit/s;
  - log2asc turns our candump log into an ASC file that python-can reads as
    the same frames as our ASC file, frame for frame, at the same times;
  - asc2log turns our ASC file into a candump log that python-can reads as
    the same frames as our candump log;
  - python-can's BLFReader reads our BLF file as the frames written, frame
    for frame (identifier and its kind, FD, BRS, ESI, data, direction),
    each at its time within the microsecond, the file header's counts,
    size and times right: the frames of the table, received ones and ESI
    among them, and thousands more, so that objects run on from one
    container into the next.

Where python-can 4.1 reads a line in its own way, it is allowed for here:
an ASC CANFD line with no data bytes is taken as a remote frame.

And the frames of a run that receives, heard and its own, written as it
logs them (every candump line marked R or T): python-can reads each back
with its direction, a remote request with its length, ESI where the sender
was error passive.
"""

import os
import subprocess
import sys
import tempfile

try:
    import can
except ImportError:
    print("python3-can is not installed (scripts/install-deps installs it)", file=sys.stderr)
    sys.exit(1)

EXT = 0x80000000
START = 1700000000


def counting(n, first=0):
    return bytes((first + i) % 256 for i in range(n))


# (microseconds, identifier as templates keep it, kind c|f|fb|fe|fbe, data)
FRAMES = [
    (0, 0x123, "c", bytes.fromhex("112233")),
    (1000, 0x123, "fb", bytes.fromhex("112233")),
    (2500, 0x7FF, "f", b""),
    (3000, EXT | 0x12345, "fb", counting(12)),
    (4000, EXT | 0x1FFFFFFF, "f", counting(16, 0xF0)),
    (5000, 0x000, "f", counting(20)),
    (6000, 0x100, "fb", counting(24)),
    (7000, EXT | 0x800, "f", counting(32)),
    (8000, 0x456, "fb", counting(48)),
    (9000, 0x457, "fb", counting(64, 0x80)),
    (10000, 0x458, "f", counting(64, 0x40)),
    (12000, EXT | 0x1, "c", b""),
    (1500000, 0x001, "fb", counting(8)),
]

# The BLF log's own: the table's frames and received ones, ESI, lengths
# that need padding, and enough frames after them that containers are cut
# within objects (a container carries 128 KiB).
BLF_FRAMES = [e + ("tx",) for e in FRAMES] + [
    (1600000, 0x321, "c", counting(8, 7), "rx"),
    (1600001, EXT | 0x1ABCDEF, "fbe", counting(64, 3), "rx"),
    (1600500, 0x10, "fe", counting(7), "tx"),
    (1601000, 0x11, "c", counting(5), "rx"),
] + [(1700000 + 250 * i, 0x200 + i % 7, ["c", "fb", "f"][i % 3], counting([1, 8, 12][i % 3], i), ["tx", "rx"][i % 2])
     for i in range(6000)]

# (microseconds, identifier, kind c|f|b|r (a remote request), data (for r:
# as many bytes as it asks for), direction R|T, ESI)
DIRECTED = [
    (0, 0x123, "c", bytes.fromhex("1122"), "R", False),
    (1000, 0x123, "c", bytes.fromhex("1122"), "T", False),
    (2000, EXT | 0x18FEF100, "c", counting(8), "R", False),
    (3000, 0x7FF, "r", bytes(2), "R", False),
    (4000, EXT | 0x100, "r", b"", "R", False),
    (5000, 0x456, "b", counting(12), "R", True),
    (6000, 0x456, "f", counting(3), "T", False),
]

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def frame_of(msg):
    """What a log must keep of a frame."""
    return (msg.arbitration_id, msg.is_extended_id, msg.is_fd, msg.bitrate_switch, msg.error_state_indicator,
            bytes(msg.data))


def wanted(entry):
    can_id, kind, data = entry[1:4]
    return (can_id & 0x1FFFFFFF, bool(can_id & EXT), kind != "c", "b" in kind, "e" in kind, data)


def messages(reader):
    return [m for m in reader if not m.is_error_frame]


def compare(name, got, want, times=None):
    check(len(got) == len(want), f"{name}: {len(got)} frames, not {len(want)}")
    for i, (g, w) in enumerate(zip(got, want)):
        check(g == w, f"{name}, frame {i + 1}: {g} is not {w}")
    if times:
        got_t, want_t = times
        for i, (g, w) in enumerate(zip(got_t, want_t)):
            check(abs(g - w) < 1e-6, f"{name}, frame {i + 1}: at {g:.6f}, not {w:.6f}")


def asc_frames(path):
    msgs = messages(can.ASCReader(path))
    frames = []
    for m in msgs:
        f = frame_of(m)
        if m.is_fd and m.is_remote_frame and len(m.data) == 0:
            pass  # python-can 4.1 reads a CANFD line without data as remote
        elif m.is_remote_frame:
            failures.append(f"{path}: a remote frame {f}")
        frames.append(f)
    return frames, [m.timestamp for m in msgs]


def candump_frames(path):
    # By its name, as python-can takes a log: a candump log by its last ending, .log.
    reader = can.LogReader(path)
    check(isinstance(reader, can.CanutilsLogReader), f"python-can takes {path} for {type(reader).__name__}")
    msgs = messages(reader)
    return [frame_of(m) for m in msgs], [m.timestamp for m in msgs]


def check_asc_timing(path):
    """The bits and duration after the data of each CANFD line."""
    with open(path, newline="") as f:
        lines = [l for l in f.read().split("\r\n") if " CANFD " in l]
    fd = [e for e in FRAMES if e[2] != "c"]
    check(len(lines) == len(fd), f"{path}: {len(lines)} CANFD lines, not {len(fd)}")
    for line, entry in zip(lines, fd):
        words = line.split()
        length = int(words[8])
        duration, bits, flags = int(words[9 + length]), int(words[10 + length]), int(words[11 + length], 16)
        brs = entry[2] == "fb"
        check(flags == (0x3000 if brs else 0x1000), f"flags {flags:X} in {line!r}")
        # An FD frame has 62 bits at least before its data and stuff bits.
        check(62 + 8 * length <= bits <= 110 + 10 * length, f"{bits} bits in {line!r}")
        if brs:
            check(bits * 500 < duration < bits * 2000, f"{duration} ns for {bits} bits with BRS in {line!r}")
        else:
            check(duration == bits * 2000, f"{duration} ns for {bits} bits at 500 kbit/s in {line!r}")


def check_blf(probe, folder):
    """python-can's BLFReader on our BLF file of BLF_FRAMES."""
    table = "".join(f"{us} {can_id:X} {kind} {data.hex() or '-'} {way}\n" for us, can_id, kind, data, way in BLF_FRAMES)
    done = subprocess.run([probe, folder], input=table, capture_output=True, text=True)
    check(done.returncode == 0, f"frame_log_probe on the BLF table: exit {done.returncode}: {done.stderr}")
    path = os.path.join(folder, "frames.blf")
    reader = can.BLFReader(path)
    msgs = list(reader)
    got = [frame_of(m) + (m.is_rx, m.is_remote_frame, m.channel) for m in msgs]
    want = [wanted(e) + (e[4] == "rx", False, 0) for e in BLF_FRAMES]
    compare("python-can's BLFReader on our BLF file", got, want,
            ([m.timestamp for m in msgs], [START + e[0] / 1e6 for e in BLF_FRAMES]))
    check(reader.object_count == len(BLF_FRAMES), f"{path}: the header counts {reader.object_count} objects")
    check(reader.file_size == os.path.getsize(path), f"{path}: the header gives its size as {reader.file_size}")
    check(reader.start_timestamp == START, f"{path}: the measurement started at {reader.start_timestamp}")
    last = START + BLF_FRAMES[-1][0] // 1000 / 1000
    check(abs(reader.stop_timestamp - last) < 1e-6, f"{path}: the last object at {reader.stop_timestamp}, not {last}")
    with open(path, "rb") as f:
        whole = f.read()
    check(whole.count(b"LOBJ") >= 3, f"{path}: {whole.count(b'LOBJ')} containers, not several")


def directed_of(msg):
    """What a log must keep of a frame that was heard or sent."""
    return (msg.arbitration_id, msg.is_extended_id, msg.is_remote_frame, msg.is_fd, msg.bitrate_switch,
            msg.error_state_indicator, msg.dlc if msg.is_remote_frame else bytes(msg.data), "R" if msg.is_rx else "T")


def directed_wanted(entry):
    _, can_id, kind, data, direction, esi = entry
    return (can_id & 0x1FFFFFFF, bool(can_id & EXT), kind == "r", kind in "fb", kind == "b", esi,
            len(data) if kind == "r" else data, direction)


def check_directions(probe, folder):
    table = "".join(f"{us} {can_id:X} {kind} {data.hex() or '-'} {direction}{'E' if esi else ''}\n"
                    for us, can_id, kind, data, direction, esi in DIRECTED)
    done = subprocess.run([probe, "--marked", folder], input=table, capture_output=True, text=True)
    check(done.returncode == 0, f"frame_log_probe --marked: exit {done.returncode}: {done.stderr}")
    want = [directed_wanted(e) for e in DIRECTED]
    log, asc = os.path.join(folder, "frames.candump.log"), os.path.join(folder, "frames.asc")
    with open(log) as f:
        check(all(l.endswith((" R\n", " T\n")) for l in f), f"{log}: a line without its direction")
    compare("python-can on our marked candump log", [directed_of(m) for m in messages(can.CanutilsLogReader(log))],
            want)
    compare("python-can on our ASC file of heard frames", [directed_of(m) for m in messages(can.ASCReader(asc))],
            want)


def run(args):
    done = subprocess.run(args, capture_output=True, text=True)
    check(done.returncode == 0, f"{args[0]}: exit {done.returncode}: {done.stderr}")


def main():
    probe = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        table = "".join(f"{us} {can_id:X} {kind} {data.hex() or '-'}\n" for us, can_id, kind, data in FRAMES)
        done = subprocess.run([probe, folder], input=table, capture_output=True, text=True)
        if done.returncode != 0:
            print(f"frame_log_probe: exit {done.returncode}: {done.stderr}", file=sys.stderr)
            return 1
        log, asc = os.path.join(folder, "frames.candump.log"), os.path.join(folder, "frames.asc")
        want = [wanted(e) for e in FRAMES]
        seconds = [e[0] / 1e6 for e in FRAMES]

        ours_log, log_times = candump_frames(log)
        compare("python-can on our candump log", ours_log, want, (log_times, [START + s for s in seconds]))
        ours_asc, asc_times = asc_frames(asc)
        compare("python-can on our ASC file", ours_asc, want, (asc_times, seconds))
        check_asc_timing(asc)

        converted_asc = os.path.join(folder, "by-log2asc.asc")
        run(["log2asc", "-I", log, "-O", converted_asc, "can0"])
        theirs, times = asc_frames(converted_asc)
        compare("log2asc of our candump log against our ASC file", theirs, ours_asc,
                ([t - times[0] for t in times], [t - asc_times[0] for t in asc_times]))

        converted_log = os.path.join(folder, "by-asc2log.log")
        run(["asc2log", "-I", asc, "-O", converted_log])
        theirs, times = candump_frames(converted_log)
        compare("asc2log of our ASC file against our candump log", theirs, ours_log,
                ([t - times[0] for t in times], [t - log_times[0] for t in log_times]))

    with tempfile.TemporaryDirectory() as folder:
        check_blf(probe, folder)

    with tempfile.TemporaryDirectory() as folder:
        check_directions(probe, folder)

    for f in failures:
        print(f, file=sys.stderr)
    print(f"{len(FRAMES) + len(DIRECTED)} frames, {len(BLF_FRAMES)} in BLF, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
