#pragma once
// A snapshot of one context's device: the answers the device gave to GET
// and GETNEXT requests, kept so that later reads of the same context ask
// for nothing twice. A caller that shows many sections at once (several of
// which read the same table) then walks each table once, and every section
// sees the same state of the device.
//
// Reads use it only while it is on (NDQCommandString "CmdSetSnapshot") and
// only inside an exported call of its context (CPmcAnswerCacheScope): every
// other read asks the device anew. What it keeps is dropped when it is
// switched on or off, when the context binds a device and when a SET is
// sent, since a SET may change what the device answers.
//
// A walk of a table that several of the library's reads walk with different
// columns asks for the columns of all of them at once (the table's
// companions), so that the later walks find every answer kept.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mgmt/snmp/PmcWalkRow.h"

class IPmsSnmpTarget;
class IPmsVarBind;

class CPmcAnswerCache {
 public:
  // The most bindings one snapshot keeps; answers beyond it are not kept.
  static constexpr size_t kMaxAnswers = 50000;

  CPmcAnswerCache();
  ~CPmcAnswerCache();
  CPmcAnswerCache(const CPmcAnswerCache&) = delete;
  CPmcAnswerCache& operator=(const CPmcAnswerCache&) = delete;

  // Switching on or off drops what is kept.
  void set_enabled(bool enabled);
  bool enabled() const { return m_enabled; }
  void clear();

  // The kept answer to a GET (PMS_PDU_GET) or GETNEXT (PMS_PDU_GET_NEXT) of
  // `name` sent to `agent` (pmc_answer_cache_agent_key), or null.
  const IPmsVarBind* find(const std::string& agent, int32_t type, const PmcSubids& name) const;
  // Keeps a copy of `answer`; nothing while off, when full or short of memory.
  void keep(const std::string& agent, int32_t type, const PmcSubids& name, const IPmsVarBind* answer);

  // The other columns of the table `column` belongs to that another read
  // walks; null when no other read walks its table.
  const std::vector<PmcSubids>* companions(const PmcSubids& column) const;
  // A walk that failed with its companions asks for them no more.
  void drop_companions() { m_companionsOff = true; }

 private:
  struct Key {
    std::string agent;
    int32_t type;
    PmcSubids name;
    bool operator<(const Key& other) const;
  };
  struct Releaser {
    void operator()(IPmsVarBind* binding) const;
  };

  bool m_enabled = false;
  bool m_companionsOff = false;
  std::map<Key, std::unique_ptr<IPmsVarBind, Releaser>> m_answers;
  // Each table's columns that the library's walks read, the union of them.
  std::vector<std::vector<PmcSubids>> m_tables;
};

// Identifies where a request goes and as whom: the version, address, port
// and community, or user, level and context.
std::string pmc_answer_cache_agent_key(IPmsSnmpTarget* target);

// The snapshot the requests of the calling thread use, null for none.
CPmcAnswerCache* pmc_current_answer_cache();

// Lends a context's snapshot to the requests of one exported call; the
// previous one is back when the scope ends. The calls of a context run on
// one thread at a time, so the thread carries it.
class CPmcAnswerCacheScope {
 public:
  explicit CPmcAnswerCacheScope(CPmcAnswerCache* cache);
  ~CPmcAnswerCacheScope();
  CPmcAnswerCacheScope(const CPmcAnswerCacheScope&) = delete;
  CPmcAnswerCacheScope& operator=(const CPmcAnswerCacheScope&) = delete;

 private:
  CPmcAnswerCache* m_previous;
};
