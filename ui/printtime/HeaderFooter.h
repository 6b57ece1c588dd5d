#pragma once
// Headers and footers on the Unidrv core's pages: six items (the user
// name, a user ID, the document name, the page number, the date and the
// time), each at one of six positions, in one font and colour. Their texts
// go to the renderer in the 768-byte record with the job's data; at each
// page's end the renderer hands back the page's record and the items are
// drawn in its header mode. Without the renderer's record it is built from
// the spooler's job.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

namespace Otpf {
class CDeviceDescription_PlugIn;
class IDeviceModelMgr;
}  // namespace Otpf

namespace Otui {

struct PageStampInfo;

// High byte 1 left, 2 centre, 3 right; low byte 1 top, 3 bottom; -1 not printed.
using HeaderFooterPosition = INT16;
inline constexpr HeaderFooterPosition kItemNotPrinted = -1;

struct HeaderFooterRecord {
  INT32 printFlag;
  INT16 positions[6];  // user name, user ID, document name, page number, date, time
  WCHAR userName[64];
  WCHAR userId[33];
  WCHAR documentName[261];
  WORD pageNumber;
  WCHAR date[11];
  WCHAR time[6];
};
static_assert(sizeof(HeaderFooterRecord) == 768);
static_assert(offsetof(HeaderFooterRecord, positions) == 4);
static_assert(offsetof(HeaderFooterRecord, userName) == 16);
static_assert(offsetof(HeaderFooterRecord, userId) == 144);
static_assert(offsetof(HeaderFooterRecord, documentName) == 210);
static_assert(offsetof(HeaderFooterRecord, pageNumber) == 732);
static_assert(offsetof(HeaderFooterRecord, date) == 734);
static_assert(offsetof(HeaderFooterRecord, time) == 756);

// The pieces of a date or time: (year, month, day) or (hour, minute).
struct DateParts {
  WORD year = 0, month = 0, day = 0;
};

// "%1d" style patterns: argument n of `numbers`/`texts` (both in argument
// order; a "d" piece prints the number, an "s" piece the text); pieces that
// would reach `size` units are left out. The length written.
size_t FormatPositional(WCHAR* out, size_t size, const WCHAR* pattern, const std::vector<LONG>& numbers,
                        const std::vector<WString>& texts);
// The date in the user's order (LOCALE_IDATE: 0 month-day-year, 1
// day-month-year, 2 and a failing query year-month-day), at most 10 units.
WString FormatHeaderFooterDate(const SYSTEMTIME& time);
WString FormatHeaderFooterTime(const SYSTEMTIME& time);
// The login user's name; "UnknownUser" for a name of blanks only. False
// when no name can be had.
bool GetPrintUserName(WString& name);
// The page-number pattern of the description's string 26101 when it holds
// exactly one "%d" and no other conversion, else "Page %d"; applied to `page`.
WString FormatPageNumber(const WString& pattern, WORD page);

class HeaderFooterContext {
 public:
  // The escapes to the renderer (code, input size, input, output size,
  // output); without one they go to the device context by ExtEscape.
  using Escape = std::function<int(ULONG, ULONG, const void*, ULONG, void*)>;
  HeaderFooterContext(Otpf::IDeviceModelMgr* model, Otpf::CDeviceDescription_PlugIn* description,
                      const DEVMODEW* devmode, HANDLE printer, Escape escape = nullptr);

  // The handler's references, refreshed before each stamp.
  void Refresh(Otpf::IDeviceModelMgr* model, Otpf::CDeviceDescription_PlugIn* description, const DEVMODEW* devmode,
               HANDLE printer);
  void SetDocumentName(const WString& name);
  // The spooler's job of the document: its owner names the user where the
  // process runs as the service account.
  void SetJobId(DWORD jobId) { m_jobId = jobId; }

  bool IsOptionEqual(const char* feature, const char* option) const;
  bool ReadNameCode(const char* feature, INT16& code) const;
  bool ReadFontColor(COLORREF& color) const;
  bool BuildHeaderFooterFont(LOGFONTW& font) const;
  // A text into a record field of `n` characters and its terminator.
  void StoreText(const WString& text, WCHAR* field, size_t n) const;

  // The record before it goes to the renderer; the positions come from
  // their features (-1 for an item not printed).
  void FillForSending();
  // The record from the spooler's job, when the renderer has none.
  bool FillFromJob(HDC hdc, HeaderFooterRecord& out);

  HeaderFooterRecord& Record() { return m_record; }
  Otpf::IDeviceModelMgr* Model() const { return m_model; }
  Otpf::CDeviceDescription_PlugIn* Description() const { return m_description; }
  const DEVMODEW* Devmode() const { return m_devmode; }

  int SendEscape(HDC hdc, ULONG code, ULONG inSize, const void* in, ULONG outSize, void* out);
  // The description's string (26101, 21090); false when it has none.
  virtual bool LoadDescriptionString(UINT id, WString& text);
  virtual ~HeaderFooterContext() = default;

 private:
  void FillPositions();
  // The user ID text: the account's owner name, or the user and machine.
  WString SendingUserId();
  WString JobUserId(const WString& jobUser, const WString& jobMachine);
  // The owner of the spooler's job; empty when it cannot be read.
  WString JobOwnerName() const;

  Otpf::IDeviceModelMgr* m_model;
  Otpf::CDeviceDescription_PlugIn* m_description;
  const DEVMODEW* m_devmode;
  HANDLE m_printer;
  Escape m_escape;
  HeaderFooterRecord m_record{};
  WString m_documentName;
  DWORD m_jobId = 0;
};

// The items the renderer asks for on this page, drawn in its header mode:
// 1 done, 0 a drawing or page query failed, -1 without a record or header mode.
int HeaderFooterStamp(HeaderFooterContext& context, HDC hdc, PageStampInfo& info, INT32 endOfDocument);

}  // namespace Otui
