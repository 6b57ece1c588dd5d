// Headers and footers: the record's texts and positions, the font and
// colour, and the items drawn on a page in the renderer's header mode.

#include "ui/printtime/HeaderFooter.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <utility>

#include <windows.h>
#include <winspool.h>
#include "pf/common/LocaleHelpers.h"
#include "pf/common/TextHelpers.h"
#include "pf/ddm/JobDataEscapes.h"
#include "pf/description/DeviceDescription.h"
#include "pf/layout/ResourceHandler.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"
#include "ui/printtime/PageStamp.h"

namespace Otui {

namespace {

// One table serves several features, so codes repeat: "Administrator" and "UseLoginName" are both
// 0. A code has meaning only together with the feature it was read from. The position codes are
// later cast to WatermarkPosition and have to agree with it.
struct NameCode {
  const char* option;
  INT16 code;
};
constexpr NameCode kNameCodes[] = {
    {"LeftTop", 0x101},   {"Top", 0x201},          {"RightTop", 0x301},
    {"LeftBottom", 0x103}, {"Bottom", 0x203},      {"RightBottom", 0x303},
    {"Administrator", 0}, {"User", 1},             {"UseLoginName", 0},
    {"EnterOwnerName", 1}, {"NotUse", 2},          {"UseLoginNameANDIPAddress", 3},
    {"OwnerNameANDIPAddressForAdministrator", 4},  {"OwnerNameForUser", 5},
    {"OwnerNameAndIPAddressForUser", 6},           {"OwnerNameForAllUser", 7},
};

struct FontColour {
  const char* option;
  COLORREF value;
};
// A COLORREF holds blue, green, red from the high byte down, so "Red" as 0x0033FF is red 0xFF,
// green 0x33 and blue 0.
constexpr FontColour kFontColours[] = {
    {"Black", 0x000000}, {"Red", 0x0033FF},   {"Orange", 0x3399FF}, {"Yellow", 0x00CCFF},
    {"Green", 0x658963}, {"Blue", 0xCC6633},  {"Purple", 0x93518D},
};

// The six items: whether printed, where.
struct ItemFeatures {
  const char* toPrint;
  const char* position;
};
// The order is shared by the Item enum, the record's positions and the texts array in
// HeaderFooterStamp; a change here has to be made in all of them.
constexpr ItemFeatures kItems[6] = {
    {"HFUserNameToPrint", "HFUserNamePosition"},     {"HFUserIDToPrint", "HFUserIDPosition"},
    {"HFDocNameToPrint", "HFDocNamePosition"},       {"HFPageNumberToPrint", "HFPageNumberPosition"},
    {"HFDateToPrint", "HFDatePosition"},             {"HFTimeToPrint", "HFTimePosition"},
};
enum Item { kUserName, kUserId, kDocumentName, kPageNumber, kDate, kTime };

constexpr UINT kPageNumberString = 26101;
constexpr UINT kCharacterSetString = 21090;

// The record's fields have a fixed size, so the scan ends at the null or at the field's end,
// whichever comes first.
WString FieldText(const WCHAR* field, size_t units) {
  size_t n = 0;
  while (n < units && field[n] != 0) ++n;
  return WString(field, n);
}

// Pads a single digit: 7 becomes "07", while 12 stays "12".
WString Number02(LONG value) {
  WCHAR text[8];
  const std::string narrow = (value < 10 ? "0" : "") + std::to_string(value);
  size_t i = 0;
  for (; i < narrow.size() && i < 7; ++i) text[i] = static_cast<WCHAR>(narrow[i]);
  return WString(text, i);
}

}  // namespace

size_t FormatPositional(WCHAR* out, size_t size, const WCHAR* pattern, const std::vector<LONG>& numbers,
                        const std::vector<WString>& texts) {
  if (out == nullptr || size == 0) return 0;
  out[0] = 0;
  size_t length = 0;
  // One counter serves numbers and texts alike: "%d %s" takes numbers[0] and then texts[1]. An
  // index digit overrides it, counts from 1 and does not advance it.
  size_t next = 0;
  int pieces = 0;
  const auto append = [&](const WString& piece) {
    // size includes the null, so a buffer of 11 holds 10 characters. A piece that does not fit is
    // dropped whole and a later, shorter one may still go in.
    if (length + piece.size() >= size) return;  // would reach the size: left out
    std::copy(piece.begin(), piece.end(), out + length);
    length += piece.size();
    out[length] = 0;
  };
  // At most 20 pieces are handled, where a piece is a conversion, a "%%" or a run of plain text;
  // the rest of the pattern is ignored.
  for (const WCHAR* p = pattern; p != nullptr && *p != 0 && pieces < 20; ++pieces) {
    if (p[0] == u'%' && p[1] == u'%') {
      append(WString(1, u'%'));
      p += 2;
      continue;
    }
    if (p[0] == u'%') {
      size_t index = next;
      const WCHAR* type = p + 1;
      if (*type >= u'1' && *type <= u'9') {
        index = static_cast<size_t>(*type - u'1');
        ++type;
      } else {
        ++next;
      }
      const WCHAR letter = *type;
      if (letter == u'd' || letter == u's' || letter == u'D' || letter == u'S') {
        // An index past the end prints nothing, and so do the capital letters, yet the conversion
        // is still consumed.
        if (letter == u'd' && index < numbers.size()) append(Otpf::Utf8ToWide(std::to_string(numbers[index])));
        if (letter == u's' && index < texts.size()) append(texts[index]);
        p = type + 1;
        continue;
      }
    }
    // A run of plain characters, up to the next "%".
    const WCHAR* end = p + 1;
    while (*end != 0 && *end != u'%') ++end;
    // The search for the end starts one past p, so an unknown conversion such as "%x" is copied as
    // plain text and the loop still moves forward.
    append(WString(p, end));
    p = end;
  }
  return length;
}

WString FormatHeaderFooterDate(const SYSTEMTIME& time) {
  WCHAR order[2] = {};
  // Year first is the order when the locale gives no usable digit; a digit above 2 is brought down
  // to it as well.
  int value = 2;
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDATE, order, 2) > 0 && order[0] >= u'0' && order[0] <= u'9')
    value = std::min(order[0] - u'0', 2);
  // The numbers pick a slot in the argument lists: 1 is the year, 2 the month, 3 the day. For 5
  // March 2024 the rows give "03/05/2024", "05/03/2024" and "2024/03/05".
  static const WCHAR* const kPatterns[3] = {u"%2s/%3s/%1d", u"%3s/%2s/%1d", u"%1d/%2s/%3s"};
  WCHAR out[11];
  // Zeros and an empty text fill the unused slots, because numbers and texts are indexed by the
  // same positions.
  const size_t n = FormatPositional(out, 11, kPatterns[value], {time.wYear, 0, 0},
                                    {WString(), Number02(time.wMonth), Number02(time.wDay)});
  return WString(out, n);
}

