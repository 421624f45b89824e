#include "emulator_state.h"

#include <unistd.h>

#include <cstdint>

void TEmulatorState::CloseLine() {
  {
    // Closed under the lock: whoever sees the device gone and then asks
    // HungUp() gets true.
    std::lock_guard lock(Mutex);
    if (Master >= 0) close(Master);
    if (Slave >= 0) close(Slave);
    Master = Slave = -1;
    HungUp = true;
  }
  Changed.notify_all();
}

void TEmulatorState::WakeThread() const {
  const uint64_t one = 1;
  if (Wake >= 0 && write(Wake, &one, sizeof one) < 0) {
    // Only fails when the counter is already due: the thread wakes anyway.
  }
}
