#pragma once
// The lines of a PEAK TRC file (PCAN-View, PCAN-Explorer), one after
// another.  Lines beginning with ';' are comments, and header lines among
// them say the file's version and, from 2.0 on, its columns:
//   ;$FILEVERSION=2.1
//   ;$COLUMNS=N,O,T,B,I,d,R,L,D
//        1      1059.900 DT 1      0300 Rx -  7    00 00 00 00 04 00 00
//        5      1334.416 FD 1      0500 Tx -  9    01 02 03 04 05 06 07 08 09 0A 0B 0C
// Each version has its columns: 1.0 N) O I L D (no version line), 1.1
// N) O T I L D, 1.2 N) O B T I L D, 1.3 N) O B T I R L D; 2.0 and 2.1 those
// of their ;$COLUMNS line (else N,O,T,I,d,l,D and N,O,T,B,I,d,R,L,D).  N is
// the message number, O the time in milliseconds since the start, T the
// type, B the bus (from 1), I the identifier in hexadecimal (more than 4
// digits, or above 7FF: 29-bit), d Rx or Tx, R reserved, L the DLC, l the
// data length, D the data bytes.
// Types from 2.0 on: DT a classic frame, FD, FB (BRS), FE (ESI) and BI
// (BRS and ESI) CAN FD frames, RR a remote request; ER an error frame;
// ST, EC and EV the bus status, the error counters and events, which hold
// no frame and are counted.  In 1.x the type is Rx or Tx for a frame, RTR in
// place of the data for a remote one, Error for an error frame and Warng
// for a status; in 1.0, ERROR in place of the data and the identifier
// FFFFFFFF say the same.

#include <string>
#include <string_view>
#include <vector>

#include "recording_line.h"

class TTrcReader {
 public:
  TRecordingLine Read(std::string_view line);

 private:
  TRecordingLine ReadHeader(std::string_view line);
  TRecordingLine ReadData(std::string_view line);
  TRecordingLine ReadFrame(std::string_view line, std::string_view type, TRecordingLine read);
  int Column(char letter) const;

  int version_ = 10;            // 1.0 until a version line says otherwise
  std::string columns_ = "NOILD";
  std::vector<std::string_view> words_;
};
