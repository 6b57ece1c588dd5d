/*
 * Stores copies of device answers in a map keyed by agent, request type and requested name, and
 * knows which table columns are worth asking for together. A request finds the store through a
 * thread-local pointer that a scope object sets and restores. It builds the agent key from its
 * target, looks up each name, and on a miss keeps what the device answers. Failures to allocate
 * only leave answers or companions out.
 */
#include "mgmt/ndq/PmcAnswerCache.h"

#include <algorithm>
#include <new>
#include <tuple>

#include "mgmt/common/PmcNetworkAddress.h"
#include "mgmt/snmp/PmsSnmpTarget.h"
#include "mgmt/snmp/PmsVarBind.h"

namespace {

// Tables that more than one read walks, with every column any of them
// reads: prtInputTable (the input-tray records and the option refresh),
// prtOutputTable (the output-tray records and the option refresh) and
// hrDeviceTable (the device records and the option refresh's unit table).
constexpr const char* kInputTrayColumns[] = {
    "1.3.6.1.2.1.43.8.2.1.2",  "1.3.6.1.2.1.43.8.2.1.3",  "1.3.6.1.2.1.43.8.2.1.4",  "1.3.6.1.2.1.43.8.2.1.5",
    "1.3.6.1.2.1.43.8.2.1.6",  "1.3.6.1.2.1.43.8.2.1.7",  "1.3.6.1.2.1.43.8.2.1.8",  "1.3.6.1.2.1.43.8.2.1.9",
    "1.3.6.1.2.1.43.8.2.1.10", "1.3.6.1.2.1.43.8.2.1.11", "1.3.6.1.2.1.43.8.2.1.12", "1.3.6.1.2.1.43.8.2.1.13",
    "1.3.6.1.2.1.43.8.2.1.18", "1.3.6.1.2.1.43.8.2.1.21", "1.3.6.1.2.1.43.8.2.1.22"};
constexpr const char* kOutputTrayColumns[] = {"1.3.6.1.2.1.43.9.2.1.2", "1.3.6.1.2.1.43.9.2.1.6",
                                              "1.3.6.1.2.1.43.9.2.1.7", "1.3.6.1.2.1.43.9.2.1.12",
                                              "1.3.6.1.2.1.43.9.2.1.24"};
constexpr const char* kCachedDeviceColumns[] = {"1.3.6.1.2.1.25.3.2.1.1", "1.3.6.1.2.1.25.3.2.1.2",
                                          "1.3.6.1.2.1.25.3.2.1.3", "1.3.6.1.2.1.25.3.2.1.5"};

// Carries the length along, since the column arrays differ in size and a pointer loses it.
struct ColumnList {
  const char* const* texts;
  size_t count;
};
constexpr ColumnList kSharedTables[] = {
    {kInputTrayColumns, std::size(kInputTrayColumns)},
    {kOutputTrayColumns, std::size(kOutputTrayColumns)},
    {kCachedDeviceColumns, std::size(kCachedDeviceColumns)},
};

thread_local CPmcAnswerCache* t_current = nullptr;

}  // namespace

// A strict order for the map; the agent text is compared only when type and name are equal.
bool CPmcAnswerCache::Key::operator<(const Key& other) const {
  return std::tie(type, name, agent) < std::tie(other.type, other.name, other.agent);
}

// Bindings are given back through release(), not deleted.
void CPmcAnswerCache::Releaser::operator()(IPmsVarBind* binding) const {
  if (binding != nullptr) binding->release();
}

CPmcAnswerCache::CPmcAnswerCache() {
  // The context holding it is made without exceptions; short of memory, the
  // walks only go without companions.
  try {
    for (const ColumnList& table : kSharedTables) {
      std::vector<PmcSubids> columns;
      for (size_t i = 0; i < table.count; ++i) {
        PmcSubids column;
        pmc_parse_subids(table.texts[i], &column);
        columns.push_back(column);
      }
      m_tables.push_back(std::move(columns));
    }
  } catch (const std::bad_alloc&) {
    // Drops a half-built list, so companions() finds no table instead of an incomplete set.
    m_tables.clear();
  }
}

