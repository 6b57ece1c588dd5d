/*
 * Builds the texts, fonts, colours and logo of the About dialog. Free functions put each text
 * together from the data manager's strings and attributes and from version resources. The text
 * control picks its text and font by its own name in the constructor and hands both to its window
 * in Update. The logo control's Init loads the picture, resizes the dialog to the logo and then
 * moves or scales other items to match; its OnPaint draws the picture again with the comment on
 * top. The product id and the pfsst_NewCI option are read afresh wherever they matter, not cached
 * here.
 */
#include "ui/tabs/About.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include <winspool.h>
#include <winver.h>
#include "pf/common/TextHelpers.h"
#include "ui/display/DspBasic.h"
#include "ui/common/ModuleState.h"

namespace Otpf {
namespace {

// These ids go through DescriptionString, where a string that fails to load becomes an empty
// piece, so the rest of the text still shows.
constexpr UINT kVersionFormat = 8303;
constexpr UINT kVersionEnd = 8305;
constexpr UINT kVersionTitle = 8307;
constexpr UINT kVersionKind = 8308;
constexpr UINT kDriverVersionTitle = 8309;
constexpr UINT kProductIdNote = 26305;
constexpr UINT kProductIdComment = 26306;
// Limits only the formatted part of the version text; the title, the end text and the product id's
// note are added outside it.
constexpr size_t kVersionLineLength = 127;  // a buffer of 128 with its zero

WString DescriptionString(IDataMgr& dataMgr, UINT id) {
  WString text;
  if (!dataMgr.LoadDescriptionString(id, text)) text.clear();
  return text;
}

// An attribute that is read successfully but is empty still counts as found; HasProductId adds the
// test for emptiness itself.
bool GlobalText(IDataMgr& dataMgr, const char* attribute, std::string& text) {
  return SUCCEEDED(dataMgr.GetGlobalAttributeString(attribute, text));
}

bool HasProductId(IDataMgr& dataMgr) {
  std::string id;
  return GlobalText(dataMgr, "*PDCTID:", id) && !id.empty();
}

// Only the exact value "On" counts; a failed read is the same as off.
bool IsNewCorporateIdentity(IDataMgr& dataMgr) {
  std::string option;
  return SUCCEEDED(dataMgr.GetOptionString("pfsst_NewCI", option)) && option == "On";
}

// Goes from the top four bits down, so leading zeros stay and the result has four digits for any
// value: 0x0409 gives "0409". The block's key needs this fixed width.
WString Hex4(WORD value) {
  static const char16_t kDigits[] = u"0123456789abcdef";
  WString text;
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  return text;
}

// "\StringFileInfo\<language><code page>\<name>" of a version block, by its
// first translation; false when the block has no translation.
bool FirstTranslation(const void* block, WString& prefix) {
  void* data = nullptr;
  UINT length = 0;
  // Four bytes are one translation, a language word and a code page word; anything shorter cannot
  // be read as the pair below.
  if (!VerQueryValueW(block, W("\\VarFileInfo\\Translation"), &data, &length) || data == nullptr || length < 4)
    return false;
  const auto* words = static_cast<const WORD*>(data);
  // Language 0x0409 with code page 0x04B0 gives "\StringFileInfo\040904b0\", ready for a name to
  // be appended.
  prefix = W("\\StringFileInfo\\") + Hex4(words[0]) + Hex4(words[1]) + W("\\");
  return true;
}

bool VersionString(const void* block, const WString& prefix, const WCHAR* name, WString& text) {
  void* data = nullptr;
  UINT length = 0;
  const WString path = prefix + name;
  if (!VerQueryValueW(block, path.c_str(), &data, &length) || data == nullptr) return false;
  // The pointer leads into the block, so the text is copied out before the caller's block goes
  // away.
  text = static_cast<const WCHAR*>(data);
  return true;
}

WString Decimal(long long value) { return Utf8ToWide(std::to_string(value)); }

}  // namespace

// Texts -------------------------------------------------------------------------------------------------

bool GetAboutModelName(IDataMgr& dataMgr, WString& out) {
  std::string name;
  if (!GlobalText(dataMgr, "*ModelName:", name)) {
    // Cleared on failure, so a name from an earlier call cannot remain in the caller's text.
    out.clear();
    return false;
  }
  out = Utf8ToWide(name);
  return true;
}

bool ReadModuleVersionInfo(HMODULE module, DWORD& productHigh, DWORD& productLow, WString& legal) {
  // The outputs are reset before anything can fail, so each early return leaves zeros and an empty
  // notice.
  productHigh = 0;
  productLow = 0;
  legal.clear();
  // FindResourceW takes a null module as the program's own executable, whose version would be the
  // wrong one, so null counts as no resource.
  HRSRC resource = module != nullptr ? FindResourceW(module, MAKEINTRESOURCEW(1), RT_VERSION) : nullptr;
  if (resource == nullptr) return false;
  const DWORD size = SizeofResource(module, resource);
  HGLOBAL loaded = LoadResource(module, resource);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr || size == 0) return false;
  // The query reads a block of its own, as the file reader hands out.
  std::vector<BYTE> block(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
  void* fixed = nullptr;
  UINT length = 0;
  // The root entry holds the binary version numbers. They are kept even if the notice is not found
  // afterwards, so a false result does not mean that the numbers are zero.
  if (VerQueryValueW(block.data(), W("\\"), &fixed, &length) && fixed != nullptr &&
      length >= sizeof(VS_FIXEDFILEINFO)) {
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    productHigh = info->dwProductVersionMS;
    productLow = info->dwProductVersionLS;
  }
  WString prefix;
  return FirstTranslation(block.data(), prefix) && VersionString(block.data(), prefix, W("LegalCopyRight"), legal);
}

WString SubstituteVersionFormat(const WString& format, const DWORD (&numbers)[4], const WString& text,
                                int lastNumber) {
  WString out;
  int next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != u'%') {
      out += format[i];
      continue;
    }
    // "%%" shows one percent sign and uses up none of the values.
    if (i + 1 < format.size() && format[i + 1] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    // Steps over flags, width and length marks to the conversion letter: in "%02d" it passes "0"
    // and "2" and stops at "d". The letter itself is never examined.
    size_t end = i + 1;
    while (end < format.size() && (format[end] == u'-' || format[end] == u'+' || format[end] == u' ' ||
                                   format[end] == u'#' || format[end] == u'0' ||
                                   (format[end] >= u'0' && format[end] <= u'9') || format[end] == u'l' ||
                                   format[end] == u'h' || format[end] == u'.'))
      ++end;
    // The format ended before a conversion letter, so the unfinished piece is copied as it stands:
    // "sure %" keeps its last sign.
    if (end >= format.size()) {
      out.append(format, i, WString::npos);
      break;
    }
    // The order is fixed: four numbers, the text, then the last number. The counter has already
    // moved on inside the cases, hence next - 1: the first conversion reads numbers[0].
    switch (next++) {
      case 0: case 1: case 2: case 3: out += Decimal(numbers[next - 1]); break;
      case 4: out += text; break;
      case 5: out += Decimal(lastNumber); break;
      default: break;  // more conversions than values: nothing to show
    }
    // Leaves the index on the conversion letter; the loop's own increment then steps past it.
    i = end;
  }
  return out;
}

