#include "mgmt/snmp/PmsSnmpEngine.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <list>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include <debugapi.h>
#include "mgmt/common/PmcLogManager.h"
#include "pal/base/machine.h"
#include <windows.h>

namespace {

// Guards the engine's process-wide state: shared for a request on its own
// session, exclusive for set-up and changes of the user table. Writers go
// first, so that a change is not starved by a stream of requests.
struct EngineLock {
  pthread_rwlock_t lock;
  EngineLock() {
    pthread_rwlockattr_t attributes;
    pthread_rwlockattr_init(&attributes);
    pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    pthread_rwlock_init(&lock, &attributes);
    pthread_rwlockattr_destroy(&attributes);
  }
  ~EngineLock() { pthread_rwlock_destroy(&lock); }
};
EngineLock g_engine;
std::atomic<bool> g_started{false};
int g_startStatus = 0;  // under the exclusive hold

class ExclusiveHold {
 public:
  ExclusiveHold() { pthread_rwlock_wrlock(&g_engine.lock); }
  ~ExclusiveHold() { pthread_rwlock_unlock(&g_engine.lock); }
  ExclusiveHold(const ExclusiveHold&) = delete;
  ExclusiveHold& operator=(const ExclusiveHold&) = delete;
};

// The users the library put into the engine's table, by engine and name,
// with the keys they carry. Changed only under the exclusive hold; read
// under either hold.
struct UserKey {
  std::string engineId;
  std::string name;
  bool operator<(const UserKey& other) const {
    return engineId != other.engineId ? engineId < other.engineId : name < other.name;
  }
};
std::map<UserKey, CPmsEngineUser>* g_users = nullptr;
// Beyond this many users the table is emptied before the next is added.
constexpr size_t kMaxUsers = 256;

// Ku of recent pass phrases.
struct KuEntry {
  int32_t protocol;
  std::string phrase;
  std::string ku;
  ~KuEntry() {
    wipe(phrase);
    wipe(ku);
  }
  static void wipe(std::string& text) {
    volatile char* bytes = text.data();
    for (size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
  }
};
std::mutex g_kuLock;
std::list<KuEntry> g_kuCache;  // most recently used first
constexpr size_t kMaxKuEntries = 32;

std::atomic<long> g_msgid{1};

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

// Drops every USM user the library put into the engine's table.
void forget_users() {
  for (struct usmUser* user = usm_get_userList(); user != nullptr; user = usm_get_userList()) {
    usm_remove_user(user);
    usm_free_user(user);
  }
  if (g_users != nullptr) g_users->clear();
}

// Shuts the engine down when the library is unloaded, so that nothing of it
// (its callbacks into this module above all) outlives the module.
class CPmsSnmpEngineShutdown {
 public:
  ~CPmsSnmpEngineShutdown() {
    ExclusiveHold hold;
    if (!g_started.load()) return;
    forget_users();
    delete g_users;
    g_users = nullptr;
    snmp_shutdown("");
    g_started.store(false);
    std::lock_guard<std::mutex> lock(g_kuLock);
    g_kuCache.clear();
  }
};
CPmsSnmpEngineShutdown g_engineShutdown;

const oid* hash_of(int32_t authProtocol) {
  switch (authProtocol) {
    case 1:
      return usmHMACMD5AuthProtocol;
    case 2:
      return usmHMACSHA1AuthProtocol;
    default:
      return nullptr;
  }
}

const oid* cipher_of(int32_t privProtocol) {
  switch (privProtocol) {
    case 1:
      return usmDESPrivProtocol;
    case 2:
      return usmAESPrivProtocol;
    default:
      return nullptr;
  }
}

u_char* engine_bytes(const std::string& bytes) {
  auto* copy = static_cast<u_char*>(std::malloc(bytes.size() + 1));
  if (copy != nullptr) {
    std::memcpy(copy, bytes.data(), bytes.size());
    copy[bytes.size()] = 0;
  }
  return copy;
}

// A key localised for the engine, on the engine's heap.
int localise(const oid* hash, const std::string& engineId, const std::string& ku, u_char** key, size_t* length) {
  u_char buffer[SNMP_MAXBUF_SMALL];
  size_t size = sizeof(buffer);
  const int rc = generate_kul(hash, USM_AUTH_PROTO_MD5_LEN, reinterpret_cast<const u_char*>(engineId.data()),
                              engineId.size(), reinterpret_cast<const u_char*>(ku.data()), ku.size(), buffer, &size);
  if (rc == SNMPERR_SUCCESS) {
    *key = engine_bytes(std::string(reinterpret_cast<const char*>(buffer), size));
    *length = size;
  }
  std::memset(buffer, 0, sizeof(buffer));
  if (rc != SNMPERR_SUCCESS) return rc;
  return *key != nullptr ? SNMPERR_SUCCESS : SNMPERR_MALLOC;
}

// A new engine user from the library's; null when memory is short or a key
// cannot be made.
struct usmUser* make_user(const CPmsEngineUser& from, int* rc) {
  struct usmUser* user = usm_create_user();
  *rc = SNMPERR_MALLOC;
  if (user == nullptr) return nullptr;
  user->engineID = engine_bytes(from.engineId);
  user->engineIDLen = from.engineId.size();
  user->name = reinterpret_cast<char*>(engine_bytes(from.name));
  user->secName = reinterpret_cast<char*>(engine_bytes(from.name));
  bool ok = user->engineID != nullptr && user->name != nullptr && user->secName != nullptr;
  *rc = ok ? SNMPERR_SUCCESS : SNMPERR_MALLOC;
  const oid* hash = hash_of(from.authProtocol);
  if (ok && hash != nullptr && !from.authKu.empty()) {
    std::free(user->authProtocol);
    user->authProtocol = snmp_duplicate_objid(hash, USM_AUTH_PROTO_MD5_LEN);
    user->authProtocolLen = USM_AUTH_PROTO_MD5_LEN;
    *rc = localise(hash, from.engineId, from.authKu, &user->authKey, &user->authKeyLen);
    ok = *rc == SNMPERR_SUCCESS && user->authProtocol != nullptr;
    const oid* cipher = cipher_of(from.privProtocol);
    if (ok && cipher != nullptr && !from.privKu.empty()) {
      std::free(user->privProtocol);
      user->privProtocol = snmp_duplicate_objid(cipher, USM_PRIV_PROTO_DES_LEN);
      user->privProtocolLen = USM_PRIV_PROTO_DES_LEN;
      *rc = localise(hash, from.engineId, from.privKu, &user->privKey, &user->privKeyLen);
      ok = *rc == SNMPERR_SUCCESS && user->privProtocol != nullptr;
    }
  }
  if (!ok) {
    if (*rc == SNMPERR_SUCCESS) *rc = SNMPERR_MALLOC;
    usm_free_user(user);
    return nullptr;
  }
  user->userStatus = RS_ACTIVE;
  user->userStorageType = ST_READONLY;
  return user;
}

}  // namespace

CPmsEngineUser::~CPmsEngineUser() {
  KuEntry::wipe(authKu);
  KuEntry::wipe(privKu);
}

bool CPmsEngineUser::same_as(const CPmsEngineUser& other) const {
  return engineId == other.engineId && name == other.name && authProtocol == other.authProtocol &&
         privProtocol == other.privProtocol && authKu == other.authKu && privKu == other.privKu;
}

int pms_snmp_engine_start() {
  if (g_started.load(std::memory_order_acquire)) return 0;
  ExclusiveHold hold;
  if (g_started.load(std::memory_order_relaxed)) return 0;
  g_startStatus = start_engine();
  if (g_startStatus == 0) {
    g_users = new (std::nothrow) std::map<UserKey, CPmsEngineUser>();
    if (g_users == nullptr) g_startStatus = -3;
  }
  g_started.store(g_startStatus == 0, std::memory_order_release);
  return g_startStatus;
}

CPmsSnmpEngineUse::CPmsSnmpEngineUse() {
  m_status = pms_snmp_engine_start();
  if (m_status == 0) pthread_rwlock_rdlock(&g_engine.lock);
}

CPmsSnmpEngineUse::~CPmsSnmpEngineUse() {
  if (m_status == 0) pthread_rwlock_unlock(&g_engine.lock);
}

int pms_snmp_engine_ku(int32_t authProtocol, const char* phrase, std::string* ku) {
  const oid* hash = hash_of(authProtocol);
  if (hash == nullptr || phrase == nullptr || ku == nullptr) return -2;
  {
    std::lock_guard<std::mutex> lock(g_kuLock);
    for (auto entry = g_kuCache.begin(); entry != g_kuCache.end(); ++entry) {
      if (entry->protocol == authProtocol && entry->phrase == phrase) {
        g_kuCache.splice(g_kuCache.begin(), g_kuCache, entry);
        *ku = entry->ku;
        return 0;
      }
    }
  }
  // The engine's key derivation keeps no state of its own.
  u_char key[SNMP_MAXBUF_SMALL];
  size_t length = sizeof(key);
  const int rc = generate_Ku(hash, USM_AUTH_PROTO_MD5_LEN, reinterpret_cast<const u_char*>(phrase),
                             std::strlen(phrase), key, &length);
  if (rc != SNMPERR_SUCCESS) {
    std::memset(key, 0, sizeof(key));
    pmc_log_printf("snmp", 1, "generate_Ku(): unknown");
    return -200;
  }
  ku->assign(reinterpret_cast<const char*>(key), length);
  std::memset(key, 0, sizeof(key));
  std::lock_guard<std::mutex> lock(g_kuLock);
  g_kuCache.emplace_front();
  KuEntry& entry = g_kuCache.front();
  entry.protocol = authProtocol;
  entry.phrase = phrase;
  entry.ku = *ku;
  if (g_kuCache.size() > kMaxKuEntries) g_kuCache.pop_back();
  return 0;
}

bool pms_snmp_engine_has_user(const CPmsEngineUser& user) {
  if (g_users == nullptr) return false;
  auto found = g_users->find(UserKey{user.engineId, user.name});
  return found != g_users->end() && found->second.same_as(user);
}

int pms_snmp_engine_put_user(const CPmsEngineUser& user) {
  int rc = pms_snmp_engine_start();
  if (rc != 0) return rc;
  {
    CPmsSnmpEngineUse shared;
    if (pms_snmp_engine_has_user(user)) return 0;
  }
  ExclusiveHold hold;
  if (g_users == nullptr) return -3;
  const UserKey key{user.engineId, user.name};
  auto found = g_users->find(key);
  if (found != g_users->end() && found->second.same_as(user)) return 0;
  if (g_users->size() >= kMaxUsers) forget_users();
  struct usmUser* made = make_user(user, &rc);
  if (made == nullptr) return rc == SNMPERR_MALLOC ? -3 : -200;
  // The user the table has for this engine and name, with other keys.
  struct usmUser* old = usm_get_user(reinterpret_cast<const u_char*>(user.engineId.data()), user.engineId.size(),
                                     const_cast<char*>(user.name.c_str()));
  if (old != nullptr) {
    usm_remove_user(old);
    usm_free_user(old);
  }
  usm_add_user(made);
  try {
    (*g_users)[key] = user;
  } catch (const std::exception& error) {
    pal::OutputCaughtException("pms: a user is not kept", error);
    usm_remove_user(made);
    usm_free_user(made);
    g_users->erase(key);
    return -3;
  } catch (...) {
    usm_remove_user(made);
    usm_free_user(made);
    g_users->erase(key);
    return -3;
  }
  return 0;
}

long pms_snmp_engine_next_msgid() {
  // Message ids are positive 31-bit numbers.
  long id = g_msgid.fetch_add(1, std::memory_order_relaxed) & 0x7FFFFFFF;
  return id == 0 ? 1 : id;
}
