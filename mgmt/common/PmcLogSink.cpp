/*
 * Delivers finished log lines to standard output or to a size-limited file, with shared do-nothing
 * sinks as the fallback. The factories build a sink, name it and, for files, give it a path; a
 * failed step destroys the half-made sink and yields a static null sink, so create never returns
 * null. A file sink opens its file on the first write_line, not in set_path. From then on m_file,
 * m_written and m_path belong together and change under m_lock, which the _locked helpers expect
 * their caller to hold.
 */
#include "mgmt/common/PmcLogSink.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "mgmt/common/PmcMemory.h"

namespace {

// Shared by callers and never freed: destroy does nothing on them, so a caller can treat them like
// a heap sink.
CPmcNullStandardLogSink g_nullStandardSink;
CPmcNullFileLogSink g_nullFileSink;

constexpr char kLineEnd[] = "\r\n";  // the line end a text-mode file gets

// The sink's Windows path as UTF-16 for the file functions ("" when it
// cannot be converted).
WString wide_path(const char* path) {
  // The length of -1 makes the count include the terminator, which is cut off again below: "a.log"
  // needs 6 units and ends up with 5.
  int needed = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (needed <= 0) return WString();
  WString wide(static_cast<size_t>(needed), u'\0');
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), needed) != needed) return WString();
  wide.resize(static_cast<size_t>(needed - 1));
  return wide;
}

bool write_all(HANDLE file, const char* data, size_t length) {
  while (length > 0) {
    // WriteFile takes a 32-bit count, so longer data goes out in pieces of at most 1 GiB.
    DWORD chunk = length > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length);
    DWORD written = 0;
    // A successful write of zero bytes counts as failure, since the loop would otherwise never
    // advance.
    if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    length -= written;
  }
  return true;
}

}  // namespace

CPmcNullStandardLogSink* pmc_null_standard_log_sink() { return &g_nullStandardSink; }

CPmcNullFileLogSink* pmc_null_file_log_sink() { return &g_nullFileSink; }

// Null sinks ----------------------------------------------------------------------

int CPmcNullStandardLogSink::query_interface(const char* iid, void** out) {
  if (iid == nullptr || out == nullptr) return -2;
  if (pmc_same_iid(iid, PMC_IID_LOG_OBJECT) || pmc_same_iid(iid, PMC_IID_LOG_SINK)) {
    *out = static_cast<IPmcLogSink*>(this);
    return 0;
  }
  *out = nullptr;
  return -4;
}

int CPmcNullFileLogSink::query_interface(const char* iid, void** out) {
  if (iid == nullptr || out == nullptr) return -2;
  if (pmc_same_iid(iid, PMC_IID_LOG_OBJECT) || pmc_same_iid(iid, PMC_IID_LOG_SINK)) {
    *out = static_cast<IPmcLogSink*>(this);
    return 0;
  }
  // The cast to the interface comes before the pointer becomes void*, because the caller will read
  // it back as exactly that type.
  if (pmc_same_iid(iid, PMC_IID_LOG_FILE_SINK)) {
    *out = static_cast<IPmcFileLogSink*>(this);
    return 0;
  }
  *out = nullptr;
  return -4;
}

// Standard output ------------------------------------------------------------------

int CPmcStdoutLogSink::set_name(const char* name) {
  m_name.assign(name);
  // An empty result from non-empty input is how a failed assign shows; a null or empty name gives
  // 0.
  return m_name.empty() && name != nullptr && *name != '\0' ? -3 : 0;
}

int CPmcStdoutLogSink::query_interface(const char* iid, void** out) {
  if (iid == nullptr || out == nullptr) return -2;
  if (pmc_same_iid(iid, PMC_IID_LOG_OBJECT) || pmc_same_iid(iid, PMC_IID_LOG_SINK)) {
    *out = static_cast<IPmcLogSink*>(this);
    return 0;
  }
  *out = nullptr;
  return -4;
}

