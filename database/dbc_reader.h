#pragma once
// Reads a DBC file in one pass (dbc_model.h holds what it makes).
//
// A file is either read whole or refused: a statement that does not read
// refuses the file with its name, the line (counted from 1) and what was
// expected there, and nothing of it is kept:
//   vehicle.dbc line 42: expected the signal's byte order and sign such as @1+, found '@2'
// What a sender can do without is read past where the file still makes
// sense, and said in the database's notes: an attribute, comment or value
// table of a message or signal the file does not define, an attribute no
// BA_DEF_ defines, a section keyword this reader does not know (it is
// passed over up to its ';').
//
// A signal that the file defines but no frame can carry (a length of 0 or
// above 64 bits, bits beyond its message's length, a float of the wrong
// length, a multiplexor that is missing) is kept and marked unusable with
// the reason (TDbcSignal::Problem), not refused: real databases hold such
// signals in messages nobody sends, and the rest of the file is sound.
// So is a message that no frame can be (an identifier beyond 29 bits such
// as 4294967295, a length above 64 bytes): it is left out with its signals
// and what the file says of them, and a note names its line
// (TDbcDatabase::LeftOut).

#include <cstddef>
#include <string>
#include <string_view>

#include "dbc_model.h"

struct TDbcRead {
  TDbcDatabase Database;  // empty when Error is set
  std::string Error;      // "" or "<file> line <n>: ..."; file errors without a line
  bool Ok() const { return Error.empty(); }
};

// The largest databases of whole vehicles run to a few MiB; a file above
// this is no database (a wrong path, a device, a pipe that never ends).
inline constexpr std::size_t kMostDbcBytes = std::size_t{64} << 20;

// The file's bytes (any encoding, dbc_text.h), read under fileName.
TDbcRead ReadDbc(std::string_view bytes, const std::string& fileName);

// Reads the file at path, whatever it names (a plain file, a named pipe),
// up to kMostDbcBytes; a pipe that gives nothing for 30 s without ending
// is refused (bounded_input.h).  Messages name the file as given.
TDbcRead ReadDbcFile(const std::string& path);
