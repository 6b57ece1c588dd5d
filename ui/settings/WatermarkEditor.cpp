/*
 * Runs the watermark editor on values that live in the data manager: the controls write the "wm"
 * features there, and the dialog reads them back when OK is pressed. OnInitDialog fills in a new
 * watermark's starting values before the base dialog starts. OnOK then checks the name, the room
 * in the list and the bitmap, resets what the kind does not use, and only then saves through the
 * watermark list. The choosers each wrap one common dialog and store its result in one feature.
 * The old name taken in the constructor is what later tells a plain edit from a rename.
 */
#include "ui/settings/WatermarkEditor.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <vector>

#include <commdlg.h>
#include "pf/common/LocaleHelpers.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/model/DataQueries.h"
#include "ui/controls/CommFileDlg.h"
#include "ui/display/DspBasic.h"
#include "ui/drawing/Graphics.h"
#include "ui/settings/WatermarkSelection.h"

namespace Otpf {
namespace {

// The feature named in messages 29 and 30 and in the constraint action after a save; the edited
// values themselves sit in the "wm" features.
const std::string kEditorSlotFeature = "Watermark";
const std::string kEditorNameFeature = "wmName";

// The editor's own messages: a watermark that could not be stored, and a
// bitmap file the drawing layer cannot read.
constexpr UINT kNotStoredCaption = 38300;
constexpr UINT kNotStoredText = 38301;
constexpr UINT kBadBitmapCaption = 38302;
constexpr UINT kBadBitmapText = 38303;
// The default name and text of a new watermark.
constexpr UINT kNewWatermarkName = 21089;
constexpr UINT kNewWatermarkText = 21091;
// The bitmap chooser's filter and the folder it opens without a current one.
constexpr UINT kBitmapFilterText = 41137;
constexpr UINT kBitmapFilterPattern = 41138;
constexpr UINT kBitmapFolder = 41140;

constexpr size_t kLogFontBytes = sizeof(LOGFONTW);
// The font is stored as the raw bytes of a LOGFONTW, so its size is part of the stored format:
// five LONGs (20), eight single bytes (8) and 32 UTF-16 units of face name (64) make 92.
static_assert(kLogFontBytes == 92);

// A feature that cannot be read comes back as empty text, so callers treat missing and empty
// alike: a "wmBitmap" that cannot be read counts as no file chosen.
WString ReadEditorWide(IDataMgr& dataMgr, const std::string& feature) {
  WString value;
  if (FAILED(GetOptionWide(dataMgr, feature, value))) value.clear();
  return value;
}

// Same rule as ReadEditorWide. A flag such as "IsNewWatermark" that cannot be read therefore
// equals neither "True" nor "False", and each caller's comparison decides which way that falls.
std::string ReadEditorOption(IDataMgr& dataMgr, const std::string& feature) {
  std::string value;
  if (FAILED(dataMgr.GetOptionString(feature, value))) value.clear();
  return value;
}

WString EditorStringModules(IDataMgr& dataMgr) {
  WString modules;
  if (!dataMgr.GetResourceDlls("String", modules)) modules.clear();
  return modules;
}

// A warning box of two editor strings, the insert in the text's "%1".
void ShowEditorWarning(IDataMgr& dataMgr, HWND owner, UINT captionId, UINT textId, const WString& insert) {
  const WString caption = LoadEditorString(dataMgr, captionId);
  WString text = LoadEditorString(dataMgr, textId);
  // Only the first "%1" is replaced, and the inserted text is not searched again, so a name or
  // path that itself contains "%1" is shown as it is. A text without the mark is shown unchanged.
  const size_t at = text.find(u"%1");
  if (at != WString::npos) text.replace(at, 2, insert);
  MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

// Whether the drawing layer reads the file as a bitmap, as the painter will.
bool IsReadableBitmap(const WString& path) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return false;
  bool loaded = false;
  {
    // The inner block destroys the bitmap, the graphics and the paint object before DeleteDC
    // below; without it they would outlive the device context they were built on.
    CPaintDC paint(dc, nullptr);
    CGraphics graphics(paint);
    CBitmap bitmap(path);
    loaded = bitmap.Load(graphics);
  }
  DeleteDC(dc);
  return loaded;
}

// MulDiv rounds to the nearest whole number but answers -1 for a zero denominator; a zero
// resolution gives 0 here instead.
int ScaleFontLength(int value, int numerator, int denominator) {
  return denominator == 0 ? 0 : MulDiv(value, numerator, denominator);
}

}  // namespace

// One flag for all editors in the process, handed out by reference so that the chooser can set it
// and another part can read and clear it. It starts false.
bool& BitmapJustChosen() {
  static bool chosen = false;
  return chosen;
}

WString LoadEditorString(IDataMgr& dataMgr, UINT id) {
  WString text;
  if (!dataMgr.LoadStringFromList(EditorStringModules(dataMgr), id, text)) text.clear();
  return text;
}

// Dialog ------------------------------------------------------------------------------------------

CDlgEditWatermark::CDlgEditWatermark(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name,
                                     bool permission)
    : CDspDlg(info, dataMgr, std::move(name), permission),
      m_waterMarks(&SheetWaterMarkList(info, dataMgr, m_ownList)) {
  // Taken here because OnInitDialog may put the default name over "wmName". ConfirmName and
  // RunDefault both compare against this copy, so it has to keep the name the dialog was opened
  // on.
  SetOptionWide(*m_dataMgr, "wmOldName", ReadEditorWide(*m_dataMgr, kEditorNameFeature));
  m_dataMgr->SetOptionString("IsOpenWatermarkDialog", "True");
}

INT_PTR CDlgEditWatermark::OnInitDialog(CMsgInfo* msg) {
  if (ReadEditorOption(*m_dataMgr, "IsNewWatermark") == "True") {
    // Selecting the empty name comes first; the default text and name are written afterwards so
    // that they stand whatever the selection put there.
    m_waterMarks->Select(*m_dataMgr, WString());
    SetOptionWide(*m_dataMgr, "wmText", LoadEditorString(*m_dataMgr, kNewWatermarkText));
    SetOptionWide(*m_dataMgr, kEditorNameFeature, LoadEditorString(*m_dataMgr, kNewWatermarkName));
  }
  // Done before the base handler, which therefore finds the model already holding the starting
  // values.
  ResetWatermarkPreviewSettings(*m_dataMgr);
  return CDspDlg::OnInitDialog(msg);
}

INT_PTR CDlgEditWatermark::StayAt(int item) {
  // An item that is not in the template leaves the focus where it was; the result is 0 all the
  // same.
  if (HWND control = GetDlgItem(m_window, item)) SetFocus(control);
  return 0;
}

bool CDlgEditWatermark::ConfirmName(const WString& name) {
  CWaterMarkList& list = *m_waterMarks;
  const WString modules = EditorStringModules(*m_dataMgr);
  const bool full = list.GetCount() >= list.GetMaxCount(*m_dataMgr);
  // Anything but "False" counts as a new watermark, which is the stricter path: a full list then
  // refuses every name, even one that already exists.
  const bool editing = ReadEditorOption(*m_dataMgr, "IsNewWatermark") == "False";
  const bool isUser = list.IsUserDefined(name);
  // Editing stores under the old name without asking; a new name needs room.
  if (full && (!editing || (!name.empty() && !isUser))) {
    // With a full list, editing "A" and keeping "A" passes, renaming it to an existing "B" goes on
    // to the overwrite question, and renaming it to an unknown "C" ends here. The maximum is
    // capped before the cast so that a very large count cannot turn negative in the message.
    const DWORD maximum = list.GetMaxUserCount(*m_dataMgr);
    CCstMessage_29(m_dataMgr, modules, m_window, kEditorSlotFeature, static_cast<INT32>(std::min<DWORD>(maximum, INT32_MAX)))
        .Show();
    if (editing) StayAt(kEditorNameItem);
    return false;
  }
  // Asks only when another stored watermark would be replaced. Editing "A" under its own name is
  // silent; a new watermark called "A", or "B" renamed to "A", asks first, and any answer but OK
  // keeps the dialog open.
  const bool overwrites = isUser && (!editing || name != ReadEditorWide(*m_dataMgr, "wmOldName"));
  if (overwrites && CCstMessage_30(m_dataMgr, modules, m_window, kEditorSlotFeature, name).Show() != IDOK) {
    StayAt(kEditorNameItem);
    return false;
  }
  return true;
}

void CDlgEditWatermark::ClearUnusedSettings() {
  // Each branch leaves alone what its kind uses: text keeps its wording and look, a time stamp its
  // format and look, and a bitmap its file and scale. A kind that is neither "Text" nor
  // "TimeStamp", an unreadable one included, is handled as a bitmap.
  const std::string kind = ReadEditorOption(*m_dataMgr, "wmType");
  const WString defaultText = LoadEditorString(*m_dataMgr, kNewWatermarkText);
  if (kind == "Text") {
    SetOptionWide(*m_dataMgr, "wmBitmap", WString());
    SetOptionInt(*m_dataMgr, "wmScale", 100);
    m_dataMgr->SetOptionString("wmTimeFormat", "DateAndTime");
  } else if (kind == "TimeStamp") {
    SetOptionWide(*m_dataMgr, "wmText", defaultText);
    SetOptionWide(*m_dataMgr, "wmBitmap", WString());
    SetOptionInt(*m_dataMgr, "wmScale", 100);
  } else {
    SetOptionWide(*m_dataMgr, "wmText", defaultText);
    m_dataMgr->SetOptionString("wmBorder", "Off");
    SetOptionInt(*m_dataMgr, "wmAngle", 0);
    m_dataMgr->SetOptionString("wmTimeFormat", "DateAndTime");
    SetOptionInt(*m_dataMgr, "wmColor", 0);
    // The font's own default, as its "DefaultOption" holds it (hex text).
    std::vector<std::string> defaults;
    // Starts as zeros, so a missing default, or one shorter than 92 bytes, leaves the rest of the
    // font zero.
    std::vector<BYTE> bytes(kLogFontBytes, 0);
    if (SUCCEEDED(m_dataMgr->GetFeatureAttributeValues("wmLogfont", "DefaultOption", defaults)) &&
        !defaults.empty()) {
      const std::string& hex = defaults.front();
      // Two hex digits make one byte: "0A1F" gives 10 and 31. An odd last digit is ignored, and
      // digits past the 92nd byte are not read.
      for (size_t i = 0; i + 1 < hex.size() && i / 2 < bytes.size(); i += 2) {
        try {
          bytes[i / 2] = static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16));
        } catch (const std::exception&) {
          // std::stoi throws when a pair does not start with a number; that byte becomes 0 and the
          // loop carries on.
          bytes[i / 2] = 0;
        }
      }
    }
    m_dataMgr->SetBinaryValue("wmLogfont", bytes.data(), static_cast<DWORD>(bytes.size()));
  }
}

