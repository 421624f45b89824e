#pragma once
// The objects of a BLF file, read from the bytes its containers carry: one
// stream, handed over piece by piece (a container's inflated bytes, or an
// object that stands in the file itself), in which an object may begin in
// one piece and end in a later one.  Frames (types 1, 86, 100, 101) are
// taken whole, in memory no larger than the largest frame object; every
// other object is passed over by its size, whatever its size, and counted.
// A fault is told with where it lies: the object's number from 1, and the
// byte it begins at, in the file or in what its container carries.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "blf_can_objects.h"

// Where the bytes handed over next come from: a container (its number
// from 1, and the byte of the file it begins at), or the file itself
// (Container 0, At the byte of the file).
struct TBlfPiece {
  uint64_t Container = 0;
  uint64_t At = 0;
};

class TBlfObjectStream {
 public:
  // Takes a frame stamped nanos after the measurement start: "" or why the
  // recording cannot go on (reading stops there).
  using TTake = std::function<std::string(const TBlfCanFrame& frame, uint64_t nanos)>;
  // Hears of an object of another type, passed over.
  using TPassed = std::function<void(uint32_t type)>;

  TBlfObjectStream(TTake take, TPassed passed);

  // The bytes that follow come from this piece.
  void Enter(const TBlfPiece& piece);
  // The next bytes: "" or what is wrong, with where.
  std::string Feed(const uint8_t* bytes, std::size_t size);
  // At the end of the stream, or before an object that stands in the file
  // itself: "" or what was left unfinished, with where.  The stream can go
  // on after it.
  std::string Finish();

  uint64_t Objects() const { return objects_; }

 private:
  enum class TState : uint8_t { Seek, Header, Collect, Pass };
  struct TPlace {
    TBlfPiece Piece;
    uint64_t Offset = 0;  // within the container's bytes, or 0
  };

  std::string Run();
  std::string Seek(std::size_t& at);
  std::string Header(std::size_t at);
  std::string Collect(std::size_t& at);
  void Pass(std::size_t& at);
  std::string Fault(const std::string& what) const;
  TPlace PlaceOf(std::size_t at) const;
  void Consume(std::size_t bytes);

  TTake take_;
  TPassed passed_;
  std::vector<uint8_t> buffer_;  // bytes not yet used: the object begun, or what may begin one
  TState state_ = TState::Seek;
  std::size_t padding_ = 0;      // bytes before the next "LOBJ" that may still be passed over
  uint32_t objectSize_ = 0, objectType_ = 0;
  uint64_t passing_ = 0;         // bytes of the object passed over still to come
  uint64_t objects_ = 0;
  TPlace objectPlace_;           // where the object being read begins
  // The bytes at the front of the buffer that came from the piece before,
  // and where the first of them lay; the rest came from the current piece.
  std::size_t carried_ = 0;
  TPlace carriedPlace_, place_;
};

// "object 17 at byte 2000", or "object 1234 at byte 800 of what container 3
// (at byte 56789) carries".
std::string BlfPlaceText(uint64_t object, const TBlfPiece& piece, uint64_t offset);
