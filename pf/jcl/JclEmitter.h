#pragma once
// The emitter base of the job header: the context of one header step, with
// the line primitives every step writes through, the look-ups of settings
// and the text checks. One line writer builds every line whole; a value
// that could end its line (see JclText.h) leaves its line out.

#include <array>
#include <ctime>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>
#include "pf/common/Wipe.h"
#include "pf/jcl/JclText.h"

namespace Otpf {

class CJobInfoRecord;
class IDeviceModelMgr;

// The job kind from the job type (job-information item 17).
enum JclJobKind : int {
  kJclJobNormal = 0,
  kJclJobSecure = 1,
  kJclJobSample = 2,
  kJclJobDelayed = 3,
  kJclJobFax = 4,
  kJclJobMailBox = 5,
  kJclJobForm = 6,
};

// The page description language of the job ("PDLKind"); -1 when the
// feature is missing or names another language.
enum JclPdlKind : int {
  kJclPdlUnknown = -1,
  kJclPdlPostScript = 0,
  kJclPdlPclXl = 1,
  kJclPdlRzl = 2,
};

// The only job-control syntax the builder writes: full PJL.
constexpr int kJclSyntaxPjl = 3;

// The local time the header's date and time comments read. The default is
// the C library's clock and zone (TZ); tests replace the clock.
using JclClock = time_t (*)();
void SetJclClock(JclClock clock);
// The clock's time, seconds since 1970.
time_t GetJclTime();
bool GetJclLocalTime(struct tm& local);
// Milliseconds for elapsed times from the same clock: a replaced clock's
// seconds in thousands, else the system's tick count.
DWORD GetJclTickCount();

// The next time the local clock shows this hour and minute: today when that
// time has not passed yet (an equal time is today), else the next calendar
// day, whatever its length. The date is in `when` (tm_year, tm_mon,
// tm_mday), with the hour and minute as given and no seconds. False for an
// hour over 23, a minute over 59 or a clock that cannot be read.
bool GetNextLocalTimeAt(int hour, int minute, struct tm& when);

// One row of a table that maps an option to the word the header writes.
struct JclOptionWord {
  const char* option;
  const char* word;
};

template <size_t N>
const char* FindJclWord(const std::array<JclOptionWord, N>& table, std::string_view option) {
  for (const JclOptionWord& row : table)
    if (option == row.option) return row.word;
  return nullptr;
}

// What becomes of a value holding a character the header's code set lacks.
// A name may show the code set's default character there; an identity or
// accounting value would then name another user or account, so its line is
// left out.
enum class JclUnmappable { kReplace, kLeaveOut };

class CJclEmitter {
 public:
  CJclEmitter(IDeviceModelMgr* manager, CJobInfoRecord* record);
  virtual ~CJclEmitter() = default;
  CJclEmitter(const CJclEmitter&) = delete;
  CJclEmitter& operator=(const CJclEmitter&) = delete;

  // Writes the step's lines into the emptied output string and returns it.
  // The PDL kind sets the terminator: CR LF for PostScript, LF otherwise.
  std::string& Make(std::string& out, int syntax);
  std::string& Make(std::string& out, int syntax, int pdlKind);
  std::string& Make(std::string& out, int syntax, int pdlKind, int* subsetCount);

  // Line primitives. Each appends one line and the terminator, or nothing
  // when a value holds a byte that would end the line; false then (and when
  // a conversion fails).
  bool WriteSetVariable(std::string& out, std::string_view name, std::string_view value, bool quoted);
  bool WriteJobName(std::string& out, const WString& name);
  // `text` is a whole attribute ("@TOKEN=value"); an empty text writes nothing.
  bool WriteJobAttributeText(std::string& out, std::string_view text);
  // Written also for an empty value.
  bool WriteJobAttribute(std::string& out, std::string_view token, std::string_view value);
  bool WriteJobAttributeWide(std::string& out, std::string_view token, const WString& value,
                             JclUnmappable unmappable = JclUnmappable::kReplace);
  bool WriteSetVariableWide(std::string& out, std::string_view name, const WString& value, bool quoted,
                            JclUnmappable unmappable = JclUnmappable::kReplace);
  // "@PJL COMMENT <text>".
  bool WriteComment(std::string& out, std::string_view text);
  // "@PJL <text>" for fixed lines of the builder.
  bool WriteCommand(std::string& out, std::string_view text);

