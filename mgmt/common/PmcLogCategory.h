#pragma once
// Log categories of the management library. A category ("NDQ", "socket",
// "snmp") has a level mask, format flags, a radix, an indent and the sinks
// its lines go to; the root category "All" passes its settings and sinks on
// to every other category. As delivered nothing sets a mask or attaches a
// sink, so every line is masked out after one lock and one bit test.

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <vector>

#include "mgmt/common/PmcCriticalSection.h"
#include "mgmt/common/PmcMemory.h"
#include "mgmt/common/PmcString.h"

// Interface identifiers, compared exactly (all 37 bytes with the NUL).
inline constexpr char PMC_IID_LOG_OBJECT[] = "da74598a-9178-43c9-86c6-cee9988f1b7f";
inline constexpr char PMC_IID_LOG_CATEGORY[] = "5fe5b960-6b6f-11d5-82ea-00e02941dfe1";
inline constexpr char PMC_IID_LOG_CATEGORY_GROUP[] = "a1fc9560-6b6f-11d5-82ea-00e02941dfe1";
inline constexpr char PMC_IID_LOG_ROOT_CATEGORY[] = "34430190-6b77-11d5-82ea-00e02941dfe1";
inline constexpr char PMC_IID_LOG_SESSION[] = "d638c730-6b6f-11d5-82ea-00e02941dfe1";
inline constexpr char PMC_IID_LOG_SINK[] = "13102460-7602-11d5-82f1-00e02941dfe1";
inline constexpr char PMC_IID_LOG_FILE_SINK[] = "2fb9f6c0-7602-11d5-82f1-00e02941dfe1";

inline bool pmc_same_iid(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Levels (single bits) and format flags.
enum : int32_t {
  PMC_LOG_ERROR = 1,
  PMC_LOG_WARN = 2,
  PMC_LOG_INFO = 4,
  PMC_LOG_DEBUG = 8,
  PMC_LOG_TRACE = 16,
  PMC_LOG_ALL = 31,
};
enum : uint32_t {
  PMC_LOG_FORMAT_TIME = 1,
  PMC_LOG_FORMAT_PROCESS = 2,
  PMC_LOG_FORMAT_THREAD = 4,
  PMC_LOG_FORMAT_DEFAULT = 7,
};

// Longest line a category writes, without its NUL.
inline constexpr size_t PMC_LOG_LINE_MAX = 1024;

#if defined(__GNUC__)
#define PMC_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define PMC_PRINTF_FORMAT(fmt, args)
#endif

class IPmcLogSink;

// Every logging object: query an interface by identifier (0, -4 unknown with
// a null out, -2 null argument), and destroy (heap objects only; static and
// embedded objects ignore it).
class IPmcLogObject {
 public:
  virtual int query_interface(const char* iid, void** out) = 0;
  virtual void destroy() = 0;

 protected:
  virtual ~IPmcLogObject() = default;
};

class IPmcLogCategory : public IPmcLogObject {
 public:
  virtual const char* get_name() = 0;
  virtual int add_sink(IPmcLogSink* sink) = 0;
  virtual int set_level_mask(uint32_t mask) = 0;
  virtual uint32_t get_level_mask() = 0;
  virtual int set_indent(uint32_t count) = 0;
  virtual uint32_t get_indent() = 0;
  virtual int set_format(uint32_t flags) = 0;
  virtual uint32_t get_format() = 0;
  virtual int set_radix(int radix) = 0;
  virtual int get_radix() = 0;
  virtual int print(int level, const char* format, ...) PMC_PRINTF_FORMAT(3, 4) = 0;
  virtual int vprint(int level, const char* format, va_list args) PMC_PRINTF_FORMAT(3, 0) = 0;
};

class IPmcLogCategoryGroup : public IPmcLogObject {
 public:
  virtual int attach(IPmcLogCategory* category) = 0;
  virtual IPmcLogCategory* detach(IPmcLogCategory* category) = 0;
};

// One named category.
class CPmcLogSession : public IPmcLogCategory, public CPmcHeapObject {
 public:
  explicit CPmcLogSession(const char* name);
  ~CPmcLogSession() override;

  int query_interface(const char* iid, void** out) override;
  void destroy() override;
  const char* get_name() override;
  int add_sink(IPmcLogSink* sink) override;
  int set_level_mask(uint32_t mask) override;
  uint32_t get_level_mask() override;
  int set_indent(uint32_t count) override;
  uint32_t get_indent() override;
  int set_format(uint32_t flags) override;
  uint32_t get_format() override;
  int set_radix(int radix) override;
  int get_radix() override;
  int print(int level, const char* format, ...) override;
  int vprint(int level, const char* format, va_list args) override;

  // Back to a fresh category: no sinks, mask 0, indent 0, flags 7, radix 10.
  void reset();
  // True when the name was stored (it is empty when memory ran out).
  bool has_name() const { return !m_name.empty(); }

 protected:
  int add_sink_locked(IPmcLogSink* sink);
  int write_line_locked(int level, const char* format, va_list args);

  CPmcCriticalSection m_lock;
  std::vector<IPmcLogSink*> m_sinks;  // not owned
  CPmcString m_name;
  uint32_t m_levelMask = 0;
  uint32_t m_indent = 0;
  CPmcString m_indentText;
  uint32_t m_format = PMC_LOG_FORMAT_DEFAULT;
  int m_radix = 10;
};

// The root category "All": a session that also hands its settings and sinks
// to every child. It never prints itself.
class CPmcLogCategory : public CPmcLogSession, public IPmcLogCategoryGroup {
 public:
  CPmcLogCategory();

  int query_interface(const char* iid, void** out) override;
  void destroy() override;
  int add_sink(IPmcLogSink* sink) override;
  int set_level_mask(uint32_t mask) override;
  int set_indent(uint32_t count) override;
  int set_format(uint32_t flags) override;
  int set_radix(int radix) override;
  int print(int level, const char* format, ...) override;
  int vprint(int level, const char* format, va_list args) override;

  int attach(IPmcLogCategory* category) override;
  IPmcLogCategory* detach(IPmcLogCategory* category) override;

  // Forgets the children and returns to the defaults.
  void reset_root();

 private:
  std::vector<IPmcLogCategory*> m_children;  // not owned
};

// The inert category handed out when no real one can be had.
class CPmcNullLogCategory : public IPmcLogCategory, public IPmcLogCategoryGroup {
 public:
  int query_interface(const char* iid, void** out) override;
  void destroy() override {}
  const char* get_name() override { return "null_session"; }
  int add_sink(IPmcLogSink*) override { return 0; }
  int set_level_mask(uint32_t) override { return 0; }
  uint32_t get_level_mask() override { return 0; }
  int set_indent(uint32_t) override { return 0; }
  uint32_t get_indent() override { return 0; }
  int set_format(uint32_t) override { return 0; }
  uint32_t get_format() override { return 0; }
  int set_radix(int) override { return 0; }
  int get_radix() override { return 10; }
  int print(int, const char*, ...) override { return 0; }
  int vprint(int, const char*, va_list) override { return 0; }
  int attach(IPmcLogCategory*) override { return 0; }
  IPmcLogCategory* detach(IPmcLogCategory*) override { return nullptr; }
};
