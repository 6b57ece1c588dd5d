// The labels of the saved-settings tree: a title, " : " and the value the
// selected setting gives the feature, in the form the property sheet shows
// it; "*" in front when the setting holds the value itself.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <string_view>

#include "pf/common/LittleEndian.h"
#include "pf/common/TextHelpers.h"
#include "pf/common/TimeOfDay.h"
#include "pf/model/DataQueries.h"
#include "pf/model/PaperGeometry.h"
#include "ui/drawing/LengthValue.h"
#include "ui/settings/FavoriteDataCache.h"
#include "ui/settings/FavoriteTree.h"
#include "ui/specialpages/SPElement.h"
#include "ui/common/MixedSizePair.h"

namespace Otpf {
namespace {

// Each node class builds its one-line label in MakeNodeText: it finds a title, reads a value with
// its default flag, turns the value into display text and joins the two with this separator.
// Titles come from the node's own layout text first or straight from the feature's display name,
// and a node that finds none usually returns an empty label. MarkFor supplies the "*" and also
// records the mark on the node, so building a label changes the node's state. Lengths go through
// the rule table and the "Units" option, while fonts and colours are unpacked from one stored
// value into several lines.
constexpr WCHAR kSeparator[] = W(" : ");

// Paper-size features whose "unknown" option is shown as nothing.
constexpr std::string_view kPaperFeatures[] = {"PaperSize",          "OutputPaperSize", "BookletOutputPaperSize",
                                               "wmPreviewPaperSize", "SPPaperSize",     "SPPaperSize2nd",
                                               "BodyPaperSize",      "FinishingSize",   "CoverPaperSize"};

// Lengths: the unit of the value (micrometres per step) and the decimals
// shown in millimetres and in inches.
struct LengthRule {
  std::string_view feature;
  // A step of 100 means the stored number counts tenths of a millimetre, and a step of 10 means
  // hundredths: 125 is 12.5 mm under the first and 1.25 mm under the second.
  UINT32 micrometresPerStep;
  // Not used when the caller asks for millimetres regardless of the user's unit; FormatLength then
  // shows one decimal.
  int millimetreDecimals;
  int inchDecimals;
};
// Being listed here is what makes a number or text feature a length: it gets unit conversion and a
// unit in its title. A feature left out is shown as the plain stored number or text.
constexpr LengthRule kLengthRules[] = {
    {"LeftRightShift", 100, 1, 2},
    {"UpDownShift", 100, 1, 2},
    {"Margins_Left", 100, 1, 2},
    {"Margins_Right", 100, 1, 2},
    {"Margins_Top", 100, 1, 2},
    {"Margins_Bottom", 100, 1, 2},
    {"MarginsEntry1_Left", 100, 1, 2},
    {"MarginsEntry1_Right", 100, 1, 2},
    {"MarginsEntry1_Top", 100, 1, 2},
    {"MarginsEntry1_Bottom", 100, 1, 2},
    {"MarginsEntry2_Left", 100, 1, 2},
    {"MarginsEntry2_Right", 100, 1, 2},
    {"MarginsEntry2_Top", 100, 1, 2},
    {"MarginsEntry2_Bottom", 100, 1, 2},
    {"MarginsEntry3_Left", 100, 1, 2},
    {"MarginsEntry3_Right", 100, 1, 2},
    {"MarginsEntry3_Top", 100, 1, 2},
    {"MarginsEntry3_Bottom", 100, 1, 2},
    {"MarginsEntry4_Left", 100, 1, 2},
    {"MarginsEntry4_Right", 100, 1, 2},
    {"MarginsEntry4_Top", 100, 1, 2},
    {"MarginsEntry4_Bottom", 100, 1, 2},
    {"MarginsEntry5_Left", 100, 1, 2},
    {"MarginsEntry5_Right", 100, 1, 2},
    {"MarginsEntry5_Top", 100, 1, 2},
    {"MarginsEntry5_Bottom", 100, 1, 2},
    {"MarginsEntry6_Left", 100, 1, 2},
    {"MarginsEntry6_Right", 100, 1, 2},
    {"MarginsEntry6_Top", 100, 1, 2},
    {"MarginsEntry6_Bottom", 100, 1, 2},
    {"TrimWidth", 100, 1, 2},
    {"TabMarginShiftValue", 100, 1, 2},
    {"FinishingSizeLength", 100, 1, 2},
    {"FinishingSizeWidth", 100, 1, 2},
    {"FinishingSizeShift_HeadTail", 100, 1, 2},
    {"FinishingSizeShift_Fore", 100, 1, 2},
    {"ImagePositionShift_Height", 100, 1, 2},
    {"ImagePositionShift_Width", 100, 1, 2},
    {"CoverPositionShift_Vertical", 100, 1, 2},
    {"CoverPositionShift_Horizontal", 100, 1, 2},
    {"TrimPositionShift_HeadTail", 100, 1, 2},
    {"TrimAngleShift_Head", 100, 1, 2},
    {"TrimAngleShift_Tail", 100, 1, 2},
    {"TrimAngleShift_Fore", 100, 1, 2},
    {"MarginShiftSide1", 100, 0, 1},
    {"MarginShiftSide2", 100, 0, 1},
    {"wmHorizontal", 100, 0, 1},
    {"wmVertical", 100, 0, 1},
    {"CenterMarginWidth", 100, 0, 1},
    {"CreepMarginSize", 100, 0, 1},
    {"NormalPaperCreepSize", 10, 2, 3},
    {"ThickPaperCreepSize", 10, 2, 3},
    {"CreepSize", 10, 2, 3},
    // The custom paper size, as its dialog shows it.
    {"CustomPageWidth", 100, 1, 2},
    {"CustomPageLength", 100, 1, 2},
};

// The name must match exactly, including case. A null result is an ordinary answer that means "not
// a length", and the callers test it before they use the rule.
const LengthRule* FindLengthRule(const std::string& feature) {
  for (const LengthRule& rule : kLengthRules)
    if (rule.feature == feature) return &rule;
  return nullptr;
}

WString Decimal(INT64 value) { return Utf8ToWide(std::to_string(value)); }

// A length in tenths (or hundredths) of a millimetre in the user's unit;
// nothing when "Units" is neither "Inches" nor "Millimeter". A negative
// length keeps its "-" either way.
WString FormatLength(IDataMgr* dataMgr, const LengthRule& rule, INT32 value, bool alwaysMillimetres) {
  WString text;
  if (value < 0) text = W("-");
  // Negating after the cast to unsigned keeps the most negative INT32 defined, where negating the
  // signed value would overflow.
  const UINT32 magnitude = value < 0 ? 0u - static_cast<UINT32>(value) : static_cast<UINT32>(value);
  CLengthValue length;
  length.separator = '.';
  length.micrometres = magnitude * rule.micrometresPerStep;
  // The inch value is in hundred-thousandths of an inch, as one inch is 25400 micrometres. For a
  // stored 125 at step 100 there are 12500 micrometres, and 12500 * 1000000 / 254000 gives 49212,
  // or 0.49212 in. The product is already 12500000000 here, so it has to be computed in 64 bits.
  length.inchValue = static_cast<UINT32>(static_cast<UINT64>(length.micrometres) * 1000000 / 254000);
  length.round = true;
  char buffer[64] = {};
  std::string units;
  // The option is read only when it decides something; with alwaysMillimetres set, units stays
  // empty and the first branch is taken anyway.
  if (!alwaysMillimetres) dataMgr->GetOptionString("Units", units);
  if (alwaysMillimetres || units == "Millimeter") {
    if (length.Format(buffer, alwaysMillimetres ? 1 : rule.millimetreDecimals, CLengthValue::kMillimetres))
      text += Utf8ToWide(buffer);
  } else if (units == "Inches") {
    if (length.Format(buffer, rule.inchDecimals, CLengthValue::kInches)) text += Utf8ToWide(buffer);
  }
  return text;
}

// The title of a length shown in the user's unit: a unit in parentheses
// that the description gives for the stored number ("(0.1 mm)") would name
// the wrong one, so the unit the value is shown in takes its place.
WString LengthTitle(IDataMgr* dataMgr, WString title, bool alwaysMillimetres) {
  // The last "(" is taken, so an earlier parenthesis in the title is left alone. "Shift (0.1 mm)"
  // becomes "Shift (mm)" or "Shift (in)", and a title without a closed pair comes back unchanged.
  const size_t open = title.rfind(W('('));
  const size_t close = open == WString::npos ? WString::npos : title.find(W(')'), open);
  if (close == WString::npos) return title;
  const WString inside = title.substr(open + 1, close - open - 1);
  if (inside.find(W("mm")) == WString::npos && inside.find(W("in")) == WString::npos) return title;
  // The blanks before the parenthesis go with it, because the new unit brings its own leading
  // blank and a title left without a unit should not end in one.
  size_t from = open;
  while (from > 0 && title[from - 1] == W(' ')) --from;
  title.erase(from, close + 1 - from);
  std::string units;
  if (!alwaysMillimetres) dataMgr->GetOptionString("Units", units);
  if (alwaysMillimetres || units == "Millimeter") return title + W(" (mm)");
  if (units == "Inches") return title + W(" (in)");
  return title;
}

// A scale in hundredths: "123.45"; nothing when longer than 9 characters.
WString FormatScale(INT32 value) {
  // The widening comes before the negation so that the most negative INT32 has a positive
  // counterpart.
  const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
  char buffer[32] = {};
  // The sign is printed apart from the number because the whole part alone can lose it: -5 has a
  // whole part of 0 and must still read "-0.05". The two-digit field keeps 10005 as "100.05".
  std::snprintf(buffer, sizeof buffer, "%s%lld%c%02lld", value < 0 ? "-" : "", magnitude / 100, '.', magnitude % 100);
  const std::string text = buffer;
  return text.size() <= 9 ? Utf8ToWide(text) : WString();
}

// Index 0 is the lowest byte. The colour node relies on this order, with red lowest, then green,
// then blue, so 0x0010FF gives 255, 16 and 0.
UINT32 Byte(UINT32 value, UINT32 index) { return (value >> (8 * index)) & 0xFF; }

// A LOGFONTW record as hex text: 92 bytes.
constexpr DWORD kFavoriteLogFontBytes = 92;
struct FontFields {
  // While this is false the other fields hold their zero and empty defaults, so two unreadable
  // records compare as equal.
  bool valid = false;
  INT32 height = 0;
  INT32 weight = 0;
  BYTE flags[4] = {};  // italic, underline, strike-out, character set
  WString face;
};

// Decodes the record by fixed offsets instead of copying it into a structure. Text that cannot be
// decoded, or that gives fewer than 92 bytes, returns a FontFields with valid false and nothing
// filled in.
FontFields ReadFont(const std::string& hex) {
  FontFields font;
  BYTE bytes[kFavoriteLogFontBytes] = {};
  DWORD count = kFavoriteLogFontBytes;
  if (FAILED(HexToBytes(hex, bytes, &count)) || count < kFavoriteLogFontBytes) return font;
  const auto le32 = [&](size_t at) { return static_cast<INT32>(ReadLe32(bytes + at)); };
  font.valid = true;
  font.height = le32(0);
  font.weight = le32(16);
  for (int i = 0; i < 4; ++i) font.flags[i] = bytes[20 + i];
  // The face name fills the rest of the record, 32 UTF-16 units from offset 28 to 91. The loop
  // ends at the first zero unit or at the end of the record, so a name that uses all 32 units
  // needs no terminator.
  for (size_t at = 28; at + 1 < kFavoriteLogFontBytes; at += 2) {
    const WCHAR unit = static_cast<WCHAR>(ReadLe16(bytes + at));
    if (unit == 0) break;
    font.face.push_back(unit);
  }
  return font;
}

// Picks the string id for the style from weight and slant. Weight 0, which leaves the choice open
// in a LOGFONT, counts as normal like 400; a weight other than 0, 400 or 700 has no string and
// gives 0. Underline, strike-out and character set do not affect the text, though the font node
// does compare them for its mark.
UINT FontStyleString(const FontFields& font) {
  const bool italic = font.flags[0] != 0;
  if (font.weight == 400 || font.weight == 0) return italic ? 20633 : 20632;
  if (font.weight == 700) return italic ? 20635 : 20634;
  return 0;
}

}  // namespace

// Removes each "%s" first and the bracketed ranges afterwards, then trims the ends. "Width [%s -
// %s]" becomes "Width [ - ]", then "Width " and finally "Width". Blanks inside the remaining text
// are kept.
WString StripTitlePlaceholders(const WString& text) {
  WString out = text;
  for (size_t at = out.find(W("%s")); at != WString::npos; at = out.find(W("%s"), at)) out.erase(at, 2);
  for (size_t open = out.find(W('[')); open != WString::npos;) {
    const size_t close = out.find(W(']'), open);
    // A "[" that is never closed is ordinary text: it stays, and the search stops because no later
    // "[" can have a closing bracket either.
    if (close == WString::npos) break;
    out.erase(open, close - open + 1);
    open = out.find(W('['), open);
  }
  // The blanks that stood beside a placeholder would double the one before
  // " : ".
  const size_t first = out.find_first_not_of(W(' '));
  // Text made up of blanks alone, or of placeholders and blanks, ends as an empty string; without
  // this test substr would be given npos as its start and throw.
  if (first == WString::npos) return {};
  return out.substr(first, out.find_last_not_of(W(' ')) + 1 - first);
}

namespace {

// A length's node after its mark, in the user's unit: the title without its
// placeholders and the description's unit, then the value as the rule
// formats it.
WString LengthNodeText(IDataMgr* dataMgr, const WString& title, const LengthRule& rule, INT32 value) {
  return LengthTitle(dataMgr, StripTitlePlaceholders(RemoveNewlines(title)), false) + kSeparator +
         FormatLength(dataMgr, rule, value, false);
}

}  // namespace

// Collects the numbered features SeparatorLocation01 to SeparatorLocation20 in that order. A
// location that cannot be read or is 0 is skipped without leaving a gap: 5, 0, 12 gives "5,12".
// The default flags are ignored, so an empty list is how the caller recognises that nothing is
// set.
WString JoinSeparatorLocations(CFavoriteDataCache* cache) {
  WString list;
  for (int i = 1; i <= 20; ++i) {
    char feature[32];
    std::snprintf(feature, sizeof feature, "SeparatorLocation%02d", i);
    UINT32 value = 0;
    bool isDefault = true;
    if (!cache->GetInt(feature, value, isDefault) || value == 0) continue;
    if (!list.empty()) list += W(",");
    list += Decimal(static_cast<INT32>(value));
  }
  return list;
}

WString CNodeItem_Favorite::DisplayForm(const WString& text) {
  WString keyed;
  GetOptionText(keyed, text);
  return RemoveMnemonics(keyed);
}

// Besides returning the prefix it marks the node, and it never clears an earlier mark. The callers
// settle the default flag in an earlier statement, because the operands of the "+" chain that
// builds the label have no fixed order of evaluation.
WString CNodeItem_Favorite::MarkFor(bool isDefault) {
  if (isDefault) return {};
  SetMarked(true);
  return W("*");
}

// An option without a display name gives an empty string, which leaves the label ending in the
// separator. The "unknown" test looks at the name as loaded, before DisplayForm, and applies only
// to the listed paper features; elsewhere the word is shown.
WString CNodeItem_Favorite::OptionText(const std::string& feature, const std::string& option) {
  WString name;
  if (!GetOptionDisplayNameString(*m_dataMgr, feature, option, name)) return {};
  for (const std::string_view paper : kPaperFeatures)
    if (paper == feature && name == W("unknown")) return {};
  return DisplayForm(name);
}

// A title of the node's own wins over the display name of its feature. An exception during the
// first lookup counts as having no such title, so the fallback still runs.
bool CNodeItem_Favorite::GetNodeTitle(const std::string& feature, WString& title) {
  WString modules;
  UINT32 id = 0;
  try {
    if (m_dataMgr->GetResource(m_name, "FavoriteName", modules, id) &&
        m_dataMgr->LoadStringFromList(modules, id, title))
      return true;
  } catch (const std::exception&) {
  }
  // A failed load may have left something in the output, so it is emptied before the fallback or
  // the false return.
  title.clear();
  return !feature.empty() && GetFeatureDisplayNameString(*m_dataMgr, feature, title);
}

// The kinds are tried in the order given and the first that loads wins. The try block sits inside
// the loop so that an exception for one kind moves on to the next instead of ending the search.
bool CNodeItem_Favorite::LoadLayoutTitle(const std::string& layoutName, std::initializer_list<const char*> kinds,
                                         WString& text) {
  for (const char* kind : kinds) {
    WString modules;
    UINT32 id = 0;
    try {
      if (m_dataMgr->GetResource(layoutName, kind, modules, id) && m_dataMgr->LoadStringFromList(modules, id, text))
        return true;
    } catch (const std::exception&) {
    }
  }
  text.clear();
  return false;
}

WString CNodeItem_Favorite::GroupText() {
  // A tab or group that names itself in neither way is called by the title
  // the sheet shows it under, never left a line without a text; a menu or
  // dialog without a title of its own by the button or item that opens it.
  WString text;
  if (LoadLayoutTitle(m_name, {"FavoriteName", "Name", "Title"}, text)) return DisplayForm(text);
  // A node recorded as its own opener has nothing further to offer, since its own titles have just
  // failed.
  if (m_opener.empty() || m_opener == m_name) return {};
  std::string feature;
  // The opener is asked for its own title first, then for the display name of the feature it
  // controls. "Title" is not tried here, unlike for the node itself.
  if (!LoadLayoutTitle(m_opener, {"FavoriteName", "Name"}, text) &&
      !(m_dataMgr->GetFeature(m_opener, feature) && !feature.empty() &&
        GetFeatureDisplayNameString(*m_dataMgr, feature, text)))
    return {};
  // An opener may be the label in front of a summary: its colon is no part
  // of the title.
  text = DisplayForm(text);
  while (!text.empty() && (text.back() == u':' || text.back() == u' ')) text.pop_back();
  return text;
}

WString CNodeItem_Favorite::MakeNodeText() { return GroupText(); }

WString CNodeItem_Favorite_Text::MakeNodeText() {
  const std::string feature = NodeFeature();
  WString title;
  if (!GetNodeTitle(feature, title)) return {};
  WString value;
  bool isDefault = true;
  if (!m_cache->GetWide(feature, value, isDefault)) value.clear();
  // A secret shows one "*" per character, never its text.
  if (IsEncryptedFeature(feature)) value.assign(value.size(), W('*'));
  // A length that the description keeps as text (the binding adjustments)
  // reads as a number feature's length does: in the user's unit, under a
  // title without the placeholder its box's label fills with the range.
  const LengthRule* rule = FindLengthRule(feature);
  INT32 number = 0;
  // Text that does not parse as a decimal number is shown as it stands by the return below, and so
  // is an empty value. With the rule for LeftRightShift, the text "-25" reads as -2.5 mm.
  if (rule != nullptr && !value.empty() && ParseDecimalInt(WideToUtf8(value).c_str(), &number))
    return MarkFor(isDefault) + LengthNodeText(m_dataMgr, DisplayForm(title), *rule, number);
  return MarkFor(isDefault) + DisplayForm(title) + kSeparator + value;
}

WString CNodeItem_Favorite_PickOne::MakeNodeText() {
  const std::string feature = NodeFeature();
  WString title;
  if (!GetNodeTitle(feature, title)) return {};
  std::string value;
  bool isDefault = true;
  if (!m_cache->GetText(feature, value, isDefault)) value.clear();
  return MarkFor(isDefault) + RemoveNewlines(DisplayForm(title)) + kSeparator + OptionText(feature, value);
}

// The label up to the separator is built even when the value cannot be read, so such a node shows
// its title with nothing after it.
WString CNodeItem_Favorite_Number::MakeNodeText() {
  const std::string feature = NodeFeature();
  WString title;
  if (!GetNodeTitle(feature, title)) return {};
  UINT32 value = 0;
  bool isDefault = true;
  const bool read = m_cache->GetInt(feature, value, isDefault);
  const LengthRule* rule = FindLengthRule(feature);
  // This one length ignores the "Units" option. The flag has to reach both the title and the
  // value, or the unit in parentheses would disagree with the number.
  const bool millimetres = feature == "TabMarginShiftValue";
  WString shownTitle = StripTitlePlaceholders(RemoveNewlines(DisplayForm(title)));
  if (rule != nullptr) shownTitle = LengthTitle(m_dataMgr, shownTitle, millimetres);
  WString label = MarkFor(isDefault) + shownTitle + kSeparator;
  if (!read) return label;
  // The cache hands numbers over unsigned; the cast brings negative ones back, so 0xFFFFFFFB is
  // shown as -5 and not as 4294967291.
  const INT32 number = static_cast<INT32>(value);
  if (rule != nullptr) return label + FormatLength(m_dataMgr, *rule, number, millimetres);
  if (feature == "ScaleHorizontal" || feature == "ScaleVertical") return label + FormatScale(number);
  return label + Decimal(number);
}

// The length and width are taken from the device model's finishing size, not from the cached
// feature of the same name. Their mark follows the FinishingSize option, so both lines are marked
// or unmarked together.
WString CNodeItem_Favorite_Number_FinishingSizeLengthAndWidth::MakeNodeText() {
  const std::string feature = NodeFeature();
  PaperSides sides;
  const LengthRule* rule = FindLengthRule(feature);
  if (rule == nullptr || !GetPaperDimension(m_dataMgr->GetDeviceModelMgr(), "FinishingSize", sides)) {
    // Without a rule or model dimensions the label is that of an ordinary number node with the
    // same name. That node is temporary and its mark would vanish with it, hence the copy to this
    // one.
    CNodeItem_Favorite_Number number(m_uiInfo, m_dataMgr, m_dialog, m_name, GetTreeWnd(), m_cache);
    WString text = number.MakeNodeText();
    if (number.IsMarked()) SetMarked(true);
    return text;
  }
  WString title;
  if (!GetNodeTitle(feature, title)) return {};
  // The model holds the setting's finishing size while the tree is built.
  const INT32 length = feature == "FinishingSizeLength" ? sides.longSide : sides.shortSide;
  std::string current;
  m_dataMgr->GetOptionString("FinishingSize", current);
  std::vector<std::string> defaults;
  // When no default can be determined the setting counts as default and gets no mark. Otherwise
  // the first default listed is compared with the current option.
  const bool isDefault = FAILED(m_dataMgr->GetFeatureAttributeValues("FinishingSize", "DefaultOption", defaults)) ||
                         defaults.empty() || defaults.front() == current;
  return MarkFor(isDefault) + LengthNodeText(m_dataMgr, DisplayForm(title), *rule, length);
}

WString CNodeItem_Favorite_Color::MakeNodeText() {
  const std::string feature = NodeFeature();
  WString name;
  if (!GetFeatureDisplayNameString(*m_dataMgr, feature, name)) return {};
  // Component 0 is the heading above the channels and carries no mark; 1 to 3 are the channels,
  // and a higher number gives no text.
  if (m_component == 0) return DisplayForm(name);
  if (m_component > 3) return {};
  UINT32 value = 0;
  bool isDefault = true;
  m_cache->GetInt(feature, value, isDefault);
  const UINT32 defaultValue = ParseNumberString(m_cache->Command().GetDefaultValue(feature));
  const UINT32 index = m_component - 1;
  // The default flag covers the whole colour, so each channel is compared separately. If the
  // setting holds 0x0010FF and the default is 0x0000FF, only the G line is marked.
  const bool differs = !isDefault && Byte(value, index) != Byte(defaultValue, index);
  static constexpr const WCHAR* kNames[] = {W("R"), W("G"), W("B")};
  return MarkFor(!differs) + kNames[index] + kSeparator + Decimal(Byte(value, index));
}

// One stored record feeds a heading and three lines, for face, height and style. The mark comes
// from comparing that line's fields with the default record, not from the cache's default flag, so
// changing the face alone leaves the height and style lines unmarked.
WString CNodeItem_Favorite_Font::MakeNodeText() {
  const std::string feature = NodeFeature();
  WString name;
  if (!GetFeatureDisplayNameString(*m_dataMgr, feature, name)) return {};
  if (m_component == 0) return DisplayForm(name);
  std::string stored;
  bool isDefault = true;
  m_cache->GetText(feature, stored, isDefault);
  const FontFields font = ReadFont(stored);
  const FontFields base = ReadFont(m_cache->Command().GetDefaultValue(feature));
  WString title;
  WString value;
  bool same = true;
  switch (m_component) {
    case 1:
      same = font.face == base.face;
      m_dataMgr->LoadDescriptionString(20629, title);
      value = font.face;
      break;
    case 2:
      same = font.height == base.height;
      m_dataMgr->LoadDescriptionString(20630, title);
      value = font.valid ? Decimal(font.height) : WString();
      break;
    case 3:
      // The comparison is wider than the text shown: a change of underline, strike-out or
      // character set marks this line even though its wording stays the same.
      same = font.weight == base.weight && std::equal(std::begin(font.flags), std::end(font.flags), base.flags);
      m_dataMgr->LoadDescriptionString(20631, title);
      if (font.valid) m_dataMgr->LoadDescriptionString(FontStyleString(font), value);
      break;
    default:
      return {};
  }
  return MarkFor(same) + title + kSeparator + value;
}

WString CNodeItem_Favorite_SeparatorLocations::MakeNodeText() {
  WString name;
  if (!GetFeatureDisplayNameString(*m_dataMgr, NodeFeature(), name)) return {};
  const WString list = JoinSeparatorLocations(m_cache);
  return MarkFor(list.empty()) + DisplayForm(name) + kSeparator + list;
}

WString CNodeItem_Favorite_SpecialPages::MakeNodeText() {
  // A summary line, or a node without an element, is labelled like a group. The null test also
  // guards the calls on m_element below.
  if (m_summary || m_element == nullptr) return GroupText();
  // A page of the setting always opens its branch.
  SetMarked(true);
  return m_element->GetPageText(m_dataMgr) + kSeparator + m_element->GetTypeText(m_dataMgr) + kSeparator +
         m_element->GetPaperText(m_dataMgr);
}

WString CNodeItem_Favorite_MixPageSize::MakeNodeText() {
  WString title;
  if (!GetNodeTitle(NodeFeature(), title)) return {};
  std::string paper;
  bool isDefault = true;
  m_cache->GetText("PaperSize", paper, isDefault);
  std::string pair;
  // The paired size is itself an option of PaperSize, so its name is looked up under that feature
  // and not under the node's own. A paper without a pair leaves the value empty, and the mark is
  // that of PaperSize.
  const WString value = GetMixedSizePairPaper(paper, pair) ? OptionText("PaperSize", pair) : WString();
  return MarkFor(isDefault) + DisplayForm(title) + kSeparator + value;
}

WString CNodeItem_Favorite_MarginsEntry::MakeNodeText() {
  const std::string feature = NodeFeature();
  std::string value;
  bool isDefault = true;
  m_cache->GetText(feature, value, isDefault);
  WString name;
  // The name is looked up directly because OptionText drops "unknown" only for the listed paper
  // features. This label has no title or separator, so without a usable name nothing but a
  // possible "*" remains.
  if (!GetOptionDisplayNameString(*m_dataMgr, feature, value, name) || name == W("unknown")) name.clear();
  return MarkFor(isDefault) + DisplayForm(name);
}

WString CNodeItem_Favorite_MarginsEntryOtherSize::MakeNodeText() {
  std::string specify;
  bool isDefault = true;
  // The feature's name is used only while the margins are specified per paper size; if that option
  // is unreadable or not "On", the node is labelled as a group.
  if (!m_cache->GetText("SpecifyMarginsPaperSize", specify, isDefault) || specify != "On") return GroupText();
  WString name;
  if (!GetFeatureDisplayNameString(*m_dataMgr, "MarginsEntry_OtherSize", name)) return {};
  WString keyed;
  // Unlike DisplayForm, this leaves the mnemonics in the text.
  GetOptionText(keyed, name);
  return keyed;
}

WString CNodeItem_Favorite_DelayedPrintTime::MakeNodeText() {
  const std::string feature = NodeFeature();
  WString name;
  if (!GetFeatureDisplayNameString(*m_dataMgr, feature, name)) return {};
  UINT32 value = 0;
  bool isDefault = true;
  m_cache->GetInt(feature, value, isDefault);
  // Minutes with their leading zero: "9:05".
  char buffer[16] = {};
  std::snprintf(buffer, sizeof buffer, "%d:%02d", TimeHour(static_cast<int>(value)), TimeMinute(static_cast<int>(value)));
  const std::string time = buffer;
  // The longest time of day, "23:59", has five characters; anything longer is not a time of day
  // and is left out, while the title stays.
  return MarkFor(isDefault) + DisplayForm(name) + kSeparator + (time.size() <= 5 ? Utf8ToWide(time) : WString());
}

WString CNodeItem_Favorite_ProfileName::MakeNodeText() {
  const std::string feature = NodeFeature();
  WString title;
  if (!GetNodeTitle(feature, title)) return {};
  std::string current;
  m_dataMgr->GetOptionString(feature, current);
  bool isDefault = true;
  WString value;
  // With "FileName" chosen, the useful value is the text kept in a companion feature. The default
  // flag is then the companion's too, so the mark says whether that text was set, not whether the
  // option was.
  if (current == "FileName") {
    const char* companion = feature == "ProfileInputImage" ? "InputImageICCSetting" : "MonitorICCSetting";
    if (!m_cache->GetWide(companion, value, isDefault)) value.clear();
  } else {
    std::string option;
    if (m_cache->GetText(feature, option, isDefault)) value = OptionText(feature, option);
  }
  return MarkFor(isDefault) + DisplayForm(title) + kSeparator + value;
}

WString CNodeItem_Favorite_ImageOrder::MakeNodeText() {
  const std::string feature = NodeFeature();
  WString title;
  if (!GetNodeTitle(feature, title)) return {};
  std::string value;
  bool isDefault = true;
  m_cache->GetText(feature, value, isDefault);
  std::string multipleUp;
  m_dataMgr->GetOptionString("MultipleUp", multipleUp);
  WString shown;
  // An id of 0 means the order has no two-up text; the condition below then skips the load and
  // uses the option name, as it also does when the load fails.
  const UINT id = value == "Regular_Horz" ? 13423 : value == "Converse_Horz" ? 13424 : 0;
  // Two-up has texts of its own for its two orders; any other order shows
  // its option's name there too.
  if (multipleUp == "2Up" && id != 0 && m_dataMgr->LoadDescriptionString(id, shown))
    shown = DisplayForm(shown);
  else
    shown = OptionText(feature, value);
  return MarkFor(isDefault) + DisplayForm(title) + kSeparator + shown;
}

WString CNodeItem_Favorite_HFFont::MakeNodeText() {
  const std::string feature = NodeFeature();
  WString title;
  if (!GetNodeTitle(feature, title)) return {};
  WString value;
  bool isDefault = true;
  m_cache->GetWide(feature, value, isDefault);
  // The standard font's name is needed on both paths: as the text shown when no face is stored,
  // and on the plain-text path also to tell whether a stored name differs from it.
  WString standard;
  m_dataMgr->LoadDescriptionString(20540, standard);
  if (m_cache->Command().IsByteData(feature)) {
    // A description that keeps the font as a record: the record's face is
    // shown, and a record without one (all zeros) is the standard font.
    const FontFields font = ReadFont(WideToUtf8(value));
    const FontFields base = ReadFont(m_cache->Command().GetDefaultValue(feature));
    const bool chosen = font.valid && !font.face.empty();
    // A record without a face is never marked, since it shows the standard font. One with a face
    // is unmarked only if it matches a readable default in face, height, weight and all four
    // flags, or if the cache reports it as default.
    const bool same = !chosen || (base.valid && font.face == base.face && font.height == base.height &&
                                  font.weight == base.weight &&
                                  std::equal(std::begin(font.flags), std::end(font.flags), base.flags));
    return MarkFor(isDefault || same) + DisplayForm(title) + kSeparator + (chosen ? font.face : standard);
  }
  // The mark is decided before the empty value is replaced by the standard name. A setting that
  // stores the standard name outright is left unmarked as well.
  const bool marked = !value.empty() && value != standard && !isDefault;
  if (value.empty()) value = standard;
  return MarkFor(!marked) + DisplayForm(title) + kSeparator + value;
}

WString CNodeItem_Favorite_Density::MakeNodeText() {
  const std::string feature = NodeFeature();
  WString title;
  if (!GetNodeTitle(feature, title)) return {};
  const size_t lineFeed = title.find(W('\n'));
  // Only the first line of the title is kept, where the other nodes join the lines with
  // RemoveNewlines: "Density\nRange" would give "Density".
  if (lineFeed != WString::npos) title.erase(lineFeed);
  UINT32 value = 0;
  bool isDefault = true;
  const bool read = m_cache->GetInt(feature, value, isDefault);
  return MarkFor(isDefault) + DisplayForm(title) + kSeparator + (read ? Decimal(static_cast<INT32>(value)) : WString());
}

namespace {

// A finishing value that the menu of mixed sizes cannot offer is shown as
// the menu's "none" option.
struct MenuSubstitute {
  const char* value;
  const char* shownAs;
};

// The option shown; a substituted value is marked only when the setting
// holds it and the feature's default is not the option shown for it.
std::string MenuOption(CFavoriteDataCache* cache, const std::string& feature,
                       std::initializer_list<MenuSubstitute> substitutes, bool& isDefault) {
  std::string value;
  cache->GetText(feature, value, isDefault);
  for (const MenuSubstitute& substitute : substitutes) {
    if (value != substitute.value) continue;
    // The default is compared with the option shown, not with the one held. If the setting holds
    // "Staple4" and the default is "Off", the line reads as "Off" without a mark; with another
    // default it reads as "Off" with one.
    isDefault = isDefault || cache->Command().GetDefaultValue(feature) == substitute.shownAs;
    value = substitute.shownAs;
    // Stopping here keeps the replacement itself from being matched against a later entry.
    break;
  }
  return value;
}

}  // namespace

WString CNodeItem_Favorite_StapleInMenu_AtMixedSizeSettings::MakeNodeText() {
  const std::string feature = NodeFeature();
  WString title;
  if (!GetNodeTitle(feature, title)) return {};
  bool isDefault = true;
  const std::string option = MenuOption(m_cache, feature, {{"Staple4", "Off"}}, isDefault);
  return MarkFor(isDefault) + RemoveNewlines(DisplayForm(title)) + kSeparator + OptionText(feature, option);
}

WString CNodeItem_Favorite_PunchHoleInMenu_AtMixedSizeSettings::MakeNodeText() {
  const std::string feature = NodeFeature();
  WString title;
  if (!GetNodeTitle(feature, title)) return {};
  bool isDefault = true;
  const std::string option = MenuOption(m_cache, feature, {{"CoilPunch", "None"}, {"CoilPunchTab", "None"}}, isDefault);
  return MarkFor(isDefault) + RemoveNewlines(DisplayForm(title)) + kSeparator + OptionText(feature, option);
}

WString CNodeItem_Favorite_PunchHolePositionAndStaplePosition::MakeNodeText() {
  const std::string feature = NodeFeature();
  WString title;
  if (!GetNodeTitle(feature, title)) return {};
  std::string value;
  bool isDefault = true;
  m_cache->GetText(feature, value, isDefault);
  WString option = OptionText(feature, value);
  for (WCHAR& unit : option)
    if (unit == W('\n')) unit = W(' ');
  return MarkFor(isDefault) + RemoveNewlines(DisplayForm(title)) + kSeparator + option;
}

WString CNodeItem_Favorite_AppSpecifiedColorWhenOutputColorGray::MakeNodeText() {
  const std::string feature = NodeFeature();
  WString title;
  if (!GetNodeTitle(feature, title)) return {};
  std::string value;
  bool isDefault = true;
  m_cache->GetText(feature, value, isDefault);
  WString shownTitle = DisplayForm(title);
  // A doubled ampersand stands for a literal one in Windows labels. A title that still has one
  // after DisplayForm goes through the removal again; other titles are left as they are.
  if (shownTitle.find(W("&&")) != WString::npos) shownTitle = RemoveMnemonics(shownTitle);
  return MarkFor(isDefault) + RemoveNewlines(shownTitle) + kSeparator + OptionText(feature, value);
}

}  // namespace Otpf
