/*
 * Builds the PJL lines of one header step and answers the step's questions about settings and job.
 * Make stores the syntax, PDL kind and terminator, empties the output and calls the derived
 * class's Write, whose line primitives all end in WriteLine, where the value is checked and the
 * line appended. Wide texts go through ToCodeSet first, so the check sees the bytes that are
 * really written. The look-ups use the manager and record pointers, which the emitter does not
 * own, and give false or a default when the pointer is null. The replaceable clock is shared by
 * all emitters.
 */
#include "pf/jcl/JclEmitter.h"

#include <atomic>
#include <charconv>
#include <climits>

#include "pf/model/ModelQueries.h"
#include "pf/common/TextHelpers.h"
#include "pf/ddm/CheckStringCode.h"
#include "pf/ddm/JobInfoRecord.h"
#include "pf/model/ConstraintMacroEntry.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/ps/common/DebugLog.h"

namespace Otpf {

namespace {

// Atomic, so a clock set on one thread can be read on another while headers are being written.
std::atomic<JclClock> g_clock{nullptr};

struct JobKindName {
  const char* jobType;
  int kind;
};
constexpr JobKindName kJobKinds[] = {
    {"NormalPrint", kJclJobNormal}, {"SecurePrint", kJclJobSecure}, {"SamplePrint", kJclJobSample},
    {"DelayedPrint", kJclJobDelayed}, {"Fax", kJclJobFax},          {"SaveToMailBox", kJclJobMailBox},
    {"Form", kJclJobForm},
};

}  // namespace

void SetJclClock(JclClock clock) { g_clock.store(clock); }

time_t GetJclTime() {
  // Loaded once into a local: a second load after the test could find the clock already reset to
  // null and call through it.
  const JclClock clock = g_clock.load();
  return clock ? clock() : time(nullptr);
}

DWORD GetJclTickCount() {
  const JclClock clock = g_clock.load();
  // The product is formed in 64 bits and then cut to 32, so it wraps as GetTickCount does. A clock
  // at 5,000,000 seconds gives 5,000,000,000, which is cut to 705,032,704. Differences have to be
  // taken in unsigned arithmetic.
  return clock ? static_cast<DWORD>(static_cast<uint64_t>(clock()) * 1000u) : GetTickCount();
}

bool GetJclLocalTime(struct tm& local) {
  const time_t now = GetJclTime();
  // localtime_r need not look at TZ itself, so a zone changed while the process runs could be
  // missed without this call.
  tzset();
  return localtime_r(&now, &local) != nullptr;
}

bool GetNextLocalTimeAt(int hour, int minute, struct tm& when) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return false;
  struct tm now {};
  if (!GetJclLocalTime(now)) return false;
  struct tm day {};
  day.tm_year = now.tm_year;
  day.tm_mon = now.tm_mon;
  day.tm_mday = now.tm_mday;
  // Both times are compared as minutes of the day. At 22:30 a request for 06:15 compares 375 with
  // 1350 and moves to tomorrow; a request for 22:30 stays today even at 22:30:45, as seconds play
  // no part.
  if (hour * 60 + minute < now.tm_hour * 60 + now.tm_min) {
    // Tomorrow by the calendar: a day of 23 or 25 hours still moves one day.
    // Noon stands clear of any change of the clock.
    day.tm_mday += 1;
    day.tm_hour = 12;
    day.tm_isdst = -1;
    // mktime also puts the date in order: 31 December plus one is day 32, which becomes 1 January
    // of the next year.
    if (mktime(&day) == static_cast<time_t>(-1)) return false;
  }
  when = {};
  when.tm_year = day.tm_year;
  when.tm_mon = day.tm_mon;
  when.tm_mday = day.tm_mday;
  when.tm_hour = hour;
  when.tm_min = minute;
  // The caller's mktime is left to find out whether summer time holds on that date. The weekday
  // and the day of the year stay zero, as this structure is never normalised here.
  when.tm_isdst = -1;
  return true;
}

CJclEmitter::CJclEmitter(IDeviceModelMgr* manager, CJobInfoRecord* record)
    : m_manager(manager), m_record(record), m_rules(kJclDefaultTextRules.begin(), kJclDefaultTextRules.end()) {
  // Read once, so a later change of the setting does not reach this emitter. Without a manager the
  // flag stays false. The rules above are the emitter's own copy, and SetTextMaxLength changes no
  // other emitter.
  m_pjlUtf8 = IsOption("pfsst_PJLUTF8", "On");
}

std::string& CJclEmitter::Make(std::string& out, int syntax) {
  m_syntax = syntax;
  out.clear();
  Write(out);
  return out;
}

std::string& CJclEmitter::Make(std::string& out, int syntax, int pdlKind) {
  m_pdlKind = pdlKind;
  // The kind and terminator stay set, so a later call of the two-argument Make still uses them.
  m_terminator = pdlKind == kJclPdlPostScript ? "\r\n" : "\n";
  return Make(out, syntax);
}

std::string& CJclEmitter::Make(std::string& out, int syntax, int pdlKind, int* subsetCount) {
  // Only the pointer is kept, also for later calls that pass none, so the counter has to live as
  // long as the emitter may write.
  m_subsetCount = subsetCount;
  return Make(out, syntax, pdlKind);
}

