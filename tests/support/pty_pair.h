#pragma once
// A pseudo-terminal pair for tests of serial-line code: the master side is
// the far end of the line (the "adapter"), the slave path is the port name
// the code under test opens.  Both sides are closed at the end.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class TPtyPair {
 public:
  TPtyPair();  // fails the current test if no pair can be had
  ~TPtyPair();
  TPtyPair(const TPtyPair&) = delete;
  TPtyPair& operator=(const TPtyPair&) = delete;

  int MasterFd() const { return master_; }
  const std::string& SlavePath() const { return slavePath_; }

  // Writes every byte to the far end; returns false on a write error.
  bool WriteMaster(const std::vector<uint8_t>& bytes);
  // Reads from the far end until count bytes are in or the time is up.
  std::vector<uint8_t> ReadMaster(size_t count,
                                  std::chrono::milliseconds within = std::chrono::seconds(5));

  // The far end goes away: the slave side sees a hang-up.
  void CloseMaster();

 private:
  int master_ = -1;
  int slave_ = -1;  // held so that the line stays alive between opens
  std::string slavePath_;
};
