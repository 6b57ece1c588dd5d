#pragma once
// Log sinks: where the finished lines of a category go. Standard output, a
// size-limited text file with one ".bak" backup, and the inert null sinks
// that stand in when a sink cannot be made. Factories make sinks by type
// name ("stdout", "file").

#include <cstdint>

#include "mgmt/common/PmcCriticalSection.h"
#include "mgmt/common/PmcLogCategory.h"
#include "mgmt/common/PmcMemory.h"
#include "mgmt/common/PmcString.h"

class IPmcLogSink : public IPmcLogObject {
 public:
  virtual const char* get_type() = 0;
  virtual const char* get_name() = 0;
  // Writes one finished line (without its line end); 0 or a negative code.
  virtual int write_line(const char* line) = 0;
};

class IPmcFileLogSink : public IPmcLogSink {
 public:
  virtual bool set_max_size(uint64_t bytes) = 0;
  virtual int set_path(const char* path) = 0;
};

// Options handed to a factory's create: only "ExtentionName" is read.
class IPmcLogOptions {
 public:
  virtual bool has_key(const char* key) = 0;
  virtual const char* get_value(const char* key) = 0;

 protected:
  ~IPmcLogOptions() = default;
};

class IPmcLogSinkFactory {
 public:
  virtual IPmcLogSink* create(const char* name, IPmcLogOptions* options) = 0;
  virtual const char* get_type() = 0;

 protected:
  ~IPmcLogSinkFactory() = default;
};

class CPmcStdoutLogSink : public IPmcLogSink, public CPmcHeapObject {
 public:
  CPmcStdoutLogSink() = default;
  int set_name(const char* name);  // 0 or -3

  int query_interface(const char* iid, void** out) override;
  void destroy() override { delete this; }
  const char* get_type() override { return "stdout"; }
  const char* get_name() override { return m_name.c_str(); }
  int write_line(const char* line) override;

 private:
  CPmcString m_name;
};

class CPmcFileLogSink : public IPmcFileLogSink, public CPmcHeapObject {
 public:
  static constexpr uint64_t kDefaultMaxSize = 0x400000;

  CPmcFileLogSink();
  ~CPmcFileLogSink() override;
  int set_name(const char* name);  // 0 or -3

  int query_interface(const char* iid, void** out) override;
  void destroy() override { delete this; }
  const char* get_type() override { return "file"; }
  const char* get_name() override { return m_name.c_str(); }
  int write_line(const char* line) override;
  bool set_max_size(uint64_t bytes) override;
  int set_path(const char* path) override;

 private:
  bool open_locked(bool append);
  void close_locked();
  void rotate_locked();

  CPmcCriticalSection m_lock;
  CPmcString m_name;
  CPmcString m_path;  // a Windows path
  HANDLE m_file = INVALID_HANDLE_VALUE;
  uint64_t m_maxSize = kDefaultMaxSize;
  uint64_t m_written = 0;
};

class CPmcNullStandardLogSink : public IPmcLogSink {
 public:
  int query_interface(const char* iid, void** out) override;
  void destroy() override {}
  const char* get_type() override { return "null_standard"; }
  const char* get_name() override { return "null_standard"; }
  int write_line(const char*) override { return 0; }
};

class CPmcNullFileLogSink : public IPmcFileLogSink {
 public:
  int query_interface(const char* iid, void** out) override;
  void destroy() override {}
  const char* get_type() override { return "null_file"; }
  const char* get_name() override { return "null_file"; }
  int write_line(const char*) override { return 0; }
  bool set_max_size(uint64_t) override { return true; }
  int set_path(const char*) override { return 0; }
};

// The static null sinks.
CPmcNullStandardLogSink* pmc_null_standard_log_sink();
CPmcNullFileLogSink* pmc_null_file_log_sink();

class CPmcStdoutLogSinkFactory : public IPmcLogSinkFactory {
 public:
  IPmcLogSink* create(const char* name, IPmcLogOptions* options) override;
  const char* get_type() override { return "stdout"; }
};

class CPmcFileLogSinkFactory : public IPmcLogSinkFactory {
 public:
  IPmcLogSink* create(const char* name, IPmcLogOptions* options) override;
  const char* get_type() override { return "file"; }
};
