#pragma once
// The checksum algorithms a database can name, and the frame rule each
// becomes.  This table is the one place that knows them: an algorithm
// that no rule computes (E2E profiles 1 and 2) is listed with Alg None
// and its width, so that a database naming it gets a note rather than a
// wrong rule.
//
// Names are compared in capitals with '-', '_', '/' and blanks left out:
// "CRC-8/SAE-J1850", "crc8_sae_j1850" and "CRC8SAEJ1850" are one name.

#include <cstdint>
#include <string_view>

#include "frame_rules.h"

struct TChecksumForm {
  std::string_view Name;  // as notes and templates call it: "crc8h2f"
  TChecksumAlg Alg;       // TChecksumAlg::None: no rule computes it yet
  uint8_t Bytes;          // the checksum's width, in whole bytes
  std::string_view Why;   // for one without a rule: why it is left to the operator
};

// The form a name stands for: an algorithm ("CRC8", "crc-8h2f", "XOR",
// "CRC-16/CCITT-FALSE") or an AUTOSAR E2E profile ("P05", "PROFILE_05",
// "E2E_P01"); nullptr for none.
const TChecksumForm* ChecksumFormNamed(std::string_view name);

// The algorithm a comment names, if any: the most specific of the names
// in it ("CRC8 with polynomial 0x2F" is crc8h2f, "XOR of bytes 1 to 7" xor).
const TChecksumForm* ChecksumFormInText(std::string_view text);
