/*
 * Builds log lines with fixed columns and hands them to the attached sinks. A session filters each
 * message by its level mask, composes the line under its lock and writes it to its sinks. The root
 * category "All" writes nothing itself: it keeps a list of child categories and passes sinks and
 * settings down to them, and a child attached later receives the current ones. Its lock is taken
 * before a child's, an order to keep when adding calls. The null category answers interface
 * queries for the plain category and group interfaces.
 */
#include "mgmt/common/PmcLogCategory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "mgmt/common/PmcLogSink.h"

namespace {

// Level words, each with its own trailing separator.
struct LevelWord {
  int level;
  const char* word;
};
// The words are padded to equal length so that the text after them lines up.
constexpr LevelWord kLevelWords[] = {
    {PMC_LOG_ERROR, "Error, "}, {PMC_LOG_WARN, "Warn , "},  {PMC_LOG_INFO, "Info , "},
    {PMC_LOG_DEBUG, "Debug, "}, {PMC_LOG_TRACE, "Trace, "}, {PMC_LOG_ALL, "All  , "},
};

constexpr char kNullMessage[] = "(client was about to output null message...)";

// Appends formatted text at `length`, cut to the line's room.
void append_text(char* line, size_t& length, const char* text) {
  while (*text != '\0' && length < PMC_LOG_LINE_MAX) line[length++] = *text++;
  // The index can reach PMC_LOG_LINE_MAX itself, so a line buffer needs one char more than that.
  line[length] = '\0';
}

// Both forms fill at least eight places: 4660 becomes "00001234" in radix 16 and "    4660" in
// radix 10.
void append_number(char* line, size_t& length, DWORD value, int radix) {
  char field[16];
  if (radix == 16)
    std::snprintf(field, sizeof field, "%08X", static_cast<unsigned>(value));
  else
    std::snprintf(field, sizeof field, "%8d", static_cast<int>(value));
  append_text(line, length, field);
}

}  // namespace

// CPmcLogSession --------------------------------------------------------------

CPmcLogSession::CPmcLogSession(const char* name) : m_name(name) {}

CPmcLogSession::~CPmcLogSession() = default;

// Returns -2 for a null argument, leaving the output alone, and -4 with a null output for an
// unknown id. The cast matters because a void pointer carries no type: it must already point at
// the interface the caller will use.
int CPmcLogSession::query_interface(const char* iid, void** out) {
  if (iid == nullptr || out == nullptr) return -2;
  if (pmc_same_iid(iid, PMC_IID_LOG_OBJECT) || pmc_same_iid(iid, PMC_IID_LOG_CATEGORY)) {
    *out = static_cast<IPmcLogCategory*>(this);
    return 0;
  }
  if (pmc_same_iid(iid, PMC_IID_LOG_SESSION)) {
    *out = this;
    return 0;
  }
  *out = nullptr;
  return -4;
}

// The session must have been created with new. Nothing here takes it out of a group's list, so
// detach it first.
void CPmcLogSession::destroy() { delete this; }

const char* CPmcLogSession::get_name() { return m_name.c_str(); }

int CPmcLogSession::add_sink(IPmcLogSink* sink) {
  if (sink == nullptr) return -2;
  CPmcLock lock(m_lock);
  return add_sink_locked(sink);
}

// The caller holds m_lock. Sinks are told apart by name, so a second sink with a name already
// present is left out and still gives 0.
int CPmcLogSession::add_sink_locked(IPmcLogSink* sink) {
  for (IPmcLogSink* attached : m_sinks)
    if (std::strcmp(attached->get_name(), sink->get_name()) == 0) return 0;
  try {
    m_sinks.push_back(sink);
  } catch (const std::bad_alloc&) {
    return -3;
  }
  return 0;
}

int CPmcLogSession::set_level_mask(uint32_t mask) {
  m_levelMask = mask;
  return 0;
}

uint32_t CPmcLogSession::get_level_mask() { return m_levelMask; }

// Each step is four blanks, so a count of 3 gives 12. The text is built once here and reused for
// each line, while m_indent keeps the count as given even when the text is cut.
int CPmcLogSession::set_indent(uint32_t count) {
  m_indent = count;
  // Lines are cut at PMC_LOG_LINE_MAX anyway; a longer indent text buys nothing.
  const size_t blanks = std::min<size_t>(static_cast<size_t>(count) * 4, PMC_LOG_LINE_MAX);
  m_indentText.clear();
  char chunk[64];
  std::memset(chunk, ' ', sizeof chunk);
  // Appends in pieces of up to 64 blanks; 150 blanks would go in as 64, 64 and 22.
  for (size_t done = 0; done < blanks;) {
    const size_t n = std::min(blanks - done, sizeof chunk);
    m_indentText.append(chunk, n);
    done += n;
  }
  return 0;
}

