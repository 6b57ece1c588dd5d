#pragma once
// The doors between the rendering engine's plain procedures and the
// framework's classes: plain functions over the plug-in's PDEV object that
// answer one question each with plain values and caller buffers.
//
// Conventions: 1 is success and 0 failure (the default paper answers an
// index, the face match a table entry); a null argument or a PDEV object
// without a device model manager gives 0 and touches no output. Narrow
// texts are the model's own values, unconverted; buffer sizes count
// characters with the terminator. A value that does not fit its buffer
// leaves an empty string there; only where a bridge says so is that a
// failure. Nothing is logged and no message is shown.

#include <cstddef>
#include <string>

#include <windows.h>
#include "render/bridge/PaperUtility.h"

namespace Otpf {
class CJobInfoRecord;
class IDeviceModelMgr;
}  // namespace Otpf

namespace Otrender {

class PdevView;

// Fixed buffer sizes of the bridges, in characters.
inline constexpr size_t kDmMailboxNameChars = 512;
inline constexpr size_t kDmPasswordChars = 17;
inline constexpr size_t kDmResourceDllChars = MAX_PATH;
inline constexpr size_t kDmPaperNameChars = 32;
inline constexpr size_t kDmFormNameChars = 32;

// One entry of a device face table: the name a font record's face name is
// matched against, the face name given to GDI and the family name. An entry
// with an empty match name ends the table.
struct DeviceFaceEntry {
  WCHAR matchName[32];
  WCHAR faceName[32];
  WCHAR familyName[32];
};

// The job texts that the security-marking hook hands on, as wide texts in
// fixed fields.
struct SwbJobStrings {
  WCHAR host[261];
  WCHAR document[261];
  WCHAR hostAddress[16];
  WCHAR user[257];
  WCHAR printer[261];
};
static_assert(sizeof(SwbJobStrings) == 2112);
static_assert(offsetof(SwbJobStrings, document) == 522 && offsetof(SwbJobStrings, hostAddress) == 1044 &&
              offsetof(SwbJobStrings, user) == 1076 && offsetof(SwbJobStrings, printer) == 1590);

// Feature values and description keywords.
int DmGetFeatureValue(PdevView* pdev, const char* feature, WORD size, char* buffer);
// A global keyword of the description ("*RMColorDevice:"), macros resolved.
int DmGetKeyword(PdevView* pdev, const char* keyword, WORD size, char* buffer);
// The first value of a feature's keyword ("*MinValue:").
int DmGetOptionKeyword(PdevView* pdev, const char* feature, const char* keyword, WORD size, char* buffer);
// "*MaxLength:" of the "PJLInfo" option named by the token, its leading
// signed decimal number (0 when none).
int DmGetPjlTokenMaxLength(PdevView* pdev, const char* token, INT32* length);
// The display name of "MailboxNumber" without its accelerator marks, in a
// buffer of kDmMailboxNameChars.
int DmGetMailboxNumber(PdevView* pdev, WCHAR* buffer);
// Whether the bypass tray may take the paper type while 2-sided printing
// is on, as the description's macro for "BypassPaperType" says.
int DmIsBypassPaperTypeAllowed(PdevView* pdev, const char* paperType);
// Whether the printer's pre-configuration enforces "OutputColor".
int DmHasOutputColor(HANDLE printer);
// The text scrambled and Base64-encoded into a buffer of kDmPasswordChars;
// a text of more than 12 bytes, whose encoding would not fit, leaves it empty.
void DmEncodePassword(const char* text, char* buffer);
// The file name of the string resource module, in a buffer of
// kDmResourceDllChars: the printer's stored name, else the description's
// (stored for next time when the caller may).
int DmGetResourceDllName(PdevView* pdev, WCHAR* buffer);
// The first entry whose match name equals the face name, read as code page
// 932 or else as UTF-8; null when none.
const DeviceFaceEntry* DmMatchFontFace(const DeviceFaceEntry* table, const char* faceName);

// The job.
// The bytes that open (header not 0) or close the job: the special-pages
// ticket, when the device takes one, then the job header or trailer. The
// buffer comes from malloc and is the caller's to free; 0 and no buffer
// when nothing was produced.
int DmBuildJobControl(PdevView* pdev, BYTE** buffer, DWORD* length, DWORD header, int* subsetCount);
// What DmBuildJobControl appends once the job record is made; shared with
// the front end that shows a printer's header. False when the header or
// trailer could not be written.
bool AppendJobControl(Otpf::IDeviceModelMgr* manager, Otpf::CJobInfoRecord* record, DWORD header,
                      int* subsetCount, std::string& text);
// Applies the job's mailbox request and keeps offset stacking off a
// mailbox; 1 when the mailbox request was applied.
int DmCheckJobOutputOptions(Otpf::IDeviceModelMgr* manager, Otpf::CJobInfoRecord* record);
// 0 without document information; else 1 with the five texts copied (a
// text that does not fit leaves its field as it was).
int DmGetSwbJobStrings(PdevView* pdev, SwbJobStrings* strings);

// Papers ("PaperSize" option names).
// In a buffer of kDmPaperNameChars; too long is a failure.
int DmGetPaperSizeName(PdevView* pdev, char* buffer);
// The output paper, or the selected paper when the output is "the same".
int DmGetOutputPaperSizeName(PdevView* pdev, char* buffer);
// The default paper's index, its name copied when the buffer holds it; "A4"
// and 9 when the model cannot tell.
WORD DmGetDefaultPaperSize(PdevView* pdev, char* buffer, WORD size);
int DmGetSpecifiedMargins(PdevView* pdev, PaperMargins* margins);
// In a buffer of kDmFormNameChars; empty or too long is a failure.
int DmGetFormName(PdevView* pdev, const char* option, WCHAR* buffer);
int DmGetPaperDimension(PdevView* pdev, const char* option, LONG* width, LONG* height);
int DmGetOutputPaperDimension(PdevView* pdev, const char* option, LONG* width, LONG* height);
int DmGetImageableArea(PdevView* pdev, const char* option, LONG* out1, LONG* out2, LONG* out3, LONG* out4);

}  // namespace Otrender