INT_PTR CDlgEditWatermark::OnOK(CMsgInfo* msg) {
  // All checks that can refuse come before ClearUnusedSettings, so after a refusal the user can
  // still switch kind and find the other kind's values. The first failing check ends the attempt,
  // with nothing stored.
  if (!Validate(msg)) return 0;
  const WString name = ReadEditorWide(*m_dataMgr, kEditorNameFeature);
  const WString modules = EditorStringModules(*m_dataMgr);
  // Predefined names are refused outright, even when the dialog was opened on a predefined
  // watermark; changes to one can only be stored under another name.
  if (m_waterMarks->IsPredefined(name)) {
    CCstMessage_81(m_dataMgr, modules, m_window).Show();
    return 0;
  }
  if (!ConfirmName(name)) return 0;
  if (ReadEditorOption(*m_dataMgr, "wmType") == "Bitmap" && ReadEditorWide(*m_dataMgr, "wmBitmap").empty()) {
    CCstMessage_80(m_dataMgr, modules, m_window).Show();
    return StayAt(kEditorBitmapItem);
  }
  ClearUnusedSettings();
  // A watermark that cannot be stored is said so; the dialog keeps it.
  if (!HexKeyNameProblem(name).empty() || FAILED(m_waterMarks->Save(*m_dataMgr, name))) {
    // The name is tested as a registry key name first, and Save is not tried when that fails. By
    // now the settings the kind does not use have already been reset, and they stay so while the
    // dialog remains open.
    ShowEditorWarning(*m_dataMgr, m_window, kNotStoredCaption, kNotStoredText, name);
    return StayAt(kEditorNameItem);
  }
  m_dataMgr->ExecuteConstraintActionWithMessages(kEditorSlotFeature, "None", m_dataMgr->GetConstraintHandler(), m_window);
  // Read after the constraint action, so it judges the options that action left. For PostScript a
  // bitmap watermark does not stay on "Transparency" but moves to "Background"; the other kinds
  // keep their option.
  if (ReadEditorOption(*m_dataMgr, "PDLKind") == "PS" && ReadEditorOption(*m_dataMgr, "WatermarkOptions") == "Transparency" &&
      ReadEditorOption(*m_dataMgr, "wmType") == "Bitmap")
    m_dataMgr->SetOptionString("WatermarkOptions", "Background");
  // Undoes the "True" set in the constructor; a refused OK does not get here, so the model still
  // sees the editor as open.
  m_dataMgr->SetOptionString("IsOpenWatermarkDialog", "False");
  ResetWatermarkPreviewSettings(*m_dataMgr);
  return EndDialog(m_window, IDOK);
}