// Hours run from 00 to 23, so the result, such as "09:05", has the five characters that the
// record's time field takes.
WString FormatHeaderFooterTime(const SYSTEMTIME& time) { return Number02(time.wHour) + u":" + Number02(time.wMinute); }

namespace {

// The spooler's level-1 record of a job.
bool ReadJobInfo(HANDLE printer, DWORD jobId, std::vector<BYTE>& buffer) {
  DWORD needed = 0;
  // The first call asks for the size alone. The strings of the record lie in the same buffer, so
  // it has to outlive every use of their pointers.
  GetJobW(printer, jobId, 1, nullptr, 0, &needed);
  if (needed < sizeof(JOB_INFO_1W)) return false;
  buffer.assign(needed, 0);
  return GetJobW(printer, jobId, 1, buffer.data(), needed, &needed) != FALSE;
}

}  // namespace

bool GetPrintUserName(WString& name) {
  WCHAR buffer[1024] = {};
  DWORD size = 1024;
  name.clear();
  // The service account names no person: the caller takes the job's owner.
  if (!GetUserNameW(buffer, &size)) return false;
  name = FieldText(buffer, 1024);
  if (name == u"SYSTEM") {
    name.clear();
    return false;
  }
  // all_of is true for an empty name too, so that also becomes "UnknownUser". 0x3000 is the
  // full-width space.
  if (std::all_of(name.begin(), name.end(), [](WCHAR c) { return c == u' ' || c == 0x3000; }))
    name = u"UnknownUser";
  return true;
}

