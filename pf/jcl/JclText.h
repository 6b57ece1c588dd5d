#pragma once
// The text rules of the job header: which user, host and document texts a
// PJL line may carry, how long they may be, and the byte rule that keeps any
// value inside its line. The device parses the header byte by byte; a value
// with a double quote, a line end or another control byte would end its line
// and write PJL of its own, so no such value is ever written.

#include <array>
#include <string_view>

#include <windows.h>

namespace Otpf {

enum JclTextKey : WORD {
  kJclTextEnd = 0,
  kJclTextHostName = 1,         // CNAM
  kJclTextUserName = 2,         // JOAU
  kJclTextAccountDocument = 7,  // ACNA
  kJclTextJobName = 8,          // JOBNAME
  kJclTextDocumentName = 9,     // DNAME
};

// Rule flags; the low 16 bits select character rules of the ANSI check.
constexpr DWORD kJclRefuseEmpty = 0x80000;
constexpr DWORD kJclRefuseBlank = 0x40000;
constexpr DWORD kJclCutToMaximum = 0x20000;
constexpr DWORD kJclRefuseLonger = 0x10000;

struct JclTextRule {
  WORD key;
  DWORD flags;
  WORD minimum;  // characters; 0: none
  WORD maximum;  // characters
};

inline constexpr std::array<JclTextRule, 6> kJclDefaultTextRules = {{
    {kJclTextHostName, kJclRefuseEmpty | 0xF, 0, 32},
    {kJclTextUserName, kJclRefuseEmpty | kJclRefuseBlank | 0xF, 0, 32},
    {kJclTextAccountDocument, kJclRefuseEmpty | kJclRefuseBlank | kJclCutToMaximum | 0xF, 0, 64},
    {kJclTextJobName, kJclRefuseEmpty | kJclRefuseBlank | kJclCutToMaximum | 0xF, 0, 64},
    {kJclTextDocumentName, kJclRefuseEmpty | kJclRefuseBlank | kJclCutToMaximum | 0xF, 0, 260},
    {kJclTextEnd, 0, 0, 0},
}};
static_assert(kJclDefaultTextRules.back().key == kJclTextEnd);

// Reasons of a refused text.
enum JclTextReason : WORD {
  kJclTextOk = 0,
  kJclTextBadCharacter = 1,  // a character is not allowed, or the text is blank
  kJclTextTooShort = 2,
  kJclTextTooLong = 3,
  kJclTextEmpty = 4,
};

// True when no UTF-16 unit of the text would end a PJL line or a quoted
// value: a double quote, a unit below 0x20 or 0x7F.
bool IsPjlSafeText(const WString& text);

// True when the bytes can stand inside a PJL value: no double quote, no byte
// below 0x20 and no 0x7F, whatever byte precedes it. In code set 50222 its
// own shift sequences (ESC "(" or ESC "$" and one more byte, SO, SI) pass.
bool IsPjlSafeValue(std::string_view bytes, UINT codePage);

// The text converts to the ANSI code page (no best fit) into bytes of
// 0x20-0x7E and 0xA1-0xFF, a double-byte character counting whole; a text
// that converts to nothing counts as printable.
bool IsAnsiPrintable(const WString& text);

// The check of a text for a job header written in UTF-8; lengths in UTF-16
// units. May cut the text; false with the reason when refused.
bool CheckTextUtf8(WString& text, DWORD flags, WORD minimum, WORD maximum, WORD& reason);

// The same in the ANSI code page (lengths in bytes), over the job-attribute
// text check.
bool CheckTextAnsi(WString& text, DWORD flags, WORD minimum, WORD maximum, WORD& reason);

// The PJL name of a code page ("CP932", "ISO88591", "JISX02011976"); null
// when the code page has none.
const char* JclCodeSetName(UINT codePage);

// Job-control bytes for a reader: "<ESC>", "<CR>", "<LF>" followed by a line
// break, and "<0xNN>" for every other byte outside printable ASCII.
std::string VisibleJclBytes(std::string_view bytes);

}  // namespace Otpf