bool GetAboutVersionText(IDataMgr& dataMgr, Otui::CSystemUIInfo* info, WString& out, HWND dialog) {
  DWORD high = 0;
  DWORD low = 0;
  WString legal;
  // The result is not needed here: it tells only of the legal notice, and the numbers are zero
  // when there is no version resource.
  ReadModuleVersionInfo(Otui::ModuleHandle(), high, low, legal);
  out = DescriptionString(dataMgr, kVersionTitle) + W("\n");
  // Each DWORD packs two parts: high 0x00060009 and low 0x00040001 give 6, 9, 4, 1.
  const DWORD numbers[4] = {HIWORD(high), LOWORD(high), HIWORD(low), LOWORD(low)};
  const int mode = info != nullptr ? info->GetUIMode(dialog) : 0;
  WString line = SubstituteVersionFormat(DescriptionString(dataMgr, kVersionFormat), numbers,
                                         DescriptionString(dataMgr, kVersionKind), mode);
  // Cut before the end text is added, so an overlong format cannot push that text or the note out.
  if (line.size() > kVersionLineLength) line.resize(kVersionLineLength);
  out += line + W(" ") + DescriptionString(dataMgr, kVersionEnd);
  if (HasProductId(dataMgr)) out += W(" ") + DescriptionString(dataMgr, kProductIdNote);
  return true;
}

