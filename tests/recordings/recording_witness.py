#!/usr/bin/env python3
"""python-can (Debian's python3-can 4.1) as the witness of templates made
from the recordings of the Windows tools' formats: its BLFWriter and its
TRCWriter write a minute of a bus, and the program's --template-from must
find in each file the frames, their periods and their counters and
checksums, and count what it leaves out.

    recording_witness.py PROGRAM

The bus: 0C4h every 10 ms with a 4-bit counter (0 to 14) in byte 1 and a
crc8h2f in byte 0; 1A0h every 20 ms with an 8-bit counter in byte 7 and a
sum in byte 6; the 29-bit 18FEF100h every 100 ms with a 4-bit counter in
the high half of byte 1 and an xor in byte 0; in the BLF file also 300h, a
CAN FD frame with BRS of 16 bytes every 50 ms with an 8-bit counter in
byte 0, and what a template leaves out: error frames, remote frames,
frames of a second channel and a marker of the recorder.  (python-can 4.1
writes no FD, error or remote frame to a TRC file.)

Prints one line per disagreement and ends with 1, else 0.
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

START = 1700000000.0
SECONDS = 60
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def crc8(poly, data):
    crc = 0xFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = ((crc << 1) ^ poly) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
    return crc ^ 0xFF


def xor(data):
    value = 0
    for b in data:
        value ^= b
    return value


def with_checksum(data, at, checksum):
    data[at] = checksum(data[:at] + data[at + 1:])
    return data


def frames(fd_and_more):
    """(timestamp, message) of the minute, in order."""
    out = []
    for n in range(SECONDS * 100):
        data = with_checksum([0, n % 15, 0x22, (n // 97) & 0xFF, 0x44, 0x55, 0x66, 0x77], 0,
                             lambda d: crc8(0x2F, d))
        out.append(can.Message(timestamp=START + n * 0.010 + (n % 5) * 0.0001, arbitration_id=0x0C4,
                               is_extended_id=False, data=data))
    for n in range(SECONDS * 50):
        data = with_checksum([0x10, 0x20, (n // 33) & 0xFF, 0x40, 0x50, 0x60, 0, n % 256], 6,
                             lambda d: sum(d) & 0xFF)
        out.append(can.Message(timestamp=START + 0.003 + n * 0.020, arbitration_id=0x1A0, is_extended_id=False,
                               data=data))
    for n in range(SECONDS * 10):
        data = with_checksum([0, ((n % 16) << 4) | 0x5, 0xFF, (n // 7) & 0xFF], 0, xor)
        out.append(can.Message(timestamp=START + 0.007 + n * 0.100, arbitration_id=0x18FEF100, is_extended_id=True,
                               data=data))
    if fd_and_more:
        for n in range(SECONDS * 20):
            data = [n % 256] + list(range(1, 16))
            out.append(can.Message(timestamp=START + 0.011 + n * 0.050, arbitration_id=0x300, is_extended_id=False,
                                   is_fd=True, bitrate_switch=True, data=data))
        for n in range(3):
            out.append(can.Message(timestamp=START + 1 + n, is_error_frame=True))
        for n in range(2):
            out.append(can.Message(timestamp=START + 1.5 + n, arbitration_id=0x7DF, is_extended_id=False,
                                   is_remote_frame=True, dlc=8))
        for n in range(5):
            out.append(can.Message(timestamp=START + 2.5 + n, arbitration_id=0x555, is_extended_id=False,
                                   data=[1, 2], channel=1))
    out.sort(key=lambda m: m.timestamp)
    return out


def write(writer, messages):
    for m in messages:
        writer.on_message_received(m)


def template_of(program, path):
    done = subprocess.run([program, "--template-from", path], capture_output=True, text=True)
    check(done.returncode == 0, f"{path}: exit {done.returncode}: {done.stderr}")
    return done.stdout.splitlines(), done.stderr


def line_of(lines, identifier):
    for line in lines[8:]:
        words = line.split()
        if identifier in words[2:4]:
            return line
    failures.append(f"no template line for {identifier}: {lines}")
    return ""


# (identifier's word, period word, words that must follow the frame)
CLASSIC = [
    ("000000C4", "0009", ["counter=1.0/4:0-14", "checksum=0:crc8h2f", "from", "6000", "frames", "10", "ms", "apart"]),
    ("000001A0", "0013", ["counter=7.0/8", "checksum=6:sum", "from", "3000", "frames", "20", "ms", "apart"]),
    ("98FEF100", "0063", ["counter=1.4/4", "checksum=0:xor", "from", "600", "frames", "100", "ms", "apart"]),
]


def check_line(name, line, period, tail):
    words = line.split()
    check(len(words) > 2 and words[0] == "1" and words[1] == period, f"{name}: {line!r}: not enabled at {period}")
    for i in range(len(words) - len(tail) + 1):
        if words[i:i + len(tail)] == tail:
            return
    failures.append(f"{name}: {line!r} does not end in {' '.join(tail)}")


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        blf = os.path.join(folder, "bus.blf")
        writer = can.BLFWriter(blf)
        write(writer, frames(True))
        writer.log_event("python-can's marker", START + 30)
        writer.stop()
        lines, notes = template_of(program, blf)
        check(lines[0].startswith("From bus.blf (channel 1), 4 identifiers"), f"{blf}: title {lines[0]!r}")
        for identifier, period, tail in CLASSIC:
            check_line(f"BLF {identifier}", line_of(lines, identifier), period, tail)
        fd = line_of(lines, "00000300")
        check_line("BLF 300 FD", fd, "0031", ["from", "1200", "frames", "50", "ms", "apart"])
        check(" FD+BRS 00000300 " in fd and " 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F " in fd, f"BLF 300: {fd!r}")
        check("counter=0.0/8" in fd, f"BLF 300: no counter in {fd!r}")
        check("note: left out: 2 remote frames, 3 error frames, 5 frames of other buses than 1, 1 BLF object of other "
              "kinds (type 96)" in notes, f"{blf}: {notes}")

        trc = os.path.join(folder, "bus.trc")
        writer = can.TRCWriter(trc)
        write(writer, frames(False))
        writer.stop()
        lines, notes = template_of(program, trc)
        check(lines[0].startswith("From bus.trc (bus 1), 3 identifiers"), f"{trc}: title {lines[0]!r}")
        for identifier, period, tail in CLASSIC:
            check_line(f"TRC {identifier}", line_of(lines, identifier), period, tail)
        check("left out" not in notes, f"{trc}: {notes}")

    for f in failures:
        print(f, file=sys.stderr)
    print(f"BLF and TRC of python-can, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
