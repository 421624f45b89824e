#pragma once
// What sets the adapter kinds apart where the operator meets them: the
// name, the CAN bit rates each takes, and what a frame's count means.

#include <cstdint>
#include <string>

// "Ostrik", "Varnel", "slcan", as the Hardw list and the status show them;
// "SocketCAN" for a CAN network interface.
std::string KindName(uint8_t kind);

// "" when the kind takes the CAN bit rate (a whole number as entered, of
// either sign); else why not, as a clause: "the CAN bit rate ... b/s is ...".
std::string KindBitRateRefusal(uint8_t kind, int64_t bitRate);

// For a rate the kind takes: "" when the adapter runs at exactly that rate,
// else the rate it runs at instead, as a clause.
std::string KindBitRateNote(uint8_t kind, uint32_t bitRate);

// The rates the kind takes, as a sentence for the bit rate's tooltip.
std::string KindBitRateHint(uint8_t kind);

// What the count of a frame means with this kind, as a sentence.
std::string KindSentMeaning(uint8_t kind);

// Whether the kind carries CAN FD frames: only a SocketCAN interface does;
// the serial kinds' protocols have no FD frame at all.
bool KindCarriesFd(uint8_t kind);

// Whether the kind hears the bus (other nodes' frames): a SocketCAN
// interface and an slcan adapter do; the command set of Ostrik and Varnel
// adapters has no receive, and a run on one sees its own frames only.
bool KindHears(uint8_t kind);

// For a kind without FD: why an enabled FD frame (named by `frame`, such as
// "the frame in row 3, identifier 1A0h") cannot go, as a clause naming the
// ports that can carry it; "" for a kind that carries FD.  An FD frame is
// never sent cut to 8 bytes, so a run with one is refused at Start.
std::string KindFdRefusal(uint8_t kind, const std::string& frame);

// "identifier 1A0h", "identifier 12345678h (29-bit)".
std::string FrameIdText(uint32_t canId);
