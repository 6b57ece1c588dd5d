#pragma once
// The process-wide log manager: it makes categories by name (each inheriting
// the root's settings and sinks when made), sinks by type and name, and hands
// out the inert null category when a real one cannot be had. The socket and
// SNMP layers reach their categories through static holders that look the
// category up once; the exported API logs through pmc_log_printf.

#include <atomic>
#include <cstdint>
#include <vector>

#include "mgmt/common/PmcCriticalSection.h"
#include "mgmt/common/PmcLogCategory.h"
#include "mgmt/common/PmcLogSink.h"
#include "mgmt/common/PmcString.h"

class CPmcLogManager {
 public:
  CPmcLogManager();
  ~CPmcLogManager();
  CPmcLogManager(const CPmcLogManager&) = delete;
  CPmcLogManager& operator=(const CPmcLogManager&) = delete;

  IPmcLogCategory* create_category(const char* name, IPmcLogSink* sink, int* err);
  IPmcLogCategoryGroup* find_category_group(const char* name, int* err);
  IPmcLogCategory* get_category(const char* name, int* err);
  IPmcLogSink* get_sink(const char* type, const char* name);
  IPmcLogSink* find_sink(const char* name, int* err);
  int add_sink_factory(IPmcLogSinkFactory* factory);
  void reset();

  // Changes whenever reset() destroys categories, so that cached category
  // pointers can tell they went stale.
  uint32_t generation() const { return m_generation.load(std::memory_order_acquire); }

 private:
  IPmcLogSinkFactory* find_factory(const char* type);
  void empty_lists();

  CPmcCriticalSection m_lock;
  std::vector<IPmcLogCategory*> m_categories;  // the root first
  std::vector<IPmcLogSink*> m_sinks;
  std::vector<IPmcLogSinkFactory*> m_factories;
  CPmcStdoutLogSinkFactory m_stdoutFactory;
  CPmcFileLogSinkFactory m_fileFactory;
  CPmcLogCategory m_root;
  CPmcNullLogCategory m_null;
  std::atomic<uint32_t> m_generation{0};
};

CPmcLogManager* pmc_get_log_manager();
CPmcLogManager* pmc_get_log_manager_ex(int* err);

// Logs one line in the named category; 0 when masked out.
int pmc_log_printf(const char* category, int level, const char* format, ...) PMC_PRINTF_FORMAT(3, 4);

// A category looked up once and cached for the module's life.
class CPmcLogCategoryHolder {
 public:
  explicit CPmcLogCategoryHolder(const char* name);
  CPmcLogCategoryHolder(const CPmcLogCategoryHolder&) = delete;
  CPmcLogCategoryHolder& operator=(const CPmcLogCategoryHolder&) = delete;

 private:
  friend IPmcLogCategory* pmc_get_log_category(CPmcLogCategoryHolder* holder);

  std::atomic<IPmcLogCategory*> m_category{nullptr};
  std::atomic<uint32_t> m_generation{0};
  CPmcString m_name;
  CPmcCriticalSection m_lock;
};

IPmcLogCategory* pmc_get_log_category(CPmcLogCategoryHolder* holder);

// The holders of the socket layer and of the SNMP sessions and codec.
extern CPmcLogCategoryHolder g_pmcSocketLog;
extern CPmcLogCategoryHolder g_pmcSnmpLog;

// Traces entry to and exit from a function at level 16.
class CPmcTraceScope {
 public:
  CPmcTraceScope(const char* function, IPmcLogCategory* category);
  ~CPmcTraceScope();
  CPmcTraceScope(const CPmcTraceScope&) = delete;
  CPmcTraceScope& operator=(const CPmcTraceScope&) = delete;

 private:
  const char* m_function;
  IPmcLogCategory* m_category;
};