int CPmcStdoutLogSink::write_line(const char* line) {
  std::fputs(line != nullptr ? line : "", stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  return 0;
}

// File ----------------------------------------------------------------------------------

CPmcFileLogSink::CPmcFileLogSink() = default;

CPmcFileLogSink::~CPmcFileLogSink() { close_locked(); }

int CPmcFileLogSink::set_name(const char* name) {
  m_name.assign(name);
  return m_name.empty() && name != nullptr && *name != '\0' ? -3 : 0;
}

int CPmcFileLogSink::query_interface(const char* iid, void** out) {
  if (iid == nullptr || out == nullptr) return -2;
  if (pmc_same_iid(iid, PMC_IID_LOG_OBJECT) || pmc_same_iid(iid, PMC_IID_LOG_SINK)) {
    *out = static_cast<IPmcLogSink*>(this);
    return 0;
  }
  if (pmc_same_iid(iid, PMC_IID_LOG_FILE_SINK)) {
    *out = static_cast<IPmcFileLogSink*>(this);
    return 0;
  }
  *out = nullptr;
  return -4;
}

bool CPmcFileLogSink::set_max_size(uint64_t bytes) {
  CPmcLock lock(m_lock);
  m_maxSize = bytes;
  return true;
}

int CPmcFileLogSink::set_path(const char* path) {
  if (path == nullptr) return -2;
  CPmcLock lock(m_lock);
  m_path.assign(path);
  if (m_path.empty() && *path != '\0') return -3;
  close_locked();  // the next line opens the new path
  return 0;
}

bool CPmcFileLogSink::open_locked(bool append) {
  const WString path = wide_path(m_path.c_str());
  if (path.empty()) return false;
  // Appending keeps an existing file, while CREATE_ALWAYS cuts it to nothing. Others may read the
  // log while it is open, but sharing does not allow them to write, rename or delete it.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  LARGE_INTEGER zero{};
  // The existing size seeds m_written, so text from an earlier run counts towards the limit.
  // m_file is set only once this has worked, so a failure leaves the sink closed.
  if (append && (!GetFileSizeEx(file, &size) || !SetFilePointerEx(file, zero, nullptr, FILE_END))) {
    CloseHandle(file);
    return false;
  }
  m_file = file;
  m_written = append ? static_cast<uint64_t>(size.QuadPart) : 0;
  return true;
}

void CPmcFileLogSink::close_locked() {
  if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
  m_file = INVALID_HANDLE_VALUE;
}

// Needs the file closed first, because the handle's share mode would block the rename. A missing
// file leaves the old backup alone.
void CPmcFileLogSink::rotate_locked() {
  const WString path = wide_path(m_path.c_str());
  if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  const WString backup = path + u".bak";
  DeleteFileW(backup.c_str());
  MoveFileExW(path.c_str(), backup.c_str(), MOVEFILE_REPLACE_EXISTING);
}

int CPmcFileLogSink::write_line(const char* line) {
  if (line == nullptr) line = "";
  CPmcLock lock(m_lock);
  if (m_file == INVALID_HANDLE_VALUE && !open_locked(true)) return -10;
  const size_t length = std::strlen(line);
  const uint64_t cost = static_cast<uint64_t>(length) + 2;
  // Tested before rotation, so a line that could never fit does not push out the backup.
  if (cost > m_maxSize) return -7;
  // With the default limit of 4194304 and 4194300 bytes written, a 2-character line costs 4 and
  // still fits exactly; a 3-character line costs 5 and starts a new file.
  if (m_written + cost > m_maxSize) {
    close_locked();
    rotate_locked();
    if (!open_locked(false)) return -10;
  }
  bool ok = write_all(m_file, line, length) && write_all(m_file, kLineEnd, 2);
  FlushFileBuffers(m_file);
  m_written += cost;
  return ok ? 0 : -10;
}

// Factories -------------------------------------------------------------------------

IPmcLogSink* CPmcStdoutLogSinkFactory::create(const char* name, IPmcLogOptions*) {
  if (name == nullptr) return &g_nullStandardSink;
  CPmcStdoutLogSink* sink = pmc_new<CPmcStdoutLogSink>();
  if (sink == nullptr) return &g_nullStandardSink;
  if (sink->set_name(name) != 0) {
    sink->destroy();
    return &g_nullStandardSink;
  }
  return sink;
}

IPmcLogSink* CPmcFileLogSinkFactory::create(const char* name, IPmcLogOptions* options) {
  if (name == nullptr) return &g_nullFileSink;
  CPmcFileLogSink* sink = pmc_new<CPmcFileLogSink>();
  if (sink == nullptr) return &g_nullFileSink;
  if (sink->set_name(name) != 0) {
    sink->destroy();
    return &g_nullFileSink;
  }
  // Without options the sink is returned with no path, and the caller has to use set_path before
  // lines can be written. Options that lack the key give the null sink instead.
  if (options != nullptr) {
    static constexpr char kPathKey[] = "ExtentionName";
    const char* path = options->has_key(kPathKey) ? options->get_value(kPathKey) : nullptr;
    if (path == nullptr || sink->set_path(path) != 0) {
      sink->destroy();
      return &g_nullFileSink;
    }
  }
  return sink;
}
