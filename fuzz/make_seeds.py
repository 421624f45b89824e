#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs (fuzz/<target>/seeds/).  The seeds
are kept in the repository; run this again after changing an input format.
Each seed starts the fuzzer off at a case worth reaching: sound files and
frames as well as the edges of the formats."""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, target, "seeds")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- template_reader: the bytes of a template (or settings) file.

HEAD = ["Demo template", "500000", "2", "1", "257", "393", "120", "80"]


def template(lines, end="\r\n", last=True):
    text = end.join(lines) + (end if last else "")
    return text.encode("latin-1")


def frame(flag, period, ident, data):
    return f"{flag} {period} {ident} {data}"


def template_seeds():
    t = "template_reader"
    write(t, "three-frames", template(HEAD + [
        frame(1, "0064", "000001A0", "11 22 33"),
        "",
        frame(0, "03E8", "80000123", "01 02 03 04 05 06 07 08"),
        "a note, not a frame",
        frame(1, "FFFF", "1FFFFFFF", ""),
    ]))
    write(t, "length-17-and-18", template(HEAD + ["1 0064 000001A0 ", "1 0064 000001A0 ab", "1 0064 000001A0 1"]))
    write(t, "long-line", template(HEAD + [frame(1, "0001", "00000800", "1 22 3 44 55 66 77 88 99 AA BB") + " tail"]))
    write(t, "lower-case-fields", template(HEAD + [frame(1, "00ff", "0000abcd", "de ad be ef")]))
    write(t, "bad-period", template(HEAD + [frame(1, "100 ", "00000123", "01"), frame(1, "0010", "00000124", "02")]))
    write(t, "bad-identifier", template(HEAD + [frame("x", "0010", "0000 123", "01")]))
    write(t, "short-file", template(HEAD[:5]))
    write(t, "not-a-number", template(HEAD[:3] + ["1.5"] + HEAD[4:] + [frame(1, "0010", "00000001", "")]))
    write(t, "number-edges", template([HEAD[0], "-2147483648", " +7", "2147483648", "0", "-0", "00012", "1"]))
    write(t, "mixed-breaks", ("\r".join(HEAD[:4]) + "\n" + "\r\n".join(HEAD[4:]) + "\n\r" +
                              frame(1, "0001", "00000001", "ff")).encode("latin-1"))
    write(t, "eight-bit-text", template([HEAD[0] + " \xe9\xff"] + HEAD[1:] +
                                        [frame(1, "0001", "00000001", "\x00\xff 12 \x7f34")]))
    # One frame more than the table holds, and exactly as many.
    rows = [frame(k % 2, "0010", f"{k:08X}", "") + "0" for k in range(256)]
    write(t, "256-frames", template(HEAD + rows, last=False))
    write(t, "255-frames", template(HEAD + rows[:255], last=False))
    # CAN FD lines: every kind, lengths CAN FD has and one it has not, rules
    # over 64 bytes, the tail after two blanks and behind "--".
    twelve = " ".join(f"{i:02X}" for i in range(12))
    sixty_four = " ".join(f"{i:02X}" for i in range(64))
    write(t, "fd-frames", template(HEAD + [
        "1 0064 FD 000001A0 " + twelve,
        "1 000A FD+BRS 80012345 " + sixty_four + "  counter=63.0/8 checksum=0:crc32p4 # brake",
        "0 0014 fd+brs 00000123 --  # none",
        "1 0014 FD 00000124 " + twelve + " --  11 spare checksum=10:crc16ccitt@1234",
        "1 0064 00000100 11 22 33",
    ]))
    write(t, "fd-bad-length", template(HEAD + ["1 0064 FD 000001A0 00 01 02 03 04 05 06 07 08"]))
    # Frames that answer, follow and stand in for a silent one: the ON
    # mark, the trigger words, and the lines a reader must refuse (a
    # trigger without the mark, the mark without one, a word among the
    # data bytes).
    write(t, "triggers", template(HEAD + [
        "1 0000 ON 000007E8 06 41 00 BE 3F A8 13 00  counter=7.0/4 on=7DF#0201 delay=5",
        "1 0000 ON FD+BRS 98EEFF80 " + twelve + "  on=98EAFF00/1FFFF00#00EE**",
        "1 0000 on 00000123 11 22 33 44  on=123#R",
        "1 0064 ON 00000500 FA 00  absent=300:500",
        frame(1, "0064", "00000400", "00 00 00 00").ljust(39) + "follow=200:0-1@2",
        "1 0064 00000401 00 00 00 00  on=7DF",
        "1 0064 ON 00000402 00  delay=3",
        "1 0064 00000403 follow=200:0-1@2",
    ]))
    write(t, "rules", template(HEAD + [
        frame(1, "000A", "00000100", "00 00 11 22 33 44 55 66") + "  counter=1.0/4:0-14 checksum=0:crc8h2f@1234",
        "",
        frame(0, "0014", "80000101", "10 20 30").ljust(39) + "brake counter=2.4/4:00-15+3\tchecksum=1:xor  # x",
        "notes: counter=1.0/4 here is no rule",
        frame(1, "0064", "00000102", "--").ljust(39) + " checksum=0:sum",
        frame(1, "0064", "00000103", "01 02").ljust(39) + " spare",
    ]))
    write(t, "bad-rules", template(HEAD + [
        frame(1, "0064", "00000100", "01 02").ljust(39) + " counter=2.0/4",
        frame(1, "0064", "00000101", "01 02 counter=0.0/4"),
        frame(1, "0064", "00000102", "01 02").ljust(39) + " checksum=0:crc16 counter=1.0/4:7-7 counter=1.0/4+0",
    ]))
    write(t, "settings", template(["/dev/ttyUSB0", "1", "3", "-1", "0"]))
    write(t, "settings-truth-values", template(["COM1", "0", "-1", " 1.5e3 ", "0.0e-7", "junk"]))
    write(t, "settings-bad-boolean", template(["x" * 300, "0", "2", "yes", "0"]))
    write(t, "template-names", template(["12.ini", "012.ini", "0.ini", "99999999999.ini", ".ini", "+5.ini"]))
    write(t, "empty", b"")


# --- reply_reader: switches, steps, line faults, then the adapter's bytes.

ALOG, CLOG = 1, 2
SILENT, ECHOED, SHORT, FAILS = 0, 1, 2, 3
SEND, SEND60, READ = 0, 2, 3


def step(kind, write=SILENT, code=0, ident=0, length=0, seed=0, long=False):
    s = kind | write << 2 | (0x80 if long else 0)
    return bytes([s, code]) + struct.pack("<I", ident) + bytes([length, seed])


def reply_input(steps, faults=(), sent=b"", switches=ALOG):
    data = bytes([switches, len(steps), len(faults)])
    for call, kind in faults:
        data += bytes([call, kind])
    return data + b"".join(steps) + sent


def reply_seeds():
    t = "reply_reader"
    write(t, "echo-52", reply_input([step(SEND, ECHOED, 0x52)]))
    write(t, "can-frame-11-bit", reply_input([step(SEND60, ECHOED, ident=0x7FF, length=8, seed=0x11)]))
    write(t, "can-frame-29-bit", reply_input([step(SEND60, ECHOED, ident=0x80000123, length=3, seed=1),
                                              step(SEND60, ECHOED, ident=0x1FFFFFFF, length=0)]))
    write(t, "stale-frames-first", reply_input([step(SEND, ECHOED, 0x55, length=5, seed=9)],
                                               sent=bytes([0x61, 0, 0, 3, 0xAA, 0xBB, 0xCC])))
    write(t, "silent-adapter", reply_input([step(SEND, SILENT, 0x53), step(SEND, ECHOED, 0x52)]))
    write(t, "six-other-codes", reply_input([step(SEND, ECHOED, 0x92, length=22, seed=0xFF)],
                                            sent=bytes([0x54, 0]) * 6))
    write(t, "length-254-and-255", reply_input([step(SEND, SILENT, 0x52), step(SEND, SILENT, 0x52)],
                                               sent=bytes([0x52, 254]) + bytes(254) + bytes([0x52, 255]) + bytes(255)))
    write(t, "code-zero", reply_input([step(SEND, SILENT, 0x00), step(READ)], sent=bytes([0, 2, 1, 2, 0, 0])))
    write(t, "write-faults", reply_input([step(SEND, SHORT, 0x90), step(SEND, FAILS, 0x91),
                                          step(SEND60, FAILS, ident=5, length=2)], switches=ALOG | 1 << 2))
    write(t, "read-faults", reply_input([step(SEND, ECHOED, 0x59, length=32), step(SEND, ECHOED, 0x5F)],
                                        faults=[(1, 1), (3, 0), (1, 2)], sent=bytes([0x59, 1, 7])))
    # Two slow reads in one body outlast the frame's time; one does not.
    # The start tick is a few ms before the wrap.
    write(t, "slow-body", reply_input([step(SEND, SILENT, 0x53), step(READ), step(READ)],
                                      faults=[(3, 3), (5, 3), (30, 3)],
                                      sent=bytes([0x53, 8]) + bytes(range(8)) + bytes([0x53, 3, 1, 2, 3]),
                                      switches=ALOG | 48 << 2))
    # The line hangs up under a reply read: the exchange ends at once and
    # nothing more is written.  A read that fails on a line that stays does
    # not end it.
    write(t, "line-hangs-up", reply_input([step(SEND, ECHOED, 0x52), step(SEND, ECHOED, 0x53), step(READ),
                                           step(SEND60, ECHOED, ident=1, length=1)], faults=[(2, 0)]))
    write(t, "read-fails-line-stays", reply_input([step(SEND, ECHOED, 0x52), step(SEND, ECHOED, 0x53)],
                                                  faults=[(0, 4), (1, 4)]))
    write(t, "cut-short", reply_input([step(READ), step(READ), step(SEND, SILENT, 0x93)],
                                      sent=bytes([0x93, 9, 1, 2, 3])))
    write(t, "varnel-bring-up", reply_input(
        [step(SEND, ECHOED, c) for c in (0x90, 0x91)] +
        [step(SEND, ECHOED, 0x92, length=22, seed=0x5F), step(SEND, ECHOED, 0x93, length=22, seed=0x5F),
         step(SEND, ECHOED, 0x59, length=32), step(SEND, ECHOED, 0x5F), step(SEND, ECHOED, 0x55, length=5),
         step(SEND60, ECHOED, ident=0x800, length=8, long=True, seed=200)],
        switches=ALOG | CLOG))
    write(t, "can-log-only", reply_input([step(SEND60, ECHOED, ident=0x123, length=2)], switches=CLOG))
    write(t, "long-payload", reply_input([step(SEND, ECHOED, 0x41, length=255, long=True, seed=3),
                                          step(SEND60, ECHOED, ident=0x40000000, length=251, long=True)]))


# --- recording_reader: the text of a recording, or after a 0 byte frames
# written plainly (identifier, gap, length, data).

def crc8(data, poly):
    crc = 0xFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = ((crc << 1) ^ poly) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
    return crc ^ 0xFF


def recording_seeds():
    t = "recording_reader"
    lines = []
    for n in range(12):
        data = [0, n % 15, 0x11, 0x22]
        data[0] = crc8([0x34, 0x12] + data[1:], 0x2F)
        lines.append("(1700000000.%06d) can0 100#%s" % (n * 10000, "".join("%02X" % b for b in data)))
        lines.append("(1700000000.%06d) can0 18FEF100#%02X%02X" % (n * 10000 + 5000, (n % 16) << 4 | 7, 0x55))
    lines += ["(1700000000.200000) can0 123#R", "(1700000000.200001) can0 123##1AABB",
              "(1700000000.200002) can0 20000004#0000000000000000", "(1700000000.200003) can1 123#11", "(17000"]
    write(t, "candump", ("\n".join(lines)).encode())
    asc = ["date Tue Nov 14 10:13:20.000 pm 2023", "base hex  timestamps absolute", "internal events logged",
           "Begin Triggerblock Tue Nov 14 10:13:20.000 pm 2023", "   0.000000 Start of measurement"]
    for n in range(10):
        data = [n & 0xFF, 0x40, 0]
        data[2] = data[0] ^ data[1]
        asc.append("   %d.%06d 1  123             Rx   d 3 %s  Length = 120000 BitCount = 60 ID = 291"
                   % (n // 100, n * 10000, " ".join("%02X" % b for b in data)))
    asc += ["   1.0 1  ErrorFrame", "   1.1 CANFD   1 Rx   123  0 0 3  3 11 22 33   130000  130 00000000 0 0 0 0 0",
            "End TriggerBlock"]
    write(t, "asc", ("\r\n".join(asc) + "\r\n").encode())
    write(t, "asc-decimal-relative", b"base dec  timestamps relative\n   0.5 1  291x  Rx   d 2 17 255\n")
    # CAN FD frames of both formats: a counter in the first byte, BRS or not,
    # lengths up to 64; a CAN XL frame among them.
    fd = []
    for n in range(10):
        data = [n % 16] + [0x5A] * 11
        fd.append("(1700000000.%06d) can0 1A0##%X%s" % (n * 10000, 1 + 2 * (n % 2), "".join("%02X" % b for b in data)))
        fd.append("(1700000000.%06d) can0 12345678##0%s" % (n * 10000 + 5000, "".join("%02X" % b for b in range(64))))
    fd.append("(1700000000.200000) can0 123###80000000001:00000000#AABB")
    write(t, "candump-fd", ("\n".join(fd) + "\n").encode())
    asc_fd = asc[:5]
    for n in range(10):
        data = [n % 16] + [0x5A] * 11
        asc_fd.append("   0.%06d CANFD   1 Rx        1A0%s 1 0 9 12 %s        0    0     3000        0        0        0"
                      "        0        0" % (n * 10000, " " * 34, " ".join("%02X" % b for b in data)))
    asc_fd.append("   0.200000 CANXL   2 Rx   XLFF   984438   4656      432  msgCanXlTest1 e0 0")
    write(t, "asc-fd", ("\r\n".join(asc_fd) + "\r\nEnd TriggerBlock\r\n").encode())
    frames = bytearray([0])
    for n in range(20):
        frames += bytes([n % 2, 10, 3, (n * 2) % 9 + 3, 0x11, ((n * 2) % 9 + 3) ^ 0x11])
    write(t, "frames", bytes(frames))


def trc_seeds():
    t = "recording_reader"
    trc = [";$FILEVERSION=2.1", ";$STARTTIME=41766.4648963872", ";$COLUMNS=N,O,T,B,I,d,R,L,D", ";"]
    for n in range(10):
        data = [n % 15, 0x11, 0x22]
        trc.append("%7d %13.3f DT %2d %8s Rx -  %-4d %s" % (n, n * 10.0, 1, "0300", 3, " ".join("%02X" % b for b in data)))
        trc.append("%7d %13.3f FB %2d %8s Tx -  %-4d %s" % (n, n * 10.0 + 5, 1, "18EFC034", 9,
                                                          " ".join("%02X" % b for b in range(12))))
    trc += ["     30      1334.222 ER 1         - Rx -  5    04 00 02 00 00",
            "     31      1334.224 EV 1  User-defined event for bus 1", "     32      1336.543 RR 1      0100 Rx -  3"]
    write(t, "trc-2.1", ("\r\n".join(trc) + "\r\n").encode())
    write(t, "trc-1.1", b";$FILEVERSION=1.1\r\n     1)      1059.9  Rx         0300  7  00 00 00 00 04 00 00 \r\n"
          b"     5)      1346.8  Warng  FFFFFFFF  4  00 00 00 04  BUSLIGHT \r\n     7)      1352.7  Rx   0100  3  RTR \r\n")
    write(t, "trc-2.0", b";$FILEVERSION=2.0\r\n;$COLUMNS=N,O,T,I,d,l,D\r\n      5      1334.416 FD     0500 Tx 12 "
          b"01 02 03 04 05 06 07 08 09 0A 0B 0C \r\n      6      1334.522 ER          Rx    04 00 02 00 00 \r\n")


# --- blf_reader: BLF files, stored and compressed, and frames for the writer.

def blf_object(kind, body, stamp, version=1, flags=2):
    header = 40 if version == 2 else 32
    rest = struct.pack("<LBBHQQ", flags, 0, 0, 0, stamp, 0) if version == 2 else struct.pack("<LHHQ", flags, 0, 0, stamp)
    obj = b"LOBJ" + struct.pack("<HHLL", header, version, header + len(body), kind) + rest + body
    return obj + b"\0" * ((header + len(body)) % 4)


def blf_container(objects, compressed=True):
    payload = zlib.compress(objects, 6) if compressed else objects
    size = 32 + len(payload)
    head = b"LOBJ" + struct.pack("<HHLL", 16, 1, size, 10) + struct.pack("<H6xL4x", 2 if compressed else 0, len(objects))
    return head + payload + b"\0" * (size % 4)


def blf_seeds():
    t = "blf_reader"
    header = b"LOGG" + struct.pack("<L", 144) + b"\0" * 136
    objects = b""
    for n in range(12):
        data = bytes([n % 15, 0x11, 0x22, 0, 0, 0, 0, 0])
        objects += blf_object(86, struct.pack("<HBBL", 1, 1, 3, 0x123) + data + struct.pack("<LB3x", 176000, 88), n * 10**7)
        fd = bytes(range(12))
        objects += blf_object(101, struct.pack("<BBBBLLL16xHBBL", 1, 9, 12, 0, 0x80012345, 0, 0x3000, 0, 1, 0, 0) + fd,
                              n * 10**7 + 5000, version=2 if n % 2 else 1)
        objects += blf_object(100, struct.pack("<HBBLLBBB5x", 2, 0, 8, 0x456, 0, 0, 5, 8) + bytes(64), n * 10**7 + 7000)
    objects += blf_object(73, bytes(32), 10**8) + blf_object(96, b"marker", 10**8) + blf_object(1, struct.pack("<HBBL", 1, 0x80, 4, 0x7DF) + bytes(8), 0)
    write(t, "containers", header + blf_container(objects[:1000]) + blf_container(objects[1000:2001]) +
          blf_container(objects[2001:], compressed=False))
    write(t, "no-container", header + objects[:600])
    write(t, "cut-short", (header + blf_container(objects, compressed=False))[:700])
    frames = bytearray([0, 1])
    for n in range(20):
        frames += bytes([n % 32, n, [3, 8, 12, 64][n % 4]]) + bytes(range(n % 9))
    write(t, "frames", bytes(frames))


# --- slcan_reader: a seed for the pieces, then what an slcan adapter sent.

def slcan_seeds():
    t = "slcan_reader"
    write(t, "bring-up-answers", b"\x05" + b"\aV1013\r\r\r")
    write(t, "frame-answers", b"\x11" + b"z\rZ\r\r\a\r\n")
    write(t, "bus-frames", b"\x2a" + b"t1230\rT1FFFFFFF80102030405060708\rr7FF8\rR000001230\r"
          b"t12320011A1B2\rt7ff1ab\rz\r")
    write(t, "cut-and-noise", b"\x07" + b"t12\x00\xff" + b"x" * 100 + b"\rt1231\a" + b"T" * 70)
    write(t, "bad-frames", b"\x03" + b"t800\rT200000000\rt1239\rt123311223\rt1231112\rt12G0\r")


# --- dbc_reader: DBC files, the tests' own and the edges of the format.

def dbc_seeds():
    t = "dbc_reader"
    fixtures = os.path.join(HERE, "..", "tests", "database", "fixtures")
    for name in ["powertrain.dbc", "multiplexed.dbc", "floats.dbc", "fd.dbc", "cp1252.dbc", "e2e.dbc"]:
        with open(os.path.join(fixtures, name), "rb") as f:
            write(t, name, f.read())
    head = b'VERSION ""\nNS_ :\n\tCM_\nBS_:\nBU_: A B\n'
    write(t, "signal-edges", head + b"BO_ 2147483648 M: 64 A\n SG_ X : 511|64@0- (1E-005,-1.5) [-.5|1e+300] \"\" A, B\n"
          b" SG_ Y m18446744073709551615M : 0|1@1+ (0,0) [0|0] \"\"\n SG_ Z : 7|0@1+ (1,0) [0|0] \"\"\n"
          b"SG_MUL_VAL_ 2147483648 Y Y 0-18446744073709551615;\nSIG_VALTYPE_ 2147483648 X : 2;\n")
    write(t, "attributes", head + b'BO_ 1 M: 8 A\n SG_ S : 0|8@1+ (1,0) [0|0] "" B\n'
          b'BA_DEF_ BO_ "GenMsgCycleTime" INT 0 65535;\nBA_DEF_ BO_ "VFrameFormat" ENUM "StandardCAN","StandardCAN_FD";\n'
          b'BA_DEF_REL_ BU_SG_REL_ "T" INT 0 9;\nBA_DEF_DEF_REL_ "T" 3;\nBA_DEF_DEF_ "GenMsgCycleTime" 70000;\n'
          b'BA_ "VFrameFormat" BO_ 1 "StandardCAN_FD";\nBA_REL_ "T" BU_SG_REL_ A SG_ 1 S 4;\n'
          b'BA_ "E2ECounterSignal" BO_ 1 "S";\nBA_ "E2EProfile" BO_ 1 "xor";\nBA_ "E2EDataId" BO_ 1 -3;\n')
    write(t, "comments-and-values", head + b'BO_ 9 M: 1 A\n SG_ M_CRC : 0|8@1+ (1,0) [0|0] "" B\n'
          b'CM_ SG_ 9 M_CRC "crc-8 \\"h2f\\"\r\nover\rall";\nVAL_ 9 M_CRC -1 "a" 0 "0" 1 " " ;\n'
          b'VAL_TABLE_ T 1 "x" ;\nCM_ "open')
    write(t, "bare-cr-and-skips", b"NS_ :\r\tFILTER\rBS_: 500 : 1,2\rEV_ E: 0 [0|1] \"\" 0 1 DUMMY A;\r"
          b"NEW_ 1 \"a;\" ;\rBO_ 4095 N: 0 Vector__XXX\rBO_TX_BU_ 4095 : A,B;\r")
    write(t, "cp1252-bytes", head + b'BO_ 1 M: 1 A\n SG_ T : 0|8@1+ (1,0) [0|0] "\xb0C" B\nCM_ BO_ 1 "\x80\x81";\n')


if __name__ == "__main__":
    template_seeds()
    reply_seeds()
    recording_seeds()
    trc_seeds()
    blf_seeds()
    slcan_seeds()
    dbc_seeds()
