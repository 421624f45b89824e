#pragma once
// A BLF file read from its first byte to its last in memory that does not
// grow with the file: the file header, then the objects at the top of the
// file (log containers, stored or compressed with zlib, and any object
// standing on its own), each container's bytes handed on piece by piece to
// the stream of objects (blf_object_stream.h).  Every fault is told with
// where it lies, by byte and object number: a file cut short, a container
// that does not inflate, an object whose size runs past the file's end.

#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <string>

#include "blf_object_stream.h"

struct TBlfTally {
  uint64_t Containers = 0;
  std::map<uint32_t, uint64_t> Passed;  // objects of other types than frames, by type
};

// Reads the BLF file from in, whose first 4 bytes ("LOGG") the caller has
// read already; fileSize, when known (a file, not a pipe), bounds every
// object.  Each frame goes to take.  "" or what is wrong and where, as a
// phrase ("container 3 at byte 56789: it does not inflate (zlib: ...)").
std::string ReadBlf(std::istream& in, std::optional<uint64_t> fileSize, const TBlfObjectStream::TTake& take,
                    TBlfTally& tally);
