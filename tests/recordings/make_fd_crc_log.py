#!/usr/bin/env python3
"""Writes fixtures/fd_crc.log: a candump log of two CAN FD frames of 64
bytes with the checksums of AUTOSAR's E2E profiles for long payloads,
computed here without the program's code: CRC-16/CCITT-FALSE by Python's
binascii.crc_hqx, CRC-32P4 by hand (checked against its catalogue value).

  1A0       profile 5: CRC-16 in bytes 0 and 1 (low byte first) over bytes
            2 to 63 and then the data ID 1234h (low byte, high byte), which
            is not sent; the counter in byte 2.
  18DAF1A0  profile 4: the length (0040h) in bytes 0 and 1, the counter in
            bytes 2 and 3, the data ID 0A0B0C0Dh in bytes 4 to 7, CRC-32P4
            in bytes 8 to 11 (most significant byte first) over all the
            other bytes.

The same file every time; run it again only to change it."""

import binascii
import os


def crc32p4(data):
    crc = 0xFFFFFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xC8DF352F if crc & 1 else crc >> 1
    return crc ^ 0xFFFFFFFF


assert crc32p4(b"123456789") == 0x1697D06A  # the catalogue's check value
assert binascii.crc_hqx(b"123456789", 0xFFFF) == 0x29B1  # CRC-16/CCITT-FALSE's


def payload(n, at):
    """Bytes that move by no rule, with the frame number n."""
    return [(n * 7 + i * 13 + (n * n if i % 9 == 0 else 0)) & 0xFF for i in range(at, 64)]


def profile5(n):
    data = [0, 0, n & 0xFF] + payload(n, 3)
    crc = binascii.crc_hqx(bytes(data[2:] + [0x34, 0x12]), 0xFFFF)
    data[0], data[1] = crc & 0xFF, crc >> 8
    return data


def profile4(n):
    data = [0x00, 0x40, 0x00, n & 0xFF, 0x0A, 0x0B, 0x0C, 0x0D, 0, 0, 0, 0] + payload(n, 12)
    crc = crc32p4(bytes(data[:8] + data[12:]))
    data[8:12] = list(crc.to_bytes(4, "big"))
    return data


def main():
    lines = []
    for n in range(40):
        micros = n * 10000
        stamp = f"({1700000000 + micros // 1000000}.{micros % 1000000:06d})"
        lines.append(f"{stamp} can0 1A0##1{bytes(profile5(n)).hex().upper()}")
        lines.append(f"{stamp} can0 18DAF1A0##1{bytes(profile4(n)).hex().upper()}")
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "fd_crc.log")
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
