#include "can_setup.h"

TCanSetup DecideCanSetup(const TCanLink& link, uint32_t bitRate, uint32_t dataBitRate, bool mayConfigure,
                         bool upForOthers) {
  if (link.Up) {
    // Without a rate to compare (vcan; an slcan adapter that slcand set to
    // its rate, which the kernel does not know) the interface is taken as
    // it is.
    if (!link.TakesBitTiming() || !link.RateKnown()) return TCanSetup::Go;
    if (bitRate != 0 && link.BitTiming.bitrate != bitRate) return TCanSetup::OtherRate;
    if (dataBitRate != 0 && !link.FdOn()) return TCanSetup::FdOff;
    if (dataBitRate != 0 && link.DataBitTiming.bitrate != dataBitRate) return TCanSetup::OtherDataRate;
    if (link.State == CAN_STATE_BUS_OFF && link.RestartMs == 0) return TCanSetup::BusOff;
    return TCanSetup::Go;
  }
  if (upForOthers) return TCanSetup::Down;
  // Without a rate of the run's own, a controller is brought up only at
  // the timing it keeps from its last setting.
  const bool timingKnown = bitRate != 0 || !link.TakesBitTiming() || link.RateKnown();
  return mayConfigure && timingKnown ? TCanSetup::Configure : TCanSetup::NeedsSetup;
}

uint32_t SjwQuanta(uint32_t sjwPercent, uint32_t quantaPerBit) {
  const uint32_t quanta = (sjwPercent * quantaPerBit + 50) / 100;
  return quanta == 0 ? 1 : quanta;
}