bool CJclEmitter::WriteLine(std::string& out, std::string_view prefix, std::string_view value,
                            std::string_view suffix) {
  // Only the value is checked here; WriteSetVariable and WriteJobAttribute check the name or token
  // before they build it into the prefix.
  if (!IsPjlSafeValue(value, GetCodeSet())) {
    // The value stays out of the log: it may be a user's text or a secret.
    Otps::Log(Otps::kLogWarn, "JclEmitter", __LINE__, "WriteLine", "line %.*s left out: its value would end it",
              static_cast<int>(std::min<size_t>(prefix.size(), 64)), prefix.data());
    return false;
  }
  // The value may be a password: neither the line nor the text it grows
  // leaves a copy behind in a freed buffer.
  std::string line;
  const CWipeOnExit wipe(line);
  // The 5 is the length of "@PJL ". With the full length reserved the appends never reallocate, so
  // no part of the value is left in a buffer the wipe does not reach. For JOAU with "alice" and LF
  // that is 5 + 19 + 5 + 1 + 1 = 31 bytes.
  line.reserve(5 + prefix.size() + value.size() + suffix.size() + m_terminator.size());
  line.append("@PJL ").append(prefix).append(value).append(suffix).append(m_terminator);
  AppendWipingOld(out, line);
  return true;
}

bool CJclEmitter::WriteSetVariable(std::string& out, std::string_view name, std::string_view value, bool quoted) {
  // A blank or "=" in the name would move the start of the value: "A=B" with value 1 would set A.
  if (name.empty() || !IsPjlSafeValue(name, 0) || name.find_first_of(" =") != std::string_view::npos) return false;
  // An unquoted value ends at a blank.
  if (!quoted && value.find(' ') != std::string_view::npos) return false;
  const std::string prefix = "SET " + std::string(name) + (quoted ? "=\"" : "=");
  return WriteLine(out, prefix, value, quoted ? "\"" : "");
}

bool CJclEmitter::WriteJobName(std::string& out, const WString& name) {
  std::string bytes;
  const CWipeOnExit wipe(bytes);
  // By default a character the code set lacks is replaced, so the job keeps a name line.
  if (!ToCodeSet(name, bytes)) return false;
  return WriteSetVariable(out, "JOBNAME", bytes, true);
}

bool CJclEmitter::WriteJobAttributeText(std::string& out, std::string_view text) {
  // An empty text here would lack even the token, unlike an empty value in WriteJobAttribute,
  // which still names its attribute.
  if (text.empty()) return false;
  return WriteLine(out, "SET JOBATTR=\"", text, "\"");
}

bool CJclEmitter::WriteJobAttribute(std::string& out, std::string_view token, std::string_view value) {
  if (token.empty() || !IsPjlSafeValue(token, 0) || token.find('=') != std::string_view::npos) return false;
  return WriteLine(out, "SET JOBATTR=\"@" + std::string(token) + "=", value, "\"");
}

bool CJclEmitter::WriteJobAttributeWide(std::string& out, std::string_view token, const WString& value,
                                        JclUnmappable unmappable) {
  std::string bytes;
  // Set up before the conversion, so the bytes are wiped on the failing return as well.
  const CWipeOnExit wipe(bytes);
  if (!ToCodeSet(value, bytes, unmappable, token)) return false;
  return WriteJobAttribute(out, token, bytes);
}

bool CJclEmitter::WriteSetVariableWide(std::string& out, std::string_view name, const WString& value, bool quoted,
                                       JclUnmappable unmappable) {
  std::string bytes;
  const CWipeOnExit wipe(bytes);
  if (!ToCodeSet(value, bytes, unmappable, name)) return false;
  return WriteSetVariable(out, name, bytes, quoted);
}

bool CJclEmitter::ReadRecordText(DWORD id, WString& text) const {
  text.clear();
  if (!m_record || !m_record->IsItemPresent(id)) return false;
  // A stored byte becomes at most one UTF-16 unit.
  const DWORD units = m_record->GetItemSize(id) + 1;
  std::vector<WCHAR> buffer(units, 0);
  const bool read = m_record->GetItemWide(id, buffer.data(), units * sizeof(WCHAR));
  // Copies up to the first zero unit; anything stored after it is dropped.
  if (read) text = buffer.data();
  SecureZeroMemory(buffer.data(), buffer.size() * sizeof(WCHAR));
  return read;
}

bool CJclEmitter::ReadOptionText(const char* feature, WString& text) const {
  // Cleared first, so without a manager the caller gets an empty text and not the one it passed
  // in.
  text.clear();
  return m_manager && SUCCEEDED(Otpf::GetOptionWide(*m_manager, feature, text));
}

bool CJclEmitter::WriteComment(std::string& out, std::string_view text) { return WriteLine(out, "COMMENT ", text, ""); }

// The whole text counts as the value and is checked like one, so a command holding a quote is
// refused. Quoted settings have to go through WriteSetVariable.
bool CJclEmitter::WriteCommand(std::string& out, std::string_view text) { return WriteLine(out, "", text, ""); }

