#pragma once
// The engine's escapes: what DrvEscape hands on after the private escapes
// of the user-interface plug-in. QUERYESCSUPPORT, GETTECHNOLOGY,
// SETCOPYCOUNT, PASSTHROUGH, the page and header-footer escapes RZLESC_*
// and the accounting and imaging escapes PESC_* behind the private gate.
// Every block comes from an application: each length is checked against the
// sizes given, and a request that fails changes nothing.

#include <windows.h>

#include <cstdint>

#include "pf/ddm/JobDataEscapes.h"
#include "render/base/EnginePdev.h"

namespace Otrender {

// The Win32 escapes the engine answers.
inline constexpr ULONG kEscQueryEscSupport = 8;  // QUERYESCSUPPORT
inline constexpr ULONG kEscSetCopyCount = 17;    // SETCOPYCOUNT
inline constexpr ULONG kEscPassThrough = 19;     // PASSTHROUGH
inline constexpr ULONG kEscGetTechnology = 20;   // GETTECHNOLOGY

// The private-gate escapes.
inline constexpr ULONG PESC_PRIVATEGATE = 4209;
inline constexpr ULONG PESC_DIRECT_BLT = 4210;
inline constexpr ULONG PESC_SET_PAGE_COLORMODE = 4211;
inline constexpr ULONG PESC_LAYOUT = 4212;
inline constexpr ULONG PESC_SWB_INTERACTION = 4216;
inline constexpr ULONG PESC_JOBOWNER = 4224;
inline constexpr ULONG PESC_ACCOUNTID = 4225;
inline constexpr ULONG PESC_JOBOWNERPASSWORD = 4226;
inline constexpr ULONG PESC_BILLINGID = 4227;
inline constexpr ULONG PESC_BILLINGIDPASSWORD = 4228;
inline constexpr ULONG PESC_LOGINNAME = 4229;
inline constexpr ULONG PESC_DOCNAME = 4230;

// The page and header-footer escapes, shared with the user-interface plug-in.
using Otpf::RZLESC_GETPAGEINFO;
using Otpf::RZLESC_GETSETSTAMPMODE;
using Otpf::RZLESC_SETPAPEROFFSET;
using Otpf::RZLESC_GETHEADERFOOTER;
using Otpf::RZLESC_SETHEADERFOOTER;
using Otpf::RZLESC_GETSETHEADERMODE;
using Otpf::RZLESC_GETHEADERFOOTERPAGENUM;
using Otpf::RZLESC_GETPESC_STATUS;
using Otpf::RZLESC_SETPESC_STATUS;
using Otpf::RZLESC_DISABLEFORMFILE;
using Otpf::RZLESC_GET_SWBDATA;
using Otpf::RZLESC_SET_JOBOWNERINFO;
using Otpf::RZLESC_GET_JOBOWNERINFO;
using Otpf::RZLESC_GET_JOBID;
using Otpf::RZLESC_GETSETCALLSTARTPAGE;

// Answers.
inline constexpr ULONG kEscFailed = 0xFFFFFFFF;          // -1
inline constexpr ULONG kEscUnknownFunction = 0xFFFFFFFE;  // -2
inline constexpr ULONG kEscOutOfRange = 0xFFFFFFFD;      // -3
inline constexpr ULONG kEscBadSize = 0xFFFFFFFC;         // -4
inline constexpr ULONG kEscBadValue = 0xFFFFFFFB;        // -5
inline constexpr ULONG kEscWrongState = 0xFFFFFFFA;      // -6

// The name table the trace log shows (30 rows of 108 bytes).
struct EscNameRow {
  DWORD code;
  WCHAR name[52];
};
static_assert(sizeof(EscNameRow) == 108);
inline constexpr size_t kEscNameRows = 30;
extern const EscNameRow kEscNameTable[kEscNameRows];
// The row of a code, or null.
const EscNameRow* EscFindName(DWORD code);

// The 850-byte job-owner information.
namespace JobOwnerInfo {
inline constexpr size_t kFlags = 0;
inline constexpr size_t kOwner = 2, kOwnerSize = 65;
inline constexpr size_t kOwnerPassword = 67, kPasswordSize = 17;
inline constexpr size_t kBillingId = 132, kBillingIdSize = 65;
inline constexpr size_t kBillingPassword = 197;
inline constexpr size_t kAccountId = 262, kAccountIdSize = 65;
inline constexpr size_t kLoginName = 327, kLoginNameSize = 261;
inline constexpr size_t kDocumentName = 588, kDocumentNameSize = 261;
static_assert(kDocumentName + kDocumentNameSize + 1 == kJobOwnerInfoSize);
}  // namespace JobOwnerInfo

// The two encoded passwords of the block and their flags.
struct JobOwnerPassword {
  size_t offset;
  WORD flag;
};
inline constexpr JobOwnerPassword kJobOwnerPasswords[] = {{JobOwnerInfo::kOwnerPassword, 0x2},
                                                          {JobOwnerInfo::kBillingPassword, 0x8}};

// The 768-byte header and footer block.
namespace HeaderFooterBlock {
inline constexpr size_t kSize = 768;
inline constexpr size_t kItemsOn = 0;
inline constexpr size_t kItemPositions = 4;
inline constexpr size_t kItem1 = 16, kItem1Size = 128;
inline constexpr size_t kItem2 = 144, kItem2Size = 66;
inline constexpr size_t kItem3 = 210, kItem3Size = 522;
inline constexpr size_t kPageNumber = 732;
inline constexpr size_t kItem5 = 734, kItem5Size = 22;
inline constexpr size_t kItem6 = 756, kItem6Size = 12;
static_assert(kItem6 + kItem6Size == kSize && kItem3 + kItem3Size + 0 == kPageNumber);
}  // namespace HeaderFooterBlock

// The number the headers and footers print on the page being drawn.
WORD HeaderFooterPageNumber(const EnginePdev* context);

// The handlers (context, input size, input, output size, output); the
// dispatcher has checked the context.
ULONG EscSetCopyCount(EnginePdev* context, ULONG cjIn, const void* in, ULONG cjOut, void* out);
ULONG EscGetPageInfo(EnginePdev* context, ULONG cjIn, const void* in, ULONG cjOut, void* out);
ULONG EscGetSetStampMode(EnginePdev* context, ULONG cjIn, const void* in, ULONG cjOut, void* out);
ULONG EscSetPaperOffset(EnginePdev* context, ULONG cjIn, const void* in, ULONG cjOut, void* out);
ULONG EscGetHeaderFooter(EnginePdev* context, ULONG cjIn, const void* in, ULONG cjOut, void* out);
ULONG EscSetHeaderFooter(EnginePdev* context, ULONG cjIn, const void* in, ULONG cjOut, void* out);
ULONG EscGetSetHeaderMode(EnginePdev* context, ULONG cjIn, const void* in, ULONG cjOut, void* out);
ULONG EscPrivateGate(EnginePdev* context, ULONG cjIn, const void* in, ULONG cjOut, void* out);
// The PESC_* handlers answer the query too (`query` set): 1 when usable.
ULONG EscDirectBlt(EnginePdev* context, ULONG cjIn, const void* in, ULONG cjOut, void* out, bool query);
ULONG EscSetPageColorMode(EnginePdev* context, ULONG cjIn, const void* in, ULONG cjOut, void* out, bool query);
ULONG EscLayout(EnginePdev* context, ULONG cjIn, const void* in, ULONG cjOut, void* out, bool query);
ULONG EscSwbInteraction(EnginePdev* context, ULONG cjIn, const void* in, ULONG cjOut, void* out, bool query);
ULONG EscAccountingText(EnginePdev* context, ULONG code, ULONG cjIn, const void* in, bool query);

// Applies the layout requests and page colour of the escapes to the
// settings once per job, keeping the values it replaced; 0, or -1 for a
// missing context.
int JobApplyLayoutRecord(EnginePdev* context);

// The security-marking data PESC_SWB_INTERACTION stored (empty when none).
const BYTE* EscSwbData(EnginePdev* context, size_t* size);

}  // namespace Otrender
