// The loader tests' view into the management library: the same objects as
// the shipped library, plus these exported entry points to the start-up and
// shutdown record that the shipped library keeps to itself.

#include "mgmt/ndq/NDQ.h"
#include "mgmt/common/PmcModule.h"
#include "mgmt/common/PmcNetworkHelper.h"

extern "C" {

NDQAPI int otprobe_load_step_count() { return pmc_module_load_step_count(); }
NDQAPI const char* otprobe_load_step(int index) { return pmc_module_load_step(index); }
NDQAPI void otprobe_set_unload_observer(void (*observer)(const char*)) { pmc_module_set_unload_observer(observer); }

// Binds the socket library and the IP helper and makes the network helper.
NDQAPI int otprobe_use() {
  bool answer = false;
  return pmc_transport_available(1, &answer);
}

}
