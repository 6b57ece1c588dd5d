#include "mgmt/snmp/PmsSnmpEngine.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <mutex>
#include <string>

#include "mgmt/common/PmcLogManager.h"
#include "pal/base/machine.h"
#include <windows.h>

namespace {

// One lock for every use of the engine's process-wide state.
std::recursive_mutex g_engineLock;
bool g_started = false;
int g_startStatus = 0;

// The engine's log lines go to our "snmp" category; they never carry pass
// phrases or keys.
int forward_log(int, int, void* serverArgument, void*) {
  const auto* message = static_cast<const snmp_log_message*>(serverArgument);
  if (message != nullptr && message->msg != nullptr) pmc_log_printf("snmp", 8, "net-snmp: %s", message->msg);
  return 0;
}

// The library's own folder for the engine's persistent files.
std::string persistent_folder() {
  WCHAR temp[MAX_PATH] = {};
  const DWORD length = GetTempPathW(MAX_PATH, temp);
  if (length == 0 || length >= MAX_PATH) return std::string();
  WString folder(temp);
  if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
  folder += W("otmgmt");
  CreateDirectoryW(folder.c_str(), nullptr);
  folder += W("\\snmp");
  CreateDirectoryW(folder.c_str(), nullptr);
  return pal::MapPath(folder.c_str());
}

int start_engine() {
  const std::string folder = persistent_folder();
  if (folder.empty()) return -10;
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_LOAD_HOST_FILES, 1);
  netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_PERSISTENT_DIR, folder.c_str());
  netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_CONFIGURATION_DIR, folder.c_str());
  netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_APPTYPE, "");

  // init_snmp() would also load MIBs (and set the process locale); the
  // library names objects numerically only, so the engine is set up without
  // them, step by step.
  netsnmp_session defaults;
  snmp_sess_init(&defaults);
  netsnmp_container_init_list();
  init_callbacks();
  init_snmp_logging();
  snmp_disable_log();
  snmp_register_callback(SNMP_CALLBACK_LIBRARY, SNMP_CALLBACK_LOGGING, forward_log, nullptr);
  netsnmp_register_loghandler(NETSNMP_LOGHANDLER_CALLBACK, LOG_DEBUG);
  snmp_init_statistics();
  init_snmp_transport();
  init_snmpv3("");
  init_snmp_alarm();
  init_snmp_enum("");
  init_vacm();
  read_premib_configs();
  read_configs();
  return 0;
}

// Drops every USM user the engine made for the request just ended.
void forget_users() {
  for (struct usmUser* user = usm_get_userList(); user != nullptr; user = usm_get_userList()) {
    usm_remove_user(user);
    usm_free_user(user);
  }
}

// Shuts the engine down when the library is unloaded, so that nothing of it
// (its callbacks into this module above all) outlives the module.
class CPmsSnmpEngineShutdown {
 public:
  ~CPmsSnmpEngineShutdown() {
    std::lock_guard<std::recursive_mutex> lock(g_engineLock);
    if (!g_started) return;
    forget_users();
    snmp_shutdown("");
    g_started = false;
  }
};
CPmsSnmpEngineShutdown g_engineShutdown;

}  // namespace

CPmsSnmpEngineUse::CPmsSnmpEngineUse() {
  g_engineLock.lock();
  if (!g_started) {
    g_startStatus = start_engine();
    g_started = g_startStatus == 0;
  }
  m_status = g_started ? 0 : g_startStatus;
}

CPmsSnmpEngineUse::~CPmsSnmpEngineUse() {
  if (m_status == 0) forget_users();
  g_engineLock.unlock();
}