WString DoubleAmpersands(const WString& text) {
  WString out;
  for (WCHAR c : text) {
    out += c;
    if (c == u'&') out += c;
  }
  return out;
}

bool GetAboutCommentText(IDataMgr& dataMgr, WString& out) {
  // Without a product id the caller's text is left untouched and the call still succeeds, so
  // callers should pass in an empty text.
  if (!HasProductId(dataMgr)) return true;
  out = DescriptionString(dataMgr, kProductIdComment);
  std::string comment;
  // Only the attribute's text has its ampersands doubled; the string before it is used as loaded.
  if (GlobalText(dataMgr, "*AdditionalVersionComment:", comment)) out += DoubleAmpersands(Utf8ToWide(comment));
  return true;
}

bool GetDriverVersionText(IDataMgr& dataMgr, WString& out) {
  HANDLE printer = dataMgr.GetPrinter();
  if (printer == nullptr) return false;
  DWORD needed = 0;
  // Called without a buffer, this is expected to fail and only reports the size needed; a size
  // still at zero means that the driver cannot be queried.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> driver(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, driver.data(), needed, &needed)) return false;
  // The strings that the structure points to lie in the same buffer, so the buffer must live until
  // the last use of the file's path.
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(driver.data());
  if (info->pConfigFile == nullptr) return false;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(info->pConfigFile, &handle);
  if (size == 0) return false;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(info->pConfigFile, 0, size, block.data())) return false;
  WString prefix;
  if (!FirstTranslation(block.data(), prefix)) return false;
  WString version;
  WString legal;
  // A missing string leaves its piece empty and is no failure. The caller's text is first touched
  // below, after the last return of false.
  if (!VersionString(block.data(), prefix, W("ProductVersion"), version)) version.clear();
  if (!VersionString(block.data(), prefix, W("LegalCopyRight"), legal)) legal.clear();
  out += DescriptionString(dataMgr, kDriverVersionTitle) + version + W("\n") + legal;
  return true;
}

bool GetAboutLegalText(IDataMgr& dataMgr, WString& out) {
  DWORD high = 0;
  DWORD low = 0;
  // Starts the text anew, since the call clears it first; the version numbers are read only
  // because the function demands them.
  ReadModuleVersionInfo(Otui::ModuleHandle(), high, low, out);
  std::string pdl;
  if (FAILED(dataMgr.GetOptionString("PDLKind", pdl)) || pdl != "PS") {
    out = W("\n\n") + out;
    return true;
  }
  out += W("\n");
  // The result is not checked: on failure nothing is appended, and the plug-in's own notice still
  // shows.
  GetDriverVersionText(dataMgr, out);
  return true;
}

COLORREF GetLogoTextColor(IDataMgr& dataMgr) {
  std::vector<std::string> values;
  if (SUCCEEDED(dataMgr.GetFeatureAttributeValues("CorporateLogo", "*FontColor:", values)) && !values.empty() &&
      values.front() == "Black")
    return RGB(0, 0, 0);
  return RGB(255, 255, 255);
}

// Dialog --------------------------------------------------------------------------------------------------

