#pragma once
// Which frames of the bus a view or a file takes, in candump's syntax, so
// that a filter typed for candump means the same here:
//   123:7FF    frames whose identifier & 7FF equals 123 & 7FF
//   123~7FF    frames for which it does not
//   #FFFFFFFF  error frames of these classes (bit n: class n, bus_status.h)
//   j          every term must match, not any
// several terms separated by commas.  An identifier of eight hex digits
// (12345678:1FFFFFFF) is a 29-bit one.  As for the kernel's filters,
// the identifier compared is the kernel's: bit 31 set for a 29-bit frame,
// bit 30 for a remote frame, so "123:7FF" takes 29-bit frames whose low
// bits are 123 as well, and "123:C00007FF" only the 11-bit data frame.
// Without a filter every frame passes; a filter with no identifier term
// takes no data frame; error frames pass unless a '#' term chooses their
// classes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bus_frame.h"

class TBusFilter {
 public:
  // Every frame.
  TBusFilter() = default;
  // The filter a text names; nullopt with the reason in error ("'12G:7FF'
  // is not ID:MASK, ID~MASK, #ERRORMASK or j").
  static std::optional<TBusFilter> Parse(std::string_view spec, std::string& error);

  bool Passes(const TBusFrame& frame) const;
  bool PassesAll() const { return !any_; }

 private:
  struct TTerm {
    uint32_t Id = 0;
    uint32_t Mask = 0;
    bool Inverted = false;
  };
  bool PassesData(uint32_t kernelId) const;

  bool any_ = false;  // a filter was given
  std::vector<TTerm> terms_;
  bool join_ = false;
  std::optional<uint32_t> errorMask_;
};

// The identifier as the kernel's filters see it: bit 31 for a 29-bit
// frame, bit 30 for a remote frame.
uint32_t KernelFilterId(const TBusFrame& frame);
