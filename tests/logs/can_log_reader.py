#!/usr/bin/env python3
"""A witness of the CAN log's directions: what Debian's python3-can (4.1)
reads in a log the program wrote, one frame a line, for the tests to hold
against the frames of the run:

    can_log_reader.py LOG

LOG is a candump log (.log) or an ASC file (.asc), as python-can's
LogReader tells them apart.  Each frame:

    R|T IDENTIFIER E|S D|Q LENGTH DATA

R received, T sent (python-can's is_rx); the identifier in hexadecimal;
E extended or S standard; D a data frame or Q a remote request; its
length (a remote frame's DLC) and data in hexadecimal ("-" for none).
Error frames are left out.
"""

import sys

try:
    import can
except ImportError:
    print("python3-can is not installed (scripts/install-deps installs it)", file=sys.stderr)
    sys.exit(1)

for msg in can.LogReader(sys.argv[1]):
    if msg.is_error_frame:
        continue
    print("%s %X %s %s %d %s" % ("R" if msg.is_rx else "T", msg.arbitration_id, "E" if msg.is_extended_id else "S",
                                 "Q" if msg.is_remote_frame else "D", msg.dlc,
                                 bytes(msg.data).hex().upper() if msg.data else "-"))