INT_PTR CDlgAbout::InitControls(CMsgInfo* msg) {
  // The item is hidden, not destroyed, because the logo's Init still measures the dialog's growth
  // against its rectangle.
  if (IsNewCorporateIdentity(*GetDataMgr())) ShowWindow(GetDlgItem(GetWnd(), kAboutLogoBaseItem), SW_HIDE);
  return CDspBasic::InitControls(msg);
}

// Texts of the dialog -------------------------------------------------------------------------------------

CStaticText_VersionInfo::CStaticText_VersionInfo(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog,
                                                 std::string name, std::string owner)
    : CStaticText(info, dataMgr, dialog, std::move(name), std::move(owner)) {
  // One row ties a control's name to the function that builds its text and to its font. The
  // lambdas without captures fit functions with fewer parameters to the one pointer type. Heights
  // are in points; Update turns them into pixels.
  struct Kind {
    const char* name;
    bool (*text)(IDataMgr&, Otui::CSystemUIInfo*, WString&, HWND);
    LONG height;
    LONG weight;
    const char16_t* face;
  };
  static constexpr Kind kKinds[] = {
      {"TXT_D029_AboutModelName", [](IDataMgr& d, Otui::CSystemUIInfo*, WString& t, HWND) { return GetAboutModelName(d, t); },
       18, FW_BOLD, u"Arial"},
      {"TXT_D029_VersionInfo", &GetAboutVersionText, 10, FW_BOLD, u"Arial"},
      {"TXT_D029_CommentInfo", [](IDataMgr& d, Otui::CSystemUIInfo*, WString& t, HWND) { return GetAboutCommentText(d, t); },
       10, FW_BOLD, u"MS Shell Dlg"},
      {"TXT_D029_CopyRightInfo", [](IDataMgr& d, Otui::CSystemUIInfo*, WString& t, HWND) { return GetAboutLegalText(d, t); },
       10, FW_NORMAL, u"Arial"},
  };
  // A name that is not in the table keeps this font, 10 point Arial, and an empty text.
  m_logFont.lfHeight = 10;
  m_logFont.lfWeight = FW_NORMAL;
  const WString arial = u"Arial";
  std::copy(arial.begin(), arial.end(), m_logFont.lfFaceName);
  for (const Kind& kind : kKinds) {
    if (m_name != kind.name) continue;
    if (m_dataMgr != nullptr) kind.text(*m_dataMgr, m_uiInfo, m_text, m_dialog);
    m_logFont.lfHeight = kind.height;
    m_logFont.lfWeight = kind.weight;
    // The copy below writes no ending zero, so the field is cleared first to end the new name and
    // drop what is left of the old one.
    std::fill(std::begin(m_logFont.lfFaceName), std::end(m_logFont.lfFaceName), u'\0');
    const WString face = kind.face;
    std::copy(face.begin(), face.end(), m_logFont.lfFaceName);
  }
}

CStaticText_VersionInfo::~CStaticText_VersionInfo() {
  // WM_SETFONT does not hand the font over to the window, so this object has to delete it.
  if (m_font != nullptr) DeleteObject(m_font);
}

