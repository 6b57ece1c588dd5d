#pragma once
// One step of the library's start-up (see PmcModule.cpp): what load did, and
// what unload does (an optional action; when it answers false, `unloadNone`
// tells that it had nothing to do). Steps are static objects with one of the
// init priorities below, so that load runs them in the order of the layers
// and unload in reverse.

#define PMC_LOAD_ORDER_FIRST __attribute__((init_priority(1000)))
#define PMC_LOAD_ORDER_SNMP __attribute__((init_priority(1001)))
#define PMC_LOAD_ORDER_LAST __attribute__((init_priority(1002)))

class CPmcModuleStep {
 public:
  CPmcModuleStep(const char* load, const char* unload, bool (*action)() = nullptr, const char* unloadNone = nullptr);
  ~CPmcModuleStep();
  CPmcModuleStep(const CPmcModuleStep&) = delete;
  CPmcModuleStep& operator=(const CPmcModuleStep&) = delete;

 private:
  const char* m_unload;
  const char* m_unloadNone;
  bool (*m_action)();
};
