/*
 * Turns texts from the printer's description into typed settings, and adds the registry key,
 * Windows version and code-page helpers the engine needs. The keyword readers share one path:
 * ReadKeyword fetches the text into a fixed buffer, then a table, strtol or a conversion gives the
 * value. They and the registry-key function answer 0 for success and 1 for failure, the reverse of
 * the allocation helpers they call, while the text functions answer counts or pointers. Only the
 * version answer is kept between calls, under its own lock.
 */
#include "render/base/KeywordReaders.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "pf/description/DXDSingleton.h"
#include "render/base/EngineLocks.h"
#include "render/base/EngineUtil.h"
#include "render/bridge/DeviceModelBridge.h"
#include "render/bridge/PdevView.h"

namespace Otrender {
namespace {

constexpr WORD kKeywordBytes = 256;
constexpr int kLockVersion = 6;

struct NamedValue {
  const char* name;
  BYTE value;
};
constexpr NamedValue kColorDeviceKinds[] = {
    {"BW", kColorDeviceBW}, {"COLOR", kColorDeviceColor}, {"COLORONLY", kColorDeviceColorOnly}};
// UtilGetDeviceKind adds one to these values, so renumbering them would change the kinds it
// reports.
constexpr NamedValue kDeviceModes[] = {{"PRINTER", 0}, {"DIRECTFAX", 1}, {"PRINTER_WZ", 2}, {"MF_WZ", 3}};

// Taking the array by reference fixes its size, so a buffer of another length does not compile and
// the size passed on is right.
bool ReadKeyword(EnginePdev* context, const char* keyword, char (&value)[kKeywordBytes]) {
  if (context == nullptr || context->pdev == nullptr) return false;
  return DmGetKeyword(context->pdev, keyword, kKeywordBytes, value) != 0;
}

// The value of the keyword from the table: whole text, case-sensitive.
template <size_t N>
int ReadNamedKeyword(EnginePdev* context, const char* keyword, const NamedValue (&table)[N], BYTE* out) {
  // `out` is written only on a match; after a result of 1 it still holds the caller's value.
  if (out == nullptr) return 1;
  char value[kKeywordBytes] = {};
  if (!ReadKeyword(context, keyword, value)) return 1;
  for (const NamedValue& entry : table)
    if (std::strcmp(value, entry.name) == 0) {
      *out = entry.value;
      return 0;
    }
  return 1;
}

int g_xpOrLater = 0;
// Needed beside the answer, because an answer of 0 alone could also mean that Windows has not been
// asked yet.
bool g_xpOrLaterKnown = false;

}  // namespace

int UtilGetRmModuleName(EnginePdev* context, int kind, WCHAR** name) {
  const char* keyword = nullptr;
  switch (kind) {
    case kRmModuleZie: keyword = "*RMZieDLL:"; break;
    case kRmModuleZieIf: keyword = "*RMZieIFDLL:"; break;
    case kRmModuleMmr: keyword = "*RMMMRDLL:"; break;
    default: return 1;
  }
  if (name == nullptr) return 1;
  char value[kKeywordBytes] = {};
  if (!ReadKeyword(context, keyword, value)) return 1;
  DWORD count = 0;
  // Turns the conversion's 1 for success into this function's 0. The caller frees the name with
  // GlobalFree.
  return UtilAnsiToWideAlloc(value, name, &count) ? 0 : 1;
}

int UtilGetColorDeviceKind(EnginePdev* context, BYTE* kind) {
  return ReadNamedKeyword(context, "*RMColorDevice:", kColorDeviceKinds, kind);
}

int UtilGetDeviceMode(EnginePdev* context, BYTE* mode) {
  return ReadNamedKeyword(context, "*RMDeviceMode:", kDeviceModes, mode);
}

int UtilGetFontStream(EnginePdev* context, LONG* number) {
  if (number == nullptr) return 1;
  char value[kKeywordBytes] = {};
  if (!ReadKeyword(context, "*RMFontStream:", value)) return 1;
  *number = static_cast<LONG>(std::strtol(value, nullptr, 10));
  return 0;
}

// Even when it answers 1, `*key` may hold an allocated empty text, so the caller frees it whenever
// it is not null. It stays null only if the allocation fails.
int UtilGetRegistryBaseKey(EnginePdev* context, WCHAR** key) {
  if (key == nullptr) return 1;
  *key = nullptr;
  WString text;
  // Without a printer whose key can be read the answer is the empty text:
  // a lone backslash would name the root of the user's registry.
  try {
    if (context != nullptr && context->pdev != nullptr && context->pdev->Printer() != nullptr) {
      // If this throws, the handler drops any partial text, so a half-built key is not returned.
      Otpf::GetUserRegistryBaseKey(text, context->pdev->Printer());
      text += u'\\';
    }
  } catch (const std::exception&) {
    text.clear();
  }
  // The copy of the caller's 512-character buffer.
  if (text.size() >= 512) text.clear();
  auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
  if (copy == nullptr) return 1;
  std::memcpy(copy, text.c_str(), text.size() * sizeof(WCHAR));
  *key = copy;
  return text.empty() ? 1 : 0;
}

// Asks Windows once and keeps the answer; the lock covers both the test and the writing, so two
// threads cannot see the flag without its value.
int UtilIsXpOrLater() {
  LockEnter(kLockVersion);
  if (!g_xpOrLaterKnown) {
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof version;
    version.dwMajorVersion = 5;
    version.dwMinorVersion = 1;
    ULONGLONG condition = 0;
    condition = VerSetConditionMask(condition, VER_MAJORVERSION, VER_GREATER_EQUAL);
    condition = VerSetConditionMask(condition, VER_MINORVERSION, VER_GREATER_EQUAL);
    // The major number decides first and the minor only on a tie: 5.0 fails, 5.1 passes, and 6.0
    // passes although its minor number is below 1.
    g_xpOrLater = VerifyVersionInfoW(&version, VER_MAJORVERSION | VER_MINORVERSION, condition) ? 1 : 0;
    g_xpOrLaterKnown = true;
  }
  const int answer = g_xpOrLater;
  LockLeave(kLockVersion);
  return answer;
}

// With outBytes 0 it only measures, and `out` may be null. The two results count differently: for
// "abc" in a single-byte code page, measuring gives 4 with the terminator, while converting gives
// 3 without it.
int UtilWideToCodePage(UINT codePage, LPCWSTR text, char* out, int outBytes) {
  if (text == nullptr || outBytes < 0 || (outBytes > 0 && out == nullptr)) return 0;
  const int length = static_cast<int>(WcsLen(text));
  if (outBytes == 0) {
    if (length == 0) return 1;
    const int bytes = WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
    return bytes > 0 ? bytes + 1 : 0;
  }
  if (length == 0) {
    out[0] = 0;
    return 0;
  }
  // The caller's real room, leaving one byte for the terminator.
  const int written = WideCharToMultiByte(codePage, 0, text, length, out, outBytes - 1, nullptr, nullptr);
  if (written <= 0) {
    out[0] = 0;
    return 0;
  }
  out[written] = 0;
  return written;
}

// The copy belongs to the caller, who frees it with GlobalFree; null means a null text or a failed
// conversion.
char* UtilWideToAnsiCopy(LPCWSTR text) {
  char* copy = nullptr;
  DWORD length = 0;
  return UtilWideToAnsiAlloc(text, &copy, &length) ? copy : nullptr;
}

WCHAR* UtilAnsiToWideCopy(const char* text, DWORD* count) {
  WCHAR* copy = nullptr;
  DWORD withTerminator = 0;
  if (!UtilAnsiToWideAlloc(text, &copy, &withTerminator)) return nullptr;
  // Takes off the terminator that UtilAnsiToWideAlloc counts, so "abcd" gives 4 instead of 5.
  if (count != nullptr) *count = withTerminator - 1;
  return copy;
}

// Counts characters by walking the bytes, a double-byte pair as one. The result covers the whole
// text, whatever the room in `out`. The step over a second byte is taken only if that byte is not
// the terminator, so the walk cannot run past the end.
int UtilAnsiToWideCount(UINT codePage, WCHAR* out, const char* text, int outChars) {
  if (text == nullptr) return 0;
  const UINT resolved = codePage == 0 ? GetACP() : codePage;
  int count = 0;
  for (const char* c = text; *c != 0; ++c, ++count)
    if (IsDBCSLeadByteEx(resolved, static_cast<BYTE>(*c)) && c[1] != 0) ++c;
  if (outChars > 0 && out != nullptr) {
    const int bytes = static_cast<int>(std::strlen(text));
    int written = 0;
    if (bytes > 0) written = MultiByteToWideChar(resolved, 0, text, bytes, out, outChars - 1);
    out[written > 0 ? written : 0] = 0;
  }
  return count;
}

void UtilAnsiToWideBuffer(WCHAR* out, const char* text, int outChars) {
  if (out == nullptr || text == nullptr) return;
  // Without a size the buffer is taken to hold one character per byte plus the terminator; the
  // caller must provide that much.
  if (outChars < 1) outChars = static_cast<int>(std::strlen(text)) + 1;
  // The terminator is part of the conversion, so "abcd" needs 5 characters; with room for 4 the
  // call fails and the result is empty, not cut.
  if (MultiByteToWideChar(GetACP(), 0, text, -1, out, outChars) <= 0) out[0] = 0;
  out[outChars - 1] = 0;
}

// Page 0 and pages that GetCPInfo does not know both become the system's ANSI page, so callers get
// an actual page number.
UINT UtilResolveCodePage(UINT codePage) {
  CPINFO info;
  if (codePage != 0 && GetCPInfo(codePage, &info)) return codePage;
  return GetACP();
}

}  // namespace Otrender