WString FormatPageNumber(const WString& pattern, WORD page) {
  // A format only with exactly one "%d" and no other conversion.
  size_t conversions = 0;
  // "%%" is passed over as a literal percent sign, while a "%" at the very end counts as a bad
  // conversion. For page 3, "%d / 100%%" gives "3 / 100%", but "%d of %d" has two conversions and
  // gives "Page 3".
  bool onlyD = true;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != u'%') continue;
    if (i + 1 < pattern.size() && pattern[i + 1] == u'%') {
      ++i;
      continue;
    }
    ++conversions;
    if (i + 1 >= pattern.size() || pattern[i + 1] != u'd') onlyD = false;
  }
  const WString format = conversions == 1 && onlyD ? pattern : WString(u"Page %d");
  WString out;
  // The substitution is done by hand, so the pattern, which comes from a resource, does not reach
  // a printf function.
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'%') {
      out += u'%';
      ++i;
    } else if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'd') {
      out += Otpf::Utf8ToWide(std::to_string(page));
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

HeaderFooterContext::HeaderFooterContext(Otpf::IDeviceModelMgr* model, Otpf::CDeviceDescription_PlugIn* description,
                                         const DEVMODEW* devmode, HANDLE printer, Escape escape)
    : m_model(model), m_description(description), m_devmode(devmode), m_printer(printer), m_escape(std::move(escape)) {}

// Swaps the four pointers and handles for those of the current call; the record, the document name
// and the escape function stay.
void HeaderFooterContext::Refresh(Otpf::IDeviceModelMgr* model, Otpf::CDeviceDescription_PlugIn* description,
                                  const DEVMODEW* devmode, HANDLE printer) {
  m_model = model;
  m_description = description;
  m_devmode = devmode;
  m_printer = printer;
}

void HeaderFooterContext::SetDocumentName(const WString& name) {
  m_documentName = name;
  // The limit is that of the record's documentName field, so StoreText does not need to shorten it
  // further.
  Otpf::TruncateWideText(m_documentName, 260, true);
}

// False also covers a missing model and a failed read, so a false result does not prove that
// another option is set.
bool HeaderFooterContext::IsOptionEqual(const char* feature, const char* option) const {
  std::string current;
  return m_model != nullptr && SUCCEEDED(m_model->GetOptionString(feature, current)) && current == option;
}

// code is written on success alone; callers give it a default first and may ignore the result.
// ReadFontColor works the same way.
bool HeaderFooterContext::ReadNameCode(const char* feature, INT16& code) const {
  std::string current;
  if (m_model == nullptr || FAILED(m_model->GetOptionString(feature, current))) return false;
  for (const NameCode& row : kNameCodes)
    if (current == row.option) {
      code = row.code;
      return true;
    }
  return false;
}

bool HeaderFooterContext::ReadFontColor(COLORREF& color) const {
  std::string current;
  if (m_model == nullptr || FAILED(m_model->GetOptionString("HFFontColor", current))) return false;
  for (const FontColour& row : kFontColours)
    if (current == row.option) {
      color = row.value;
      return true;
    }
  return false;
}

bool HeaderFooterContext::LoadDescriptionString(UINT id, WString& text) {
  if (m_description == nullptr) return false;
  Otpf::CResourceHandler handler(m_description->GetDirectory());
  return handler.LoadString(m_description, id, text);
}

bool HeaderFooterContext::BuildHeaderFooterFont(LOGFONTW& font) const {
  font = LOGFONTW{};
  WString face;
  if (m_model != nullptr) Otpf::GetOptionWide(*m_model, "HFFont", face);
  // The callback is a lambda without captures, as a C function pointer requires, so its inputs and
  // result travel through the LPARAM.
  struct Search {
    const WString* face;
    LOGFONTW found{};
    bool matched = false;
  } search{&face};
  HDC screen = GetDC(nullptr);
  if (screen != nullptr && !face.empty()) {
    EnumFontFamiliesW(
        screen, face.c_str(),
        [](const LOGFONTW* logFont, const TEXTMETRICW*, DWORD, LPARAM data) -> int {
          auto* s = reinterpret_cast<Search*>(data);
          // The first face whose name is exactly the wanted one is kept. The flag shields it from
          // later styles, since the enumeration runs on to its end.
          if (!s->matched && FieldText(logFont->lfFaceName, LF_FACESIZE) == *s->face) {
            s->found = *logFont;
            s->matched = true;
          }
          return 1;
        },
        reinterpret_cast<LPARAM>(&search));
  }
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  if (search.matched) {
    font = search.found;
  } else {
    // The structure was zeroed, so leaving the last unit alone keeps the name terminated.
    const size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
    std::copy(face.begin(), face.begin() + static_cast<std::ptrdiff_t>(n), font.lfFaceName);
    // The character set comes from the description's resources as decimal text; without that
    // string it stays 0, which is ANSI_CHARSET.
    WString charset;
    if (const_cast<HeaderFooterContext*>(this)->LoadDescriptionString(kCharacterSetString, charset))
      font.lfCharSet = static_cast<BYTE>(std::wcstol(std::wstring(charset.begin(), charset.end()).c_str(), nullptr, 10));
    font.lfQuality = 2;  // PROOF_QUALITY
  }
  LONG points = 0;
  if (m_model != nullptr) Otpf::GetOptionInt(*m_model, "HFFontSize", points);
  const int resolution = m_devmode != nullptr ? m_devmode->dmPrintQuality : 0;
  // A negative height asks for the character height without internal leading. 12 points at 600
  // dots per inch give 12 * 600 / 72 = 100, so -100.
  font.lfHeight = -MulDiv(points, resolution, 72);
  font.lfWidth = 0;
  font.lfEscapement = font.lfOrientation = 0;
  // The options add bold or italic and do not take them away: with "HFFontBold" off, a matched
  // face keeps its own weight.
  if (IsOptionEqual("HFFontBold", "On")) font.lfWeight = FW_BOLD;
  if (IsOptionEqual("HFFontItalic", "On")) font.lfItalic = 1;
  return true;
}

void HeaderFooterContext::StoreText(const WString& text, WCHAR* field, size_t n) const {
  // Clears n + 1 units, so the field needs one more than the n characters it may hold; with n = 63
  // the user name takes 64.
  std::fill(field, field + n + 1, WCHAR{0});
  if (Otpf::IsPjlUtf8OfModel(m_model)) {
    WString cut = text;
    Otpf::TruncateWideText(cut, n, true);
    std::copy(cut.begin(), cut.end(), field);
    return;
  }
  // Through the ANSI code page: what it lacks comes back as it makes it.
  // A text longer than the field is cut first, so it is never lost whole.
  WString cut = text;
  Otpf::TruncateWideText(cut, n, true);
  const std::string ansi = Otpf::WideToAnsi(cut);
  // The cut counts bytes here. In a double-byte code page a character may take two, so a limit of
  // 32 can leave as few as 16 characters.
  WString back = Otpf::AnsiToWide(ansi.substr(0, n));
  Otpf::TruncateWideText(back, n, true);
  std::copy(back.begin(), back.end(), field);
}

void HeaderFooterContext::FillPositions() {
  for (int i = 0; i < 6; ++i) {
    INT16 code = kItemNotPrinted;
    // An item that is switched off and one whose position has no known code end up the same: not
    // printed.
    if (!IsOptionEqual(kItems[i].toPrint, "On") || !ReadNameCode(kItems[i].position, code)) code = kItemNotPrinted;
    m_record.positions[i] = code;
  }
}

WString HeaderFooterContext::SendingUserId() {
  WString login;
  const bool haveLogin = GetPrintUserName(login);
  if (Otpf::IsDescriptionKeyTrue(m_model, "CapSupport_WKT")) {
    const bool admin = IsOptionEqual("AccountMode", "Administrator");
    WString owner;
    // The name comes from the popup if that is on, else from the name entered in the settings,
    // else from the login; administrator and user have separate options for each.
    if (IsOptionEqual(admin ? "AccountPopup_Admin" : "AccountPopup_User", "On"))
      Otpf::GetOptionWide(*m_model, "JobOwnerName_Popup", owner);
    else if (IsOptionEqual(admin ? "SpecifyJobOwnerName_Admin" : "SpecifyJobOwnerName_User", "EnterName"))
      Otpf::GetOptionWide(*m_model, admin ? "JobOwnerName_Admin" : "JobOwnerName_User", owner);
    else
      owner = login;
    // An owner name left empty in the settings falls back to the login, so the ID is blank only
    // when there is no login either.
    if (owner.empty() && haveLogin) owner = login;
    return owner;
  }
  WCHAR computer[256] = {};
  DWORD size = 256;
  const WString machine = GetComputerNameW(computer, &size) ? FieldText(computer, 256) : WString(u"UnkownHost");
  // Without a login the machine still shows: "\PC1" in place of "ann\PC1".
  return (haveLogin ? login : WString()) + u"\\" + machine;
}

// The counterpart of SendingUserId for a job read back from the spooler: the user and machine come
// from the job's record, and an empty owner name is returned as it is.
WString HeaderFooterContext::JobUserId(const WString& jobUser, const WString& jobMachine) {
  if (Otpf::IsDescriptionKeyTrue(m_model, "CapSupport_WKT")) {
    const bool admin = IsOptionEqual("AccountMode", "Administrator");
    WString owner;
    if (IsOptionEqual(admin ? "AccountPopup_Admin" : "AccountPopup_User", "On"))
      Otpf::GetOptionWide(*m_model, "JobOwnerName_Popup", owner);
    else if (IsOptionEqual(admin ? "SpecifyJobOwnerName_Admin" : "SpecifyJobOwnerName_User", "EnterName"))
      Otpf::GetOptionWide(*m_model, admin ? "JobOwnerName_Admin" : "JobOwnerName_User", owner);
    else
      owner = jobUser;
    return owner;
  }
  INT16 account = 0, specify = 0;
  ReadNameCode("AccountMode", account);
  const bool user = account == 1;
  // 7 is "OwnerNameForAllUser" in kNameCodes. An unreadable account mode leaves account at 0 and
  // so uses the administrator's options.
  if (ReadNameCode(user ? "SpecifyJobOwnerName_User" : "SpecifyJobOwnerName_Admin", specify) && specify == 7) {
    WString owner;
    Otpf::GetOptionWide(*m_model, user ? "JobOwnerName_User" : "JobOwnerName_Admin", owner);
    return owner;
  }
  return jobUser + u"\\" + jobMachine;
}

WString HeaderFooterContext::JobOwnerName() const {
  std::vector<BYTE> buffer;
  // No job number or no readable record gives an empty name, not an error.
  if (m_jobId == 0 || !ReadJobInfo(m_printer, m_jobId, buffer)) return {};
  const auto* job = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
  return job->pUserName != nullptr ? WString(job->pUserName) : WString();
}

void HeaderFooterContext::FillForSending() {
  const bool userName = IsOptionEqual("HFUserNameToPrint", "On");
  const bool userId = IsOptionEqual("HFUserIDToPrint", "On");
  const bool docName = IsOptionEqual("HFDocNameToPrint", "On");
  const bool page = IsOptionEqual("HFPageNumberToPrint", "On");
  const bool date = IsOptionEqual("HFDateToPrint", "On");
  const bool time = IsOptionEqual("HFTimeToPrint", "On");
  WString name;
  // GetPrintUserName fails for the service account, under which the job's owner is the name to
  // print.
  if (userName && !GetPrintUserName(name)) name = JobOwnerName();
  StoreText(name, m_record.userName, 63);
  StoreText(userId ? SendingUserId() : WString(), m_record.userId, 32);
  // With the item on but no document name known, the field is left as it was and the item alone
  // does not set the print flag.
  bool docCopied = false;
  if (!docName) {
    StoreText(WString(), m_record.documentName, 260);
  } else if (!m_documentName.empty()) {
    StoreText(m_documentName, m_record.documentName, 260);
    docCopied = true;
  }
  SYSTEMTIME now{};
  GetLocalTime(&now);
  StoreText(date ? FormatHeaderFooterDate(now) : WString(), m_record.date, 10);
  StoreText(time ? FormatHeaderFooterTime(now) : WString(), m_record.time, 5);
  // One enabled item is enough to set the flag; the document name counts only if it was copied.
  // FillFromJob relies on the flag to tell whether the record is filled.
  m_record.printFlag = date || time || page || userName || userId || docCopied ? 1 : 0;
  FillPositions();
}

int HeaderFooterContext::SendEscape(HDC hdc, ULONG code, ULONG inSize, const void* in, ULONG outSize, void* out) {
  // A function given to the constructor takes the place of the GDI call, and hdc is then unused.
  // Callers treat a result of 0 or less as failure, as ExtEscape reports it.
  if (m_escape) return m_escape(code, inSize, in, outSize, out);
  return ExtEscape(hdc, static_cast<int>(code), static_cast<int>(inSize), static_cast<LPCSTR>(in),
                   static_cast<int>(outSize), static_cast<LPSTR>(out));
}

bool HeaderFooterContext::FillFromJob(HDC hdc, HeaderFooterRecord& out) {
  // If the escape fails, the page number already in the record stays.
  const auto refreshPage = [&] {
    DWORD page = 0;
    if (IsOptionEqual("HFPageNumberToPrint", "On") &&
        SendEscape(hdc, Otpf::RZLESC_GETHEADERFOOTERPAGENUM, 0, nullptr, sizeof page, &page) > 0)
      m_record.pageNumber = static_cast<WORD>(page);
  };
  // Once filled, the record is used again for the following pages, so the date and time stay the
  // same and just the page number is fetched anew.
  if (m_record.printFlag != 0) {
    refreshPage();
    out = m_record;
    return true;
  }
  DWORD jobId = 0;
  if (SendEscape(hdc, Otpf::RZLESC_GET_JOBID, 0, nullptr, sizeof jobId, &jobId) <= 0 || jobId == 0) return false;
  std::vector<BYTE> buffer;
  if (!ReadJobInfo(m_printer, jobId, buffer)) return false;
  const auto* job = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
  const auto text = [](LPCWSTR p) { return p != nullptr ? WString(p) : WString(); };
  m_record = HeaderFooterRecord{};
  // Every position starts as not printed, so an item is drawn only after place has found its code.
  for (INT16& position : m_record.positions) position = kItemNotPrinted;
  const auto place = [&](int item) {
    INT16 code = kItemNotPrinted;
    if (ReadNameCode(kItems[item].position, code)) m_record.positions[item] = code;
    // The flag is set even when the position has no known code; the record then counts as filled,
    // but that item is not drawn.
    m_record.printFlag = 1;
  };
  if (IsOptionEqual("HFUserNameToPrint", "On")) {
    StoreText(text(job->pUserName), m_record.userName, 63);
    place(kUserName);
  }
  if (IsOptionEqual("HFUserIDToPrint", "On")) {
    StoreText(JobUserId(text(job->pUserName), text(job->pMachineName)), m_record.userId, 32);
    place(kUserId);
  }
  if (IsOptionEqual("HFDocNameToPrint", "On")) {
    StoreText(text(job->pDocument), m_record.documentName, 260);
    place(kDocumentName);
  }
  if (IsOptionEqual("HFPageNumberToPrint", "On")) {
    refreshPage();
    place(kPageNumber);
  }
  const bool date = IsOptionEqual("HFDateToPrint", "On"), time = IsOptionEqual("HFTimeToPrint", "On");
  if (date || time) {
    FILETIME utc{}, local{};
    SYSTEMTIME submitted{};
    // The spooler gives the submission time in UTC. 23:30 there is 08:30 of the next day at UTC+9,
    // so the date is taken after the conversion too. If a step fails, both items are left out.
    if (SystemTimeToFileTime(&job->Submitted, &utc) && FileTimeToLocalFileTime(&utc, &local) &&
        FileTimeToSystemTime(&local, &submitted)) {
      if (date) {
        StoreText(FormatHeaderFooterDate(submitted), m_record.date, 10);
        place(kDate);
      }
      if (time) {
        StoreText(FormatHeaderFooterTime(submitted), m_record.time, 5);
        place(kTime);
      }
    }
  }
  out = m_record;
  return true;
}

// Returns 1 when the texts were drawn or there was nothing to draw, 0 when page information or
// drawing failed, and -1 when no record was found or header mode could not be switched on.
int HeaderFooterStamp(HeaderFooterContext& context, HDC hdc, PageStampInfo& info, INT32 endOfDocument) {
  WString pattern;
  if (!context.LoadDescriptionString(kPageNumberString, pattern) || pattern.empty()) pattern = u"Page %d";
  HeaderFooterRecord record{};
  int result = 1;
  INT32 state = 0;
  // The renderer's own record comes first; the spooler's job is asked when the renderer has none.
  bool haveRecord = context.SendEscape(hdc, Otpf::RZLESC_GETHEADERFOOTER, 0, nullptr, sizeof record, &record) > 0;
  if (!haveRecord) {
    record = HeaderFooterRecord{};
    haveRecord = context.FillFromJob(hdc, record);
  }
  const INT32 on = 1;
  if (!haveRecord) {
    result = -1;
  } else if (record.printFlag == 0) {
    result = 1;
  } else if (context.SendEscape(hdc, Otpf::RZLESC_GETSETHEADERMODE, sizeof on, &on, sizeof state, &state) <= 0) {
    result = -1;
  } else {
    COLORREF color = 0;
    // Without a known colour option the text stays black, the value set above.
    context.ReadFontColor(color);
    const DEVMODEW* devmode = context.Devmode();
    const WORD resolution = devmode != nullptr ? static_cast<WORD>(devmode->dmPrintQuality) : 0;
    LOGFONTW font{};
    context.BuildHeaderFooterFont(font);
    INT16 positions[6];
    // The merging below marks positions as used, so it works on a copy.
    std::copy(std::begin(record.positions), std::end(record.positions), positions);
    const bool booklet = context.IsOptionEqual("PageLayout", "Booklet") && context.IsOptionEqual("MultipleUp", "None");
    const bool bookletNup = context.IsOptionEqual("PageLayout", "Booklet") && !context.IsOptionEqual("MultipleUp", "None");
    WString document = FieldText(record.documentName, 261);
    Otpf::RemoveAppNameFromDocName(context.Model(), document);
    const WString texts[6] = {FieldText(record.userName, 64), FieldText(record.userId, 33), document,
                              FormatPageNumber(pattern, record.pageNumber), FieldText(record.date, 11),
                              FieldText(record.time, 6)};
    const StampPlacement placement{context.Model(), devmode, kStampHeaderFooter};
    for (int i = 0; i < 6 && result == 1; ++i) {
      if (positions[i] == kItemNotPrinted) continue;
      WString text = texts[i];
      // Items at the same position become one text, in the order of the items: user name "ann" and
      // page 3 both at "Top" give "ann : Page 3". Each merged item is marked so that the outer
      // loop skips it.
      for (int j = i + 1; j < 6; ++j) {
        if (positions[j] != positions[i]) continue;
        positions[j] = kItemNotPrinted;
        // An empty user ID is dropped without leaving a trailing " : "; its position is already
        // marked as used.
        if (j == kUserId && texts[j].empty()) continue;
        text += u" : " + texts[j];
      }
      // For a booklet with several pages per sheet, the page information is asked for again before
      // each text that is drawn.
      if (bookletNup && context.SendEscape(hdc, Otpf::RZLESC_GETPAGEINFO, sizeof endOfDocument, &endOfDocument,
                                           sizeof info, &info) <= 0) {
        result = 0;
        break;
      }
      if (!DrawStampText(placement, hdc, info, resolution, static_cast<WatermarkPosition>(positions[i]), font,
                         text.c_str(), color, 0, 0, kBorderNone, booklet ? 1 : 0))
        result = 0;
    }
  }
  const INT32 off = 0;
  // Runs on every path, including those that did not switch the mode on, so the function does not
  // return before asking for header mode to be turned off.
  context.SendEscape(hdc, Otpf::RZLESC_GETSETHEADERMODE, sizeof off, &off, sizeof state, &state);
  return result;
}

}  // namespace Otui
