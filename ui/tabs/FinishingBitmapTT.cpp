/*
 * Keeps a tool tip over each of the preview's six status icons, with text built from the current
 * options. Init must come first: it allocates the entries and registers the tools with empty
 * rectangles. Update then rebuilds the texts and moves each tool over its icon or collapses it. A
 * builder clears its entry, collects lines in a local string and stores them only at the end, so a
 * failure leaves that tip hidden instead of half written. Without a tool tip control the texts are
 * still built.
 */
#include "ui/tabs/FinishingBitmapTT.h"

#include <list>
#include <new>

#include "pf/common/TextHelpers.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DataQueries.h"
#include "ui/display/ToolTip.h"
#include "ui/tabs/FinishingBitmap.h"

namespace Otpf {
namespace {

// Strings of the outside modules: between a name and its value, between
// two lines, the value of the header/footer and mixed-size lines, and the
// name of the header/footer line.
constexpr UINT kNameValueSeparator = 26300;
constexpr UINT kLineSeparator = 26301;
constexpr UINT kSetValue = 26302;
constexpr UINT kHeaderFooterName = 20510;

}  // namespace

CFinishingBitmapTT::CFinishingBitmapTT(CToolTip* toolTip, IDataMgr* dataMgr, CFinishingBitmap* control)
    : m_toolTip(toolTip), m_dataMgr(dataMgr), m_control(control) {}

// Cells are 32 square, four to a column, with columns 34 apart. Entry 5 has column 1 and row 1, so
// left is 2 + 34 = 36 and top is 32, giving {36, 32, 68, 64}.
RECT CFinishingBitmapTT::EntryRegion(int entry) {
  const LONG left = 2 + 34 * (entry / 4);
  const LONG top = 32 * (entry % 4);
  return RECT{left, top, left + 32, top + 32};
}

// Entries from an earlier call are kept. The tools get consecutive ids from kFirstTool, 23300 to
// 23305, and cover nothing until Update places them.
LRESULT CFinishingBitmapTT::Init() {
  if (!m_entries) {
    m_entries.reset(new (std::nothrow) std::array<Entry, kEntries>());
    if (!m_entries) return 0;
  }
  if (m_toolTip == nullptr) return 1;
  const RECT empty{0, 0, 0, 0};
  for (int i = 0; i < kEntries; ++i) m_toolTip->AddToolRect(kFirstTool + i, empty, (*m_entries)[i].text.c_str());
  return 1;
}

LRESULT CFinishingBitmapTT::Update(HWND dialog, int ctrlId) {
  if (dialog == nullptr || !m_entries) return 0;
  BuildTipTexts();
  RECT place{};
  if (HWND window = GetDlgItem(dialog, ctrlId)) {
    GetWindowRect(window, &place);
    // Converts the window's screen rectangle into the dialog's client coordinates, treating the
    // RECT as two points; EntryRegion is relative to the picture, so this origin is added below.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  }
  if (m_toolTip == nullptr) return 1;
  for (int i = 0; i < kEntries; ++i) {
    const Entry& entry = (*m_entries)[i];
    // A hidden entry keeps its tool but gets an empty rectangle, so no tip can come up for it.
    RECT rect{0, 0, 0, 0};
    if (entry.shown != 0) {
      rect = EntryRegion(i);
      OffsetRect(&rect, place.left, place.top);
    }
    m_toolTip->SetToolRect(kFirstTool + i, rect);
    m_toolTip->UpdateToolText(kFirstTool + i, entry.text.c_str());
  }
  return 1;
}

void CFinishingBitmapTT::BuildTipTexts() {
  if (!m_entries) return;
  std::array<Entry, kEntries>& e = *m_entries;
  // A builder that fails ends the round; the later tips keep their texts.
  if (!MakeOrientationTip(e[0]) || !MakeCollateTip(e[1]) || !MakeInsertsTip(e[2]) || !MakeOverlayTip(e[3]) ||
      !MakeMixedSizeTip(e[4]))
    return;
  // Reached only when the five builders before it succeeded; its result is not needed because
  // nothing follows.
  MakeFoldTip(e[5]);
}

// An option that cannot be read becomes an empty string. That equals neither "On" nor "Off", so a
// test such as rotation != "Off" treats it as set and goes on to look up its display name.
std::string CFinishingBitmapTT::Option(const std::string& feature) {
  std::string option;
  if (FAILED(m_dataMgr->GetOptionString(feature, option))) option.clear();
  return option;
}

// On failure the text may already hold the separator and the feature's name, so callers must drop
// it, as the builders here do.
bool CFinishingBitmapTT::AppendLine(const std::string& feature, const std::string& option, WString& text) {
  if (!text.empty()) AppendStringId(kLineSeparator, text);
  return AppendFeatureLine(feature, option, text);
}

bool CFinishingBitmapTT::MakeOrientationTip(Entry& entry) {
  entry = Entry{};
  WString text;
  bool ok = AppendLine("Orientation", Option("Orientation"), text);
  const std::string rotation = Option("ImageRotation");
  if (ok && rotation != "Off") ok = AppendLine("ImageRotation", rotation, text);
  if (!ok) return false;
  entry.shown = 1;
  entry.text = text;
  return true;
}

bool CFinishingBitmapTT::MakeCollateTip(Entry& entry) {
  entry = Entry{};
  WString text;
  if (!AppendLine("Collate", Option("Collate"), text)) return false;
  entry.shown = 1;
  entry.text = text;
  return true;
}

// Having nothing to show is still success: the entry stays hidden, true is returned and the later
// tips are built.
bool CFinishingBitmapTT::MakeInsertsTip(Entry& entry) {
  entry = Entry{};
  WString text;
  UINT32 shown = 0;
  for (const char* feature : {"OHPInsertEnabled", "AddFrontCover", "AddBackCover", "InsertSeparators"}) {
    // The separators' switch may be spelt as a truth value.
    const std::string option = Option(feature);
    if (option != "On" && !(option == "True" && std::string(feature) == "InsertSeparators")) continue;
    if (!AppendLine(feature, option, text)) return false;
    shown = 1;
  }
  if (Option("BannerSheet") == "StartPage") {
    if (!AppendLine("BannerSheet", "StartPage", text)) return false;
    shown = 1;
  }
  entry.shown = shown;
  if (shown != 0) entry.text = text;
  return true;
}

// Collects up to three lines: the watermark, one for headers and footers, and the form overlay.
bool CFinishingBitmapTT::MakeOverlayTip(Entry& entry) {
  entry = Entry{};
  WString text;
  UINT32 shown = 0;
  WString watermark;
  if (SUCCEEDED(GetOptionWide(*m_dataMgr, "wmName", watermark)) && !watermark.empty()) {
    WString name;
    if (GetFeatureDisplayNameString(*m_dataMgr, "Watermark", name)) AppendTipText(name, text);
    AppendStringId(kNameValueSeparator, text);
    AppendTipText(watermark, text);
    shown = 1;
  }
  std::list<std::string> items;
  if (SUCCEEDED(GetOptionNameList(*m_dataMgr, "HFPrintedItems", items, 0))) {
    for (const std::string& item : items) {
      // The option's name is put together from the list item, so "UserName" is looked up as
      // "HFUserNameToPrint".
      if (Option("HF" + item + "ToPrint") != "On") continue;
      // One line says that headers or footers are printed, however many.
      WString name;
      if (!m_dataMgr->LoadDescriptionString(kHeaderFooterName, name)) return false;
      if (!text.empty()) AppendStringId(kLineSeparator, text);
      AppendTipText(name, text);
      AppendStringId(kNameValueSeparator, text);
      AppendStringId(kSetValue, text);
      shown = 1;
      break;
    }
  }
  if (Option("FormOverlay") == "On") shown = AppendLine("FormOverlay", "On", text) ? 1 : 0;
  entry.shown = shown;
  if (shown != 0) entry.text = text;
  return true;
}

// Staple and punch lines are built first so that they stand above the mixed-size line, even though
// all are dropped when mixed sizes are off. A failed staple or punch line therefore ends the round
// in that case too.
bool CFinishingBitmapTT::MakeMixedSizeTip(Entry& entry) {
  entry = Entry{};
  WString text;
  const std::string staple = Option("StapleInMenu");
  if (staple != "Off" && !AppendLine("StapleInMenu", staple, text)) return false;
  const std::string punch = Option("PunchHoleInMenu");
  if (punch != "None" && !AppendLine("PunchHoleInMenu", punch, text)) return false;
  // The tip shows only while mixed sizes are printed.
  if (Option("EnableMixSizePrint") != "True") return true;
  WString name;
  if (!GetFeatureDisplayNameString(*m_dataMgr, "EnableMixSizePrint", name)) return false;
  if (!text.empty()) AppendStringId(kLineSeparator, text);
  AppendTipText(name, text);
  AppendStringId(kNameValueSeparator, text);
  AppendStringId(kSetValue, text);
  entry.shown = 1;
  entry.text = text;
  return true;
}

// A folding type takes precedence; the Z-fold switch is read only when FoldingType is "Off". A
// line that cannot be built merely hides the tip, and the result is still true.
bool CFinishingBitmapTT::MakeFoldTip(Entry& entry) {
  entry = Entry{};
  WString text;
  const std::string folding = Option("FoldingType");
  bool shown = false;
  if (folding != "Off")
    shown = AppendLine("FoldingType", folding, text);
  else if (Option("ZFoldHalfSheet") == "On")
    shown = AppendLine("ZFoldHalfSheet", "On", text);
  entry.shown = shown ? 1 : 0;
  if (shown) entry.text = text;
  return true;
}

bool CFinishingBitmapTT::AppendFeatureLine(const std::string& feature, const std::string& option, WString& text) {
  WString name;
  if (!GetFeatureDisplayNameString(*m_dataMgr, feature, name)) return false;
  AppendTipText(name, text);
  AppendStringId(kNameValueSeparator, text);
  WString value;
  if (!GetOptionDisplayNameString(*m_dataMgr, feature, option, value)) return false;
  AppendTipText(value, text);
  return true;
}

// A string that cannot be loaded adds nothing and does not fail the line.
void CFinishingBitmapTT::AppendStringId(UINT id, WString& text) {
  WString piece;
  if (!m_dataMgr->LoadDescriptionString(id, piece)) piece.clear();
  AppendTipText(piece, text);
}

// Mnemonics are removed before the length is measured, so they use up no room. Capacity counts the
// terminating zero, which leaves 255 characters: a text of 250 takes 5 more.
void CFinishingBitmapTT::AppendTipText(const WString& piece, WString& text) {
  WString adapted = piece;
  if (m_control != nullptr) m_control->GetOptionText(adapted, piece);
  adapted = RemoveMnemonics(adapted);
  // What does not fit the tip's text is cut off at a whole character.
  const size_t room = kTextCapacity - 1 > text.size() ? kTextCapacity - 1 - text.size() : 0;
  if (adapted.size() > room) {
    size_t cut = room;
    // A high surrogate as the last kept unit would lose its other half, so it is dropped too. With
    // a pair at positions 254 and 255 and an empty text, the cut moves from 255 to 254.
    if (cut > 0 && adapted[cut - 1] >= 0xD800 && adapted[cut - 1] <= 0xDBFF) --cut;
    adapted.resize(cut);
  }
  text += adapted;
}

}  // namespace Otpf
