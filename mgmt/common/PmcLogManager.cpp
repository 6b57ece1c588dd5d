/*
 * Serves log categories and sinks by name from lists behind one lock, building a named object only
 * when that name is not listed yet. A new category is attached to the root before it is listed, so
 * it starts with the root's settings and sinks. Clearing the lists destroys what they hold and
 * advances a generation number. Category holders compare that number with the one they cached and
 * repeat the lookup when it differs.
 */
#include "mgmt/common/PmcLogManager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "mgmt/common/PmcMemory.h"

// The holders g_pmcSocketLog and g_pmcSnmpLog are load-time objects of the
// module (PmcModule.cpp), made in the module's start-up order.

// CPmcLogManager ---------------------------------------------------------------------

CPmcLogManager::CPmcLogManager() {
  m_factories.reserve(4);
  m_factories.push_back(&m_stdoutFactory);
  m_factories.push_back(&m_fileFactory);
  m_categories.push_back(&m_root);
}

CPmcLogManager::~CPmcLogManager() {
  CPmcLock lock(m_lock);
  empty_lists();
}

// The caller holds m_lock. Category and sink pointers handed out earlier are dead afterwards,
// except those to the root, which ignores destroy(). The root leaves the list too, so reset() has
// to put it back.
void CPmcLogManager::empty_lists() {
  for (IPmcLogSink* sink : m_sinks) sink->destroy();
  m_sinks.clear();
  for (IPmcLogCategory* category : m_categories) category->destroy();  // the root ignores it
  m_categories.clear();
  m_root.reset_root();
  m_generation.fetch_add(1, std::memory_order_acq_rel);
}

// Never returns null: a failure gives the null category and a negative *err. The lock is held from
// the search to the push_back, so two threads asking for one new name get the same session.
IPmcLogCategory* CPmcLogManager::create_category(const char* name, IPmcLogSink* sink, int* err) {
  int dummy = 0;
  if (err == nullptr) err = &dummy;
  if (name == nullptr) {
    *err = -2;
    return &m_null;
  }
  CPmcLock lock(m_lock);
  for (IPmcLogCategory* category : m_categories) {
    if (std::strcmp(category->get_name(), name) == 0) {
      *err = 0;
      return category;
    }
  }
  CPmcLogSession* session = pmc_new<CPmcLogSession>(name);
  // A non-empty name that was not stored means memory ran out. Such a session would be listed
  // under an empty name and never be found under the one asked for. An empty name itself is
  // accepted.
  if (session == nullptr || (!session->has_name() && *name != '\0')) {
    if (session != nullptr) session->destroy();
    *err = -3;
    return &m_null;
  }
  int rc = m_root.attach(session);
  if (rc == 0 && sink != nullptr) {
    rc = session->add_sink(sink);
    if (rc != 0) m_root.detach(session);  // the root must not keep a destroyed child
  }
  if (rc == 0) {
    try {
      m_categories.push_back(session);
    } catch (const std::bad_alloc&) {
      m_root.detach(session);
      rc = -3;
    }
  }
  if (rc != 0) {
    session->destroy();
    *err = rc;
    return &m_null;
  }
  *err = 0;
  return session;
}

IPmcLogCategoryGroup* CPmcLogManager::find_category_group(const char* name, int* err) {
  int dummy = 0;
  if (err == nullptr) err = &dummy;
  if (name == nullptr) {
    *err = -2;
    return &m_null;
  }
  CPmcLock lock(m_lock);
  for (IPmcLogCategory* category : m_categories) {
    if (std::strcmp(category->get_name(), name) == 0) {
      void* group = nullptr;
      // The group pointer travels through void*, and a static_cast from void* adjusts nothing, so
      // query_interface() must store a pointer to the IPmcLogCategoryGroup base. A plain session
      // leaves it null, which becomes -1.
      category->query_interface(PMC_IID_LOG_CATEGORY_GROUP, &group);
      *err = group != nullptr ? 0 : -1;
      return static_cast<IPmcLogCategoryGroup*>(group);
    }
  }
  *err = -6;
  return nullptr;
}

IPmcLogCategory* CPmcLogManager::get_category(const char* name, int* err) {
  return create_category(name, nullptr, err);
}

IPmcLogSinkFactory* CPmcLogManager::find_factory(const char* type) {
  for (IPmcLogSinkFactory* factory : m_factories)
    if (std::strcmp(factory->get_type(), type) == 0) return factory;
  return nullptr;
}

