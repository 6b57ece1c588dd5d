// The module's load-time objects, in the order of their definitions here;
// the snmp layer's step (the codec family, snmp/PmsModuleSteps.cpp) falls
// between them by its init priority. They are made before any other object
// of the library (init priorities 1000 to 1002), and every one's destructor is
// its unload step.

#include "mgmt/common/PmcModule.h"

#include <atomic>

#include "mgmt/common/PmcLocalNetInfo.h"
#include "mgmt/common/PmcLogManager.h"
#include "mgmt/common/PmcModuleStep.h"
#include "mgmt/common/PmcNetworkHelper.h"
#include "mgmt/common/PmcSocketApi.h"

namespace {

constexpr int kMaxSteps = 32;
const char* g_loadSteps[kMaxSteps] = {};
int g_loadStepCount = 0;
std::atomic<void (*)(const char*)> g_unloadObserver{nullptr};

}  // namespace

CPmcModuleStep::CPmcModuleStep(const char* load, const char* unload, bool (*action)(), const char* unloadNone)
    : m_unload(unload), m_unloadNone(unloadNone), m_action(action) {
  if (g_loadStepCount < kMaxSteps) g_loadSteps[g_loadStepCount++] = load;
}

CPmcModuleStep::~CPmcModuleStep() {
  const bool acted = m_action == nullptr || m_action();
  if (auto* observer = g_unloadObserver.load()) observer(acted ? m_unload : m_unloadNone);
}

// 1. The network helper's lock; 2. the helper's deletion (it is made on first use).
static CPmcModuleStep s_helperLockStep PMC_LOAD_ORDER_FIRST("network helper lock created", "network helper lock deleted");
CPmcCriticalSection g_pmcNetworkHelperLock PMC_LOAD_ORDER_FIRST;
static CPmcModuleStep s_helperStep PMC_LOAD_ORDER_FIRST("network helper deletion registered", "network helper deleted",
                                           &pmc_release_network_helper, "no network helper to delete");

// 3. The codec family: snmp/PmsModuleSteps.cpp.

// 4, 5. The socket binding's lock, and freeing the socket module.
static CPmcModuleStep s_socketLockStep PMC_LOAD_ORDER_LAST("socket binding lock created", "socket binding lock deleted");
CPmcCriticalSection NPmcSocketAPI::g_lock PMC_LOAD_ORDER_LAST;
static CPmcModuleStep s_socketModuleStep PMC_LOAD_ORDER_LAST("socket module release registered", "socket module freed",
                                                 &pmc_socket_api_unload, "no socket module to free");

// 6. The log manager is made on first use under the run-time's own guard
// of function-local statics, so it needs no creation lock of its own.

// 7. The local network information's lock.
static CPmcModuleStep s_netInfoLockStep PMC_LOAD_ORDER_LAST("local network information lock created",
                                                "local network information lock deleted");
CPmcCriticalSection g_pmcLocalNetInfoLock PMC_LOAD_ORDER_LAST;

// 8, 9. The IP-helper binding's lock, and freeing the IP-helper module.
static CPmcModuleStep s_ipHelpLockStep PMC_LOAD_ORDER_LAST("IP-helper binding lock created", "IP-helper binding lock deleted");
CPmcCriticalSection NPmcIpHelpAPI::g_lock PMC_LOAD_ORDER_LAST;
static CPmcModuleStep s_ipHelpModuleStep PMC_LOAD_ORDER_LAST("IP-helper module release registered", "IP-helper module freed",
                                                 &pmc_ip_help_api_unload, "no IP-helper module to free");

// 10. The category holder "socket" (11 and 12, the static null sinks, are
// constant objects of the log sinks and need no step).
static CPmcModuleStep s_socketLogStep PMC_LOAD_ORDER_LAST("log category holder socket made", "log category holder socket ended");
CPmcLogCategoryHolder g_pmcSocketLog PMC_LOAD_ORDER_LAST("socket");

// 13. The category holder "snmp".
static CPmcModuleStep s_snmpLogStep PMC_LOAD_ORDER_LAST("log category holder snmp made", "log category holder snmp ended");
CPmcLogCategoryHolder g_pmcSnmpLog PMC_LOAD_ORDER_LAST("snmp");

extern "C" {

int pmc_module_load_step_count() { return g_loadStepCount; }

const char* pmc_module_load_step(int index) {
  return index >= 0 && index < g_loadStepCount ? g_loadSteps[index] : nullptr;
}

void pmc_module_set_unload_observer(void (*observer)(const char* step)) { g_unloadObserver.store(observer); }

}