CPmcAnswerCache::~CPmcAnswerCache() = default;

void CPmcAnswerCache::set_enabled(bool enabled) {
  clear();
  m_enabled = enabled;
}

// Leaves the snapshot on or off as it was, but lets companions be tried again after
// drop_companions().
void CPmcAnswerCache::clear() {
  m_answers.clear();
  m_companionsOff = false;
}

// The binding stays the cache's own. The pointer holds until the cache is cleared or the same key
// is kept again, so callers clone what they need longer.
const IPmsVarBind* CPmcAnswerCache::find(const std::string& agent, int32_t type, const PmcSubids& name) const {
  if (!m_enabled) return nullptr;
  const auto it = m_answers.find(Key{agent, type, name});
  return it != m_answers.end() ? it->second.get() : nullptr;
}

void CPmcAnswerCache::keep(const std::string& agent, int32_t type, const PmcSubids& name,
                           const IPmsVarBind* answer) {
  // The size is tested before the key is looked up, so a full cache refuses even a newer answer to
  // a name it already holds.
  if (!m_enabled || answer == nullptr || m_answers.size() >= kMaxAnswers) return;
  int err = 0;
  std::unique_ptr<IPmsVarBind, Releaser> copy(answer->clone(&err));
  if (copy == nullptr) return;
  try {
    // Replaces an earlier answer under the same key. If the map cannot allocate, `copy` still owns
    // the clone and releases it.
    m_answers[Key{agent, type, name}] = std::move(copy);
  } catch (const std::bad_alloc&) {
    // Not kept: the next read asks the device.
  }
}

// The match is exact, so a name with a row index finds nothing. The list returned is the whole
// table, `column` included; a caller has to skip the columns it already asks for.
const std::vector<PmcSubids>* CPmcAnswerCache::companions(const PmcSubids& column) const {
  if (!m_enabled || m_companionsOff) return nullptr;
  for (const std::vector<PmcSubids>& table : m_tables)
    if (std::find(table.begin(), table.end(), column) != table.end()) return &table;
  return nullptr;
}

// The key reads version|address text|address port|target port, followed by the NUL-separated
// credentials. A null target gives an empty key.
std::string pmc_answer_cache_agent_key(IPmsSnmpTarget* target) {
  if (target == nullptr) return {};
  std::string key = std::to_string(target->get_version());
  IPmcNetworkAddress* address = target->get_address();
  if (address != nullptr) {
    const char* text = address->get_text();
    key += '|';
    key += text != nullptr ? text : "";
    key += '|' + std::to_string(address->get_port());
  }
  key += '|' + std::to_string(target->get_port());
  // Both start null, so an interface the target does not provide stays null; the community is
  // preferred when both are there.
  IPmsCommunityTarget* community = nullptr;
  IPmsUsmTarget* usm = nullptr;
  target->query_interface(PMS_TIID_COMMUNITY, reinterpret_cast<void**>(&community));
  target->query_interface(PMS_TIID_USM, reinterpret_cast<void**>(&usm));
  // Texts are separated by a NUL, which none of them holds.
  auto add = [&key](const char* text) {
    // Appended as a character, so the std::string holds the NUL and compares beyond it.
    key += '\0';
    key += text != nullptr ? text : "";
  };
  if (community != nullptr) {
    // The tags "c" and "u" keep a community apart from a user of the same name.
    add("c");
    add(community->get_community());
  } else if (usm != nullptr) {
    add("u");
    add(usm->get_user_name());
    add(std::to_string(usm->get_security_level()).c_str());
    add(usm->get_context_name());
  }
  return key;
}

CPmcAnswerCache* pmc_current_answer_cache() { return t_current; }

// The initializer saves the old pointer before the body overwrites it. A null cache turns the
// snapshot off for the scope.
CPmcAnswerCacheScope::CPmcAnswerCacheScope(CPmcAnswerCache* cache) : m_previous(t_current) { t_current = cache; }

// Nested scopes must end in reverse order, as local objects do, or an older pointer would come
// back.
CPmcAnswerCacheScope::~CPmcAnswerCacheScope() { t_current = m_previous; }