IPmcLogSink* CPmcLogManager::get_sink(const char* type, const char* name) {
  if (type == nullptr || name == nullptr) {
    IPmcLogSinkFactory* factory = find_factory(type != nullptr ? type : "stdout");
    return factory != nullptr ? factory->create(nullptr, nullptr) : nullptr;
  }
  CPmcLock lock(m_lock);
  IPmcLogSinkFactory* factory = find_factory(type);
  // Names are unique across types: once "stdout" holds "x", asking for "file" and "x" gives the
  // file factory's null sink, which is not listed.
  for (IPmcLogSink* sink : m_sinks) {
    if (std::strcmp(sink->get_name(), name) != 0) continue;
    if (std::strcmp(sink->get_type(), type) == 0) return sink;
    // A sink of that name but of another type: the requested type's null sink.
    return factory != nullptr ? factory->create(nullptr, nullptr) : nullptr;
  }
  if (factory == nullptr) return nullptr;
  IPmcLogSink* sink = factory->create(name, nullptr);
  try {
    m_sinks.push_back(sink);
  } catch (const std::bad_alloc&) {
    sink->destroy();
    return factory->create(nullptr, nullptr);
  }
  return sink;
}

IPmcLogSink* CPmcLogManager::find_sink(const char* name, int* err) {
  if (err != nullptr) *err = name == nullptr ? -2 : 0;
  if (name == nullptr) return pmc_null_standard_log_sink();
  CPmcLock lock(m_lock);
  for (IPmcLogSink* sink : m_sinks)
    if (std::strcmp(sink->get_name(), name) == 0) return sink;
  return pmc_null_standard_log_sink();
}

// Factories are not owned and survive reset(). find_factory() takes the first match, so a later
// factory for a type already listed is never picked.
int CPmcLogManager::add_sink_factory(IPmcLogSinkFactory* factory) {
  if (factory == nullptr) return -2;
  CPmcLock lock(m_lock);
  try {
    m_factories.push_back(factory);
  } catch (const std::bad_alloc&) {
    return -3;
  }
  return 0;
}

void CPmcLogManager::reset() {
  CPmcLock lock(m_lock);
  empty_lists();
  m_categories.push_back(&m_root);  // capacity is kept, so this cannot fail
}

CPmcLogManager* pmc_get_log_manager_ex(int* err) {
  // Built on first use; destroyed when the module unloads.
  static CPmcLogManager s_manager;
  if (err != nullptr) *err = 0;
  return &s_manager;
}

CPmcLogManager* pmc_get_log_manager() { return pmc_get_log_manager_ex(nullptr); }

int pmc_log_printf(const char* category, int level, const char* format, ...) {
  int err = 0;
  CPmcLogManager* manager = pmc_get_log_manager_ex(&err);
  if (err != 0) return err;
  IPmcLogCategory* target = manager->get_category(category, &err);
  if (target == nullptr) return err;
  va_list args;
  va_start(args, format);
  int rc = target->vprint(level, format, args);
  va_end(args);
  return rc;
}

// CPmcLogCategoryHolder -----------------------------------------------------------

CPmcLogCategoryHolder::CPmcLogCategoryHolder(const char* name) : m_name(name) {}

IPmcLogCategory* pmc_get_log_category(CPmcLogCategoryHolder* holder) {
  CPmcLogManager* manager = pmc_get_log_manager();
  if (holder == nullptr) return manager->get_category(nullptr, nullptr);
  // Read before the lookup: should a reset come in between, the holder keeps the older number and
  // the next call looks the category up again.
  const uint32_t generation = manager->generation();
  IPmcLogCategory* category = holder->m_category.load(std::memory_order_acquire);
  // Both generation counters start at 0, so before the first lookup the numbers alone could match;
  // the null test rules that out.
  if (category != nullptr && holder->m_generation.load(std::memory_order_acquire) == generation) return category;
  CPmcLock lock(holder->m_lock);
  category = holder->m_category.load(std::memory_order_acquire);
  if (category != nullptr && holder->m_generation.load(std::memory_order_acquire) == generation) return category;
  category = manager->get_category(holder->m_name.c_str(), nullptr);
  holder->m_generation.store(generation, std::memory_order_release);
  holder->m_category.store(category, std::memory_order_release);
  return category;
}

// CPmcTraceScope -------------------------------------------------------------------

CPmcTraceScope::CPmcTraceScope(const char* function, IPmcLogCategory* category)
    : m_function(function), m_category(category) {
  // The name is kept as a pointer and the destructor prints through the same category, so both
  // must outlive the scope; a reset() inside it would destroy the category.
  if (m_category != nullptr) m_category->print(PMC_LOG_TRACE, "[%s] enter.", m_function);
}

CPmcTraceScope::~CPmcTraceScope() {
  if (m_category != nullptr) m_category->print(PMC_LOG_TRACE, "[%s] exit.", m_function);
}