// A context of the dialog for the font's size: painting belongs to
// WM_PAINT, and a paint begun here would swallow the dialog's pending one.
LRESULT CStaticText_VersionInfo::Update() {
  if (CheckChanges() != 0) {
    if (HDC dc = GetDC(m_dialog)) {
      // Created at the first refresh that needs it and reused later, so a later change of
      // resolution does not alter it.
      if (m_font == nullptr) {
        const int dpi = IsNewCorporateIdentity(*m_dataMgr) ? 96 : GetDeviceCaps(dc, LOGPIXELSY);
        LOGFONTW font = m_logFont;
        // A negative height asks for the character height without internal leading. At 96 dots per
        // inch, 10 points become -13 and 18 points -24.
        font.lfHeight = -MulDiv(m_logFont.lfHeight, dpi, 72);
        m_font = CreateFontIndirectW(&font);
      }
      if (m_font != nullptr && m_window != nullptr) {
        SendMessageW(m_window, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
        SetWindowTextW(m_window, m_text.c_str());
      }
      ReleaseDC(m_dialog, dc);
    }
  }
  // Runs even when nothing changed and the text was not sent again.
  ApplyState();
  return 1;
}

// Acts only under pfsst_NewCI. Transparent mode with the null brush leaves the control's
// background unpainted, so what lies beneath shows through. The brush is a stock object and needs
// no deleting.
LRESULT CStaticText_VersionInfo::OnCtlColorStatic(CMsgInfo* msg) {
  if (msg == nullptr || !IsNewCorporateIdentity(*m_dataMgr)) return 0;
  auto dc = reinterpret_cast<HDC>(msg->GetWParam());
  SetTextColor(dc, GetLogoTextColor(*m_dataMgr));
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

// Logo ----------------------------------------------------------------------------------------------------

CBitmapCtrl_CorporationLogo::CBitmapCtrl_CorporationLogo(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent,
                                                         std::string name)
    : CBitmapCtrl(info, dataMgr, parent, std::move(name)) {
  if (m_dataMgr != nullptr) GetAboutCommentText(*m_dataMgr, m_comment);
}

CBitmapCtrl_CorporationLogo::~CBitmapCtrl_CorporationLogo() {
  if (m_picture != nullptr) DeleteObject(m_picture);
}

// Each successful call returns a bitmap that the caller must free: Init keeps it in m_picture,
// while DrawLogo deletes it after drawing.
HBITMAP CBitmapCtrl_CorporationLogo::LoadLogo() {
  const UINT id = GetBitmapId();
  HMODULE module = FindBitmapModule(id);
  return module != nullptr ? LoadBitmapResource(module, id) : nullptr;
}

LRESULT CBitmapCtrl_CorporationLogo::Init() {
  const LRESULT result = CBitmapCtrl::Init();
  if (m_window == nullptr) return result;
  if (HBITMAP logo = LoadLogo()) {
    SendMessageW(m_window, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(logo));
    // The old picture is deleted only once the control has the new one, so the control never holds
    // a deleted handle.
    if (m_picture != nullptr) DeleteObject(m_picture);
    m_picture = logo;
  }
  RECT client{};
  RECT logo{};
  RECT base{};
  // Measured after the picture is set, since a static control can resize itself to its bitmap. If
  // an item is missing, the picture stays but the dialog keeps its size.
  if (!GetClientRect(m_dialog, &client) || !GetChildRect(m_window, logo) ||
      !GetChildRect(GetDlgItem(m_dialog, kAboutLogoBaseItem), base))
    return result;
  RECT window{};
  if (!GetWindowRect(m_dialog, &window)) return result;
  const LONG width = std::abs(window.right - window.left);
  const LONG height = window.bottom - window.top;
  if (width == 0 || height == 0) return result;
  // With a client area 300 wide and a logo from 200 to 340, dx is 40.
  const LONG dx = std::abs(std::max(logo.left, logo.right) - (client.right - client.left));
  // Signed: a logo ending at 70 over a base item ending at 60 gives 10, while one that ends higher
  // makes the dialog shorter.
  const LONG dy = logo.bottom - base.bottom;
  if (!MoveWindow(m_dialog, window.left, window.top, width + dx, height + dy, FALSE)) return result;
  // Ratios of the dialog's outer size: 300 grown by 40 gives about 1.13. They must come from the
  // size before the move.
  const float sx = static_cast<float>(width + dx) / static_cast<float>(width);
  const float sy = static_cast<float>(dy + std::abs(height)) / static_cast<float>(std::abs(height));
  // Scaled items change both position and size; the items moved below keep their size.
  for (int item : {kAboutScaledItem, kAboutCommentItem, kAboutCommentEndItem}) ScaleChild(item, sx, sy);
  for (int item : {kAboutMovedItem, IDOK}) OffsetChild(item, dx, dy);
  return result;
}

LRESULT CBitmapCtrl_CorporationLogo::OnPaint(CMsgInfo*) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(m_window, &paint);
  if (dc == nullptr) return 1;
  DrawLogo(dc);
  RECT comment{};
  RECT end{};
  HWND commentItem = GetDlgItem(m_dialog, kAboutCommentItem);
  if (GetChildRect(commentItem, comment) && GetChildRect(GetDlgItem(m_dialog, kAboutCommentEndItem), end)) {
    // Keeps the comment above the end item; text that does not fit is cut with an ellipsis.
    comment.bottom = std::min(comment.bottom, end.top - 1);
    SetTextColor(dc, GetLogoTextColor(*m_dataMgr));
    // The font belongs to the comment item, so it is only borrowed: the previous one is selected
    // back and nothing is deleted.
    auto font = reinterpret_cast<HFONT>(SendMessageW(commentItem, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    // Without DT_NOPREFIX, "&&" is drawn as a single "&", which is why the comment can keep its
    // doubled ampersands here.
    DrawTextW(dc, m_comment.c_str(), static_cast<int>(m_comment.size()), &comment,
              DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS);
    if (previous != nullptr) SelectObject(dc, previous);
  }
  EndPaint(m_window, &paint);
  return 1;
}

void CBitmapCtrl_CorporationLogo::DrawLogo(HDC dc) {
  HDC memory = CreateCompatibleDC(dc);
  if (memory == nullptr) return;
  RECT client{};
  GetClientRect(m_window, &client);
  if (HBITMAP logo = LoadLogo()) {
    HGDIOBJ previous = SelectObject(memory, logo);
    // Copied pixel for pixel without stretching, so a picture larger than the control is cut off
    // at its right and bottom.
    BitBlt(dc, 0, 0, client.right - client.left, client.bottom - client.top, memory, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a device context, so the previous one
    // goes back first.
    SelectObject(memory, previous);
    DeleteObject(logo);
  }
  DeleteDC(memory);
}

bool CBitmapCtrl_CorporationLogo::GetChildRect(HWND window, RECT& rect) {
  if (window == nullptr || !GetWindowRect(window, &rect)) return false;
  HWND parent = GetParent(window);
  // Treats the rectangle as two points and converts each alone. In a mirrored, right-to-left
  // parent this leaves left greater than right, which callers must allow for.
  auto* corners = reinterpret_cast<POINT*>(&rect);
  ScreenToClient(parent, &corners[0]);
  ScreenToClient(parent, &corners[1]);
  return true;
}

// Accepts mirrored rectangles: left 100 and right 40 become position 40 and width 60. The window
// is not repainted by the move.
bool CBitmapCtrl_CorporationLogo::MoveChild(HWND window, RECT rect) {
  return MoveWindow(window, std::min(rect.left, rect.right), rect.top, std::abs(rect.right - rect.left),
                    rect.bottom - rect.top, FALSE) != FALSE;
}

// Returns false without moving anything when the dialog has no such item. An item at 200, 150
// offset by 40 and 10 lands at 240, 160.
bool CBitmapCtrl_CorporationLogo::OffsetChild(int item, int dx, int dy) {
  HWND window = GetDlgItem(m_dialog, item);
  RECT rect{};
  if (!GetChildRect(window, rect)) return false;
  OffsetRect(&rect, dx, dy);
  return MoveChild(window, rect);
}

bool CBitmapCtrl_CorporationLogo::ScaleChild(int item, float sx, float sy) {
  HWND window = GetDlgItem(m_dialog, item);
  RECT rect{};
  if (!GetChildRect(window, rect)) return false;
  // Each edge is scaled from the client origin and its fraction dropped, so the size follows from
  // the edges: 11 to 31 scaled by 1.5 becomes 16 to 46.
  rect.left = static_cast<LONG>(static_cast<float>(rect.left) * sx);
  rect.right = static_cast<LONG>(static_cast<float>(rect.right) * sx);
  rect.top = static_cast<LONG>(static_cast<float>(rect.top) * sy);
  rect.bottom = static_cast<LONG>(static_cast<float>(rect.bottom) * sy);
  return MoveChild(window, rect);
}

}  // namespace Otpf