uint32_t CPmcLogSession::get_indent() { return m_indent; }

int CPmcLogSession::set_format(uint32_t flags) {
  m_format = flags;
  return 0;
}

uint32_t CPmcLogSession::get_format() { return m_format; }

int CPmcLogSession::set_radix(int radix) {
  // A refused radix leaves the current one in place.
  if (radix != 10 && radix != 16) return -2;
  m_radix = radix;
  return 0;
}

int CPmcLogSession::get_radix() { return m_radix; }

int CPmcLogSession::print(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int rc = vprint(level, format, args);
  va_end(args);
  return rc;
}

// The lock is held until the sinks have written, so lines from several threads do not interleave
// within a session. A message whose level shares no bit with the mask is dropped and counts as
// success.
int CPmcLogSession::vprint(int level, const char* format, va_list args) {
  CPmcLock lock(m_lock);
  if ((static_cast<uint32_t>(level) & m_levelMask) == 0) return 0;
  return write_line_locked(level, format, args);
}

// The caller holds m_lock. Columns that are switched off are filled with blanks, so the message
// starts at the same place whatever the format flags are.
int CPmcLogSession::write_line_locked(int level, const char* format, va_list args) {
  char line[PMC_LOG_LINE_MAX + 1];
  size_t length = 0;
  line[0] = '\0';

  if (m_format & PMC_LOG_FORMAT_TIME) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d:%03d", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond, now.wMilliseconds);
    append_text(line, length, stamp);
  } else {
    append_text(line, length, "                       ");
  }
  append_text(line, length, ", ");
  if (m_format & PMC_LOG_FORMAT_PROCESS)
    append_number(line, length, GetCurrentProcessId(), m_radix);
  else
    append_text(line, length, "        ");
  append_text(line, length, ", ");
  if (m_format & PMC_LOG_FORMAT_THREAD)
    append_number(line, length, GetCurrentThreadId(), m_radix);
  else
    append_text(line, length, "        ");
  append_text(line, length, ", ");
  char name[32];
  // The name is cut or padded to exactly 16 characters; "All" gets 13 blanks after it.
  std::snprintf(name, sizeof name, "%-16.16s", m_name.c_str());
  append_text(line, length, name);
  append_text(line, length, ", ");
  // The level must equal a table entry. A value that matches none, such as several levels
  // combined, gets no word and its message starts further left.
  for (const LevelWord& word : kLevelWords)
    if (word.level == level) append_text(line, length, word.word);
  append_text(line, length, m_indentText.c_str());

  // A deep indent can fill the line already; then the message is left out and the prefix alone is
  // written.
  if (length < PMC_LOG_LINE_MAX) {
    if (format == nullptr) {
      append_text(line, length, kNullMessage);
    } else {
      // vsnprintf cuts the message to the room left and always terminates.
      std::vsnprintf(line + length, PMC_LOG_LINE_MAX + 1 - length, format, args);
    }
  }

  int result = 0;
  // A failing sink does not keep the line from the others. The code returned is that of the last
  // sink that failed.
  for (IPmcLogSink* sink : m_sinks) {
    int rc = sink->write_line(line);
    if (rc != 0) result = rc;
  }
  return result;
}

// With the mask at 0 no message passes, so the session stays silent until a mask is set again.
void CPmcLogSession::reset() {
  CPmcLock lock(m_lock);
  m_sinks.clear();
  m_levelMask = 0;
  m_indent = 0;
  m_indentText.clear();
  m_format = PMC_LOG_FORMAT_DEFAULT;
  m_radix = 10;
}

// CPmcLogCategory (the root "All") ---------------------------------------------

CPmcLogCategory::CPmcLogCategory() : CPmcLogSession("All") {}

int CPmcLogCategory::query_interface(const char* iid, void** out) {
  if (iid == nullptr || out == nullptr) return -2;
  // The group and root ids share one pointer; other ids, unknown ones included, are left to the
  // session.
  if (pmc_same_iid(iid, PMC_IID_LOG_CATEGORY_GROUP) || pmc_same_iid(iid, PMC_IID_LOG_ROOT_CATEGORY)) {
    *out = static_cast<IPmcLogCategoryGroup*>(this);
    return 0;
  }
  return CPmcLogSession::query_interface(iid, out);
}

