#include "adapter_driver.h"

#include "command_adapter.h"
#include "socketcan_adapter.h"
#include "slcan_adapter.h"
#include "worker.h"

std::unique_ptr<TAdapterDriver> MakeAdapterDriver(TC1& worker) {
  switch (worker.Run.AdapterKind) {
    case akSocketCan: return MakeSocketCanAdapter(worker);
    case akSlcan: return MakeSlcanAdapter(worker);
    default: return MakeCommandAdapter(worker);
  }
}