  // Look-ups.
  int GetJobKind() const;
  // Job kinds 4 and 6, which most attribute steps leave alone.
  bool IsFaxOrFormJob() const {
    const int kind = GetJobKind();
    return kind == kJclJobFax || kind == kJclJobForm;
  }
  bool IsOption(const char* feature, const char* option) const;
  bool GetOptionOrDefault(const char* feature, std::string& option) const;
  // Checks (and may cut) a text by the rule of its key; the reason of a
  // refusal in `reason`.
  bool CheckText(WORD key, WString& text, WORD& reason) const;
  bool SetTextMaxLength(WORD key, WORD maximum);

  // The code page the header's texts are written in: UTF-8 with the PJL
  // UTF-8 flag, else the device's (the ANSI code page when it gives none).
  UINT GetCodeSet() const;
  // The text in the header's code set; false when it cannot be converted,
  // or, for kLeaveOut, when the code set lacks one of its characters (the
  // log names `what`, never the value).
  bool ToCodeSet(const WString& text, std::string& bytes, JclUnmappable unmappable = JclUnmappable::kReplace,
                 std::string_view what = {}) const;
  // A text item of the job record, read from the form the record stores it
  // in (the ANSI code page or UTF-8); false when it is absent or unreadable.
  bool ReadRecordText(DWORD id, WString& text) const;
  // A feature's current option as text (the options are stored as UTF-8).
  bool ReadOptionText(const char* feature, WString& text) const;

  // The job attribute `token` with the word of the feature's option; nothing
  // when the option does not read or has no word.
  template <size_t N>
  bool WriteOptionWord(std::string& out, const char* feature, std::string_view token,
                       const std::array<JclOptionWord, N>& table) {
    std::string option;
    if (!ReadOption(feature, option)) return false;
    const char* word = FindJclWord(table, option);
    return word && WriteJobAttribute(out, token, word);
  }
  // The feature's current option; false when it does not read.
  bool ReadOption(const char* feature, std::string& option) const;

  // The first value of "*MaxLength:" of the feature's option (of the
  // feature itself for an empty option) as a 16-bit count; false when it
  // does not read as a decimal number.
  bool ReadMaxLength(const char* feature, const char* option, WORD& maximum) const;

  // The feature's current option as a number; false when it does not read.
  bool ReadInt(const char* feature, LONG& number) const;
  // The options a constraint macro ("@CM_...") gives under the current
  // settings, evaluated over the manager's description with no feature
  // context; false when it does not resolve.
  bool EvaluateMacro(const char* macro, std::list<std::string>& options) const;
  // The job attribute `token` with the number in decimal; false, and no
  // line, for a number outside the signed 32-bit range.
  bool WriteJobAttributeNumber(std::string& out, std::string_view token, long long number);

  bool IsPjlUtf8() const { return m_pjlUtf8; }
  int GetPdlKind() const { return m_pdlKind; }
  const std::string& GetTerminator() const { return m_terminator; }

 protected:
  virtual void Write(std::string& out) = 0;

  // Appends "@PJL " + body + terminator when every value piece is safe.
  bool WriteLine(std::string& out, std::string_view prefix, std::string_view value, std::string_view suffix);

  IDeviceModelMgr* m_manager;
  CJobInfoRecord* m_record;
  int m_syntax = kJclSyntaxPjl;
  int m_pdlKind = kJclPdlPostScript;
  int* m_subsetCount = nullptr;
  std::string m_terminator = "\r\n";
  bool m_pjlUtf8 = false;
  std::vector<JclTextRule> m_rules;
};

}  // namespace Otpf