// Deliberately empty: a caller that destroys the root like any other category leaves it usable.
// Its contents are cleared by reset_root.
void CPmcLogCategory::destroy() {}

int CPmcLogCategory::add_sink(IPmcLogSink* sink) {
  if (sink == nullptr) return -2;
  CPmcLock lock(m_lock);
  for (IPmcLogSink* attached : m_sinks)
    if (std::strcmp(attached->get_name(), sink->get_name()) == 0) return 0;
  int rc = add_sink_locked(sink);
  if (rc != 0) return rc;
  int result = 0;
  // One child's failure does not stop the rest from getting the sink; the last failure is
  // returned.
  for (IPmcLogCategory* child : m_children) {
    rc = child->add_sink(sink);
    if (rc != 0) result = rc;
  }
  return result;
}

int CPmcLogCategory::set_level_mask(uint32_t mask) {
  CPmcLock lock(m_lock);
  CPmcLogSession::set_level_mask(mask);
  // This overwrites a mask that a child was given on its own.
  for (IPmcLogCategory* child : m_children) child->set_level_mask(mask);
  return 0;
}

int CPmcLogCategory::set_indent(uint32_t count) {
  CPmcLock lock(m_lock);
  CPmcLogSession::set_indent(count);
  for (IPmcLogCategory* child : m_children) child->set_indent(count);
  return 0;
}

int CPmcLogCategory::set_format(uint32_t flags) {
  CPmcLock lock(m_lock);
  CPmcLogSession::set_format(flags);
  for (IPmcLogCategory* child : m_children) child->set_format(flags);
  return 0;
}

int CPmcLogCategory::set_radix(int radix) {
  CPmcLock lock(m_lock);
  CPmcLogSession::set_radix(radix);
  for (IPmcLogCategory* child : m_children) child->set_radix(radix);
  return 0;
}

// The root takes no messages of its own and answers -6; logging goes through the sessions attached
// to it.
int CPmcLogCategory::print(int, const char*, ...) { return -6; }

int CPmcLogCategory::vprint(int, const char*, va_list) { return -6; }

int CPmcLogCategory::attach(IPmcLogCategory* category) {
  if (category == nullptr) return -2;
  CPmcLock lock(m_lock);
  // Attaching twice gives 0 and does not push the settings again, so changes made to the child
  // since then survive.
  if (std::find(m_children.begin(), m_children.end(), category) != m_children.end()) return 0;
  // Settings and sinks are handed over before the child joins the list, so a listed child has
  // already received them.
  category->set_level_mask(m_levelMask);
  category->set_format(m_format);
  category->set_radix(m_radix);
  category->set_indent(m_indent);
  for (IPmcLogSink* sink : m_sinks) {
    int rc = category->add_sink(sink);
    if (rc != 0) return rc;
  }
  try {
    m_children.push_back(category);
  } catch (const std::bad_alloc&) {
    return -3;
  }
  return 0;
}

// Returns the category when it was attached, else null. It keeps the sinks and settings it got
// from the root.
IPmcLogCategory* CPmcLogCategory::detach(IPmcLogCategory* category) {
  CPmcLock lock(m_lock);
  auto it = std::find(m_children.begin(), m_children.end(), category);
  if (it == m_children.end()) return nullptr;
  m_children.erase(it);
  return category;
}

// Children are dropped from the list without being changed or destroyed. reset() takes m_lock
// again while it is held here, so the lock has to allow the same thread to enter twice.
void CPmcLogCategory::reset_root() {
  CPmcLock lock(m_lock);
  m_children.clear();
  reset();
}

// CPmcNullLogCategory -------------------------------------------------------------

int CPmcNullLogCategory::query_interface(const char* iid, void** out) {
  if (iid == nullptr || out == nullptr) return -2;
  if (pmc_same_iid(iid, PMC_IID_LOG_OBJECT) || pmc_same_iid(iid, PMC_IID_LOG_CATEGORY)) {
    *out = static_cast<IPmcLogCategory*>(this);
    return 0;
  }
  // Unlike the real root, this object answers neither the session id nor the root id; both end in
  // -4.
  if (pmc_same_iid(iid, PMC_IID_LOG_CATEGORY_GROUP)) {
    *out = static_cast<IPmcLogCategoryGroup*>(this);
    return 0;
  }
  *out = nullptr;
  return -4;
}