// Name and text boxes -----------------------------------------------------------------------------

bool CEditBox_WmName::IsNameBox() { return GetFeatureName() == kEditorNameFeature; }

void CEditBox_WmName::UpdateValueDisplay() {
  // Each refresh sets the box's limit from the description again.
  CEditBoxMBCS::UpdateValueDisplay();
  // A name longer than a stored name can be is never typed.
  if (IsNameBox() && m_info && m_window != nullptr) {
    // The smaller of the two limits wins: a described length of 100 gives 63, one of 40 stays 40.
    // EM_LIMITTEXT holds back typing and pasting but not text set by the program, which is why
    // IsLengthValid checks names as well.
    const int limit = std::min<int>(std::max(m_info->GetMaxLength(), 0), static_cast<int>(kMostWatermarkNameUnits));
    SendMessageW(m_window, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
  }
}

LRESULT CEditBox_WmName::OnEditUpdate(CMsgInfo* msg) {
  if (!m_info) return 1;
  const WString text = GetEditText();
  // Writing only on a real change keeps a refresh that puts the same text back in the box from
  // posting yet another update.
  if (text != m_info->GetText()) {
    m_info->SetText(text);
    m_info->WriteValue();
    if (msg != nullptr) msg->PostUpdate();
  }
  // Clears the undo history on each update, so the box's own undo cannot step back to an earlier
  // text.
  SendMessageW(m_window, EM_EMPTYUNDOBUFFER, 0, 0);
  return 1;
}

LRESULT CEditBox_WmName::OnKillFocus(CMsgInfo* msg) {
  // The base handler goes first because it may put another text in the box. OnEditUpdate has by
  // then written the refused text to the feature keystroke by keystroke, so the feature has to be
  // corrected afterwards.
  const LRESULT result = CEditBoxMBCS::OnKillFocus(msg);
  // A refused text went back to the last good one in the box: the feature
  // follows it.
  if (m_info && m_window != nullptr) {
    const WString shown = GetEditText();
    if (shown != m_info->GetText()) {
      m_info->SetText(shown);
      m_info->WriteValue();
      if (msg != nullptr) msg->PostUpdate();
    }
  }
  return result;
}

bool CEditBox_WmName::IsLengthValid(const WString& text) {
  if (!CEditBoxMBCS::IsLengthValid(text)) return false;
  // Empty text passes this test and the next, for both boxes, while "   " is refused.
  if (!text.empty() && IsBlankText(text)) return false;
  // Only the name becomes a registry key; the watermark's text is not held to the key name rules.
  return !IsNameBox() || text.empty() || HexKeyNameProblem(text).empty();
}

void CEditBox_WmName::ShowValueError() {
  const std::string feature = GetFeatureName();
  CCstMessage_96(m_dataMgr, StringModules(), m_dialog).ShowWithArgs(feature);
}

// Position ----------------------------------------------------------------------------------------

LRESULT CRadioButtons_WmPosition::OnCommand(CMsgInfo* msg) {
  // Ends at m_buttons.size() when no button is checked, and the offsets are then left alone.
  size_t checked = 0;
  while (checked < m_buttons.size() && IsDlgButtonChecked(m_dialog, m_buttons[checked].ctrlId) != BST_CHECKED)
    ++checked;
  // Button i stands for option i.
  if (checked < m_buttons.size() && m_info && checked != m_info->GetSelIndex()) {
    // Clicking the button that is already selected keeps the offsets. They are zeroed before the
    // base handler runs, so whatever it triggers already sees the new position's offsets.
    SetOptionInt(*m_dataMgr, "wmHorizontal", 0);
    SetOptionInt(*m_dataMgr, "wmVertical", 0);
  }
  return CRadioButtons::OnCommand(msg);
}

// Choosers ----------------------------------------------------------------------------------------

WString CButton_OpenChooser::MakeDisplayText() {
  SetStyle(4);
  return CCtrlBase::MakeDisplayText();
}

LRESULT CButton_OpenChooser::OnCommand(CMsgInfo* msg) {
  // The result is not used: focus returns to the button and the update is posted after a cancel
  // too.
  Open();
  SetFocus(m_window);
  if (msg != nullptr) msg->PostUpdate();
  return 1;
}

bool CButton_OpenStampColor::Open() {
  LONG color = 0;
  // A colour that cannot be read starts the dialog at 0, which is black.
  if (FAILED(GetOptionInt(*m_dataMgr, "wmColor", color))) color = 0;
  // ChooseColorW expects exactly 16 entries here and writes the user's custom colours back to
  // them. The array is local, so those colours last only for this one opening.
  COLORREF custom[16];
  std::fill(std::begin(custom), std::end(custom), COLORREF{0xFFFFFF});
  custom[0] = static_cast<COLORREF>(color);
  CHOOSECOLORW chooser{};
  chooser.lStructSize = sizeof chooser;
  chooser.hwndOwner = m_dialog;
  chooser.rgbResult = static_cast<COLORREF>(color);
  chooser.lpCustColors = custom;
  // Without CC_RGBINIT the dialog would ignore rgbResult and not start on the current colour.
  chooser.Flags = CC_RGBINIT;
  if (!ChooseColorW(&chooser)) return false;
  return SUCCEEDED(SetOptionInt(*m_dataMgr, "wmColor", static_cast<LONG>(chooser.rgbResult)));
}

CButton_OpenStampFont::CButton_OpenStampFont(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent,
                                             std::string name, int style, std::string owner)
    : CButton_OpenChooser(info, dataMgr, parent, std::move(name), style, std::move(owner)) {
  const GDIInfo screen;
  // Read once for the life of the button; GetLogFont and SetLogFont must use the same resolution,
  // or a font would change size each time it is chosen.
  m_xPixelsPerInch = screen.m_dpiX;
  m_yPixelsPerInch = screen.m_dpiY;
}

bool CButton_OpenStampFont::GetLogFont(LOGFONTW& font) {
  font = LOGFONTW{};
  DWORD size = kLogFontBytes;
  if (FAILED(m_dataMgr->GetBinaryValue("wmLogfont", reinterpret_cast<BYTE*>(&font), &size))) return false;
  // A negative lfHeight asks GDI for a character height rather than a cell height. At 96 dots per
  // inch a stored 12 points becomes -(12 * 96 / 72) = -16.
  font.lfHeight = -ScaleFontLength(font.lfHeight, m_yPixelsPerInch, 72);
  font.lfWidth = -ScaleFontLength(font.lfWidth, m_xPixelsPerInch, 72);
  return true;
}

bool CButton_OpenStampFont::SetLogFont(const LOGFONTW& chosen) {
  LOGFONTW font = chosen;
  // The inverse of GetLogFont: -16 at 96 dots per inch goes back to 12. Rounding survives the trip
  // for common sizes: 11 points become -15 pixels, and those become 11 again.
  font.lfHeight = -ScaleFontLength(font.lfHeight, 72, m_yPixelsPerInch);
  font.lfWidth = -ScaleFontLength(font.lfWidth, 72, m_xPixelsPerInch);
  return SUCCEEDED(m_dataMgr->SetBinaryValue("wmLogfont", reinterpret_cast<const BYTE*>(&font), kLogFontBytes));
}

bool CButton_OpenStampFont::Open() {
  LOGFONTW font{};
  // The result is not checked: when no font can be read, the dialog starts from an empty LOGFONTW.
  GetLogFont(font);
  LONG color = 0;
  if (FAILED(GetOptionInt(*m_dataMgr, "wmColor", color))) color = 0;
  const std::string maximum = FirstAttribute("wmLogfont", "*MaxValue:");
  const std::string minimum = FirstAttribute("wmLogfont", "*MinValue:");
  int most = 0;
  int least = 0;
  try {
    // The dialog is not opened without a usable size range: a missing limit, one that is not a
    // number, or a minimum not below the maximum gives false and leaves the stored font as it was.
    if (maximum.empty() || minimum.empty()) return false;
    most = std::stoi(maximum);
    least = std::stoi(minimum);
  } catch (const std::exception&) {
    return false;
  }
  if (least >= most) return false;
  CHOOSEFONTW chooser{};
  chooser.lStructSize = sizeof chooser;
  chooser.hwndOwner = m_dialog;
  chooser.lpLogFont = &font;
  chooser.Flags = CF_SCREENFONTS | CF_PRINTERFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE | CF_TTONLY;
  chooser.rgbColors = static_cast<COLORREF>(color);
  // In points, unlike the pixel height in the font structure; the dialog applies them because of
  // CF_LIMITSIZE.
  chooser.nSizeMin = least;
  chooser.nSizeMax = most;
  if (!ChooseFontW(&chooser)) return false;
  return SetLogFont(font);
}

LRESULT CButton_OpenSelectBitmap::OnCommand(CMsgInfo* msg) {
  // The flag is raised only when a file was accepted and stored; a cancel or an unreadable file
  // leaves it as it was.
  if (Open()) BitmapJustChosen() = true;
  SetFocus(m_window);
  if (msg != nullptr) msg->PostUpdate();
  return 1;
}

bool CButton_OpenSelectBitmap::Open() {
  CCommOpenFileDlg dialog(m_dialog, m_dataMgr);
  dialog.AddFilter(LoadEditorString(*m_dataMgr, kBitmapFilterText), LoadEditorString(*m_dataMgr, kBitmapFilterPattern));
  WCHAR current[MAX_PATH + 1] = {};
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
  // GetCurrentDirectoryW returns 0 on failure and the needed size when the buffer is too small; in
  // both cases the buffer holds no usable path, and the folder from the string modules is taken.
  dialog.SetFolder(length > 0 && length < MAX_PATH ? WString(current) : LoadEditorString(*m_dataMgr, kBitmapFolder));
  dialog.SetFlags(OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOREADONLYRETURN |
                  OFN_NONETWORKBUTTON | OFN_LONGNAMES);
  WString folder;
  WString file;
  if (!dialog.Show(folder, file)) return false;
  const WString path = JoinFolderAndName(folder, file);
  // Tested before anything is stored, so after a refusal "wmBitmap" still names the earlier file.
  if (!IsReadableBitmap(path)) {
    ShowEditorWarning(*m_dataMgr, m_dialog, kBadBitmapCaption, kBadBitmapText, path);
    return false;
  }
  return SUCCEEDED(SetOptionWide(*m_dataMgr, "wmBitmap", path));
}

// Defaults ----------------------------------------------------------------------------------------

CButton_DefaultWatermark::CButton_DefaultWatermark(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent,
                                                   std::string name, int style, std::string owner)
    : CButton(info, dataMgr, parent, std::move(name), style, std::move(owner)),
      m_list(&SheetWaterMarkList(info, dataMgr, m_ownList)) {}

INT64 CButton_DefaultWatermark::RunDefault() {
  // Read before Select and written back after it, so that the typed name outlives the reset.
  const WString name = ReadEditorWide(*m_dataMgr, kEditorNameFeature);
  const WString oldName = ReadEditorWide(*m_dataMgr, "wmOldName");
  // Goes by the name the editor was opened on, not the typed one: a predefined watermark that has
  // been renamed in the box still gets its own predefined values back.
  if (ReadEditorOption(*m_dataMgr, "IsNewWatermark") == "False" && m_list->IsPredefined(oldName)) {
    m_list->Select(*m_dataMgr, oldName);
  } else {
    m_list->Select(*m_dataMgr, WString());
    SetOptionWide(*m_dataMgr, "wmText", LoadEditorString(*m_dataMgr, kNewWatermarkText));
  }
  SetOptionWide(*m_dataMgr, kEditorNameFeature, name);
  std::string value;
  // The preview's paper size and orientation go back to those of the sheet; one that cannot be
  // read leaves the preview's value alone.
  if (SUCCEEDED(m_dataMgr->GetOptionString("PaperSize", value))) m_dataMgr->SetOptionString("wmPreviewPaperSize", value);
  if (SUCCEEDED(m_dataMgr->GetOptionString("Orientation", value)))
    m_dataMgr->SetOptionString("wmPreviewOrientation", value);
  return 1;
}

}  // namespace Otpf