int CJclEmitter::GetJobKind() const {
  if (!m_record) return kJclJobNormal;
  const std::string jobType = m_record->GetItemString(kJobItemJobType);
  for (const JobKindName& entry : kJobKinds)
    if (jobType == entry.jobType) return entry.kind;
  // A missing or unknown job type counts as a normal job. The comparison is exact, so "fax" ends
  // here too.
  return kJclJobNormal;
}

bool CJclEmitter::IsOption(const char* feature, const char* option) const {
  std::string current;
  // False covers a missing manager, an unreadable feature and a different option alike; use
  // ReadOption where the difference matters.
  return m_manager && SUCCEEDED(m_manager->GetOptionString(feature, current)) && current == option;
}

bool CJclEmitter::ReadOption(const char* feature, std::string& option) const {
  return m_manager && SUCCEEDED(m_manager->GetOptionString(feature, option));
}

bool CJclEmitter::ReadInt(const char* feature, LONG& number) const {
  number = 0;
  return m_manager && SUCCEEDED(Otpf::GetOptionInt(*m_manager, feature, number));
}

bool CJclEmitter::EvaluateMacro(const char* macro, std::list<std::string>& options) const {
  if (!m_manager) return false;
  return EvaluateMacroEntry(m_manager->GetDescriptionAccess(), m_manager, macro, std::string(), options);
}

bool CJclEmitter::WriteJobAttributeNumber(std::string& out, std::string_view token, long long number) {
  if (number < INT_MIN || number > INT_MAX) return false;
  // The longest number in range, -2147483648, takes 11 characters. to_chars writes no terminator,
  // so the length comes from its end pointer.
  char text[16];
  const auto [end, error] = std::to_chars(text, text + sizeof(text), number);
  if (error != std::errc()) return false;
  return WriteJobAttribute(out, token, std::string_view(text, static_cast<size_t>(end - text)));
}

bool CJclEmitter::GetOptionOrDefault(const char* feature, std::string& option) const {
  if (!m_manager) return false;
  if (SUCCEEDED(m_manager->GetOptionString(feature, option))) return true;
  std::vector<std::string> values;
  if (FAILED(m_manager->GetFeatureAttributeValues(feature, "DefaultOption", values)) || values.empty())
    return false;
  option = values.front();
  return true;
}

bool CJclEmitter::CheckText(WORD key, WString& text, WORD& reason) const {
  // The last row is the rule for keys without a row of their own, so the table must not be empty
  // and must close with the kJclTextEnd row.
  JclTextRule rule = m_rules.back();
  for (const JclTextRule& row : m_rules) {
    if (row.key == key) {
      rule = row;
      break;
    }
    if (row.key == kJclTextEnd) break;
  }
  return m_pjlUtf8 ? CheckTextUtf8(text, rule.flags, rule.minimum, rule.maximum, reason)
                   : CheckTextAnsi(text, rule.flags, rule.minimum, rule.maximum, reason);
}

bool CJclEmitter::SetTextMaxLength(WORD key, WORD maximum) {
  for (JclTextRule& row : m_rules) {
    // Stops before the keys are compared, so the closing row, which serves all unlisted keys,
    // cannot be changed from here.
    if (row.key == kJclTextEnd) break;
    if (row.key == key) {
      row.maximum = maximum;
      return true;
    }
  }
  return false;
}

bool CJclEmitter::ReadMaxLength(const char* feature, const char* option, WORD& maximum) const {
  if (!m_manager) return false;
  std::vector<std::string> values;
  const HRESULT hr = option && *option ? m_manager->GetOptionAttributeValues(feature, option, "*MaxLength:", values)
                                       : m_manager->GetFeatureAttributeValues(feature, "*MaxLength:", values);
  UINT32 number = 0;
  // On failure `maximum` keeps the caller's value, so a default can be put there beforehand.
  if (FAILED(hr) || values.empty() || values.front().empty() || !ParseDecimalUInt(values.front().c_str(), &number))
    return false;
  maximum = static_cast<WORD>(number);
  return true;
}

UINT CJclEmitter::GetCodeSet() const {
  if (m_pjlUtf8) return CP_UTF8;
  const UINT codePage = GetDeviceCodePage(m_manager);
  return codePage != 0 ? codePage : GetACP();
}

bool CJclEmitter::ToCodeSet(const WString& text, std::string& bytes, JclUnmappable unmappable,
                            std::string_view what) const {
  bool usedDefault = false;
  const UINT codeSet = GetCodeSet();
  if (!ToCodePage(text, codeSet, bytes, usedDefault)) return false;
  if (!usedDefault || unmappable == JclUnmappable::kReplace) return true;
  CWipeOnExit<std::string>::Wipe(bytes);
  Otps::Log(Otps::kLogWarn, "JclEmitter", __LINE__, "ToCodeSet",
            "%.*s left out: code set %u lacks a character of its value, and a stand-in would name someone else",
            static_cast<int>(std::min<size_t>(what.size(), 64)), what.data(), codeSet);
  return false;
}

}  // namespace Otpf
