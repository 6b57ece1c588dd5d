/*
 * Turns the name of a layout item into a control or a menu entry. A table of names is tried first,
 * for items that need a class of their own; if that makes nothing, the item's layout kind decides,
 * in some cases together with the attributes and options of its feature. Both ways hand the same
 * info block, data manager, parent window and name to the constructor. The caller owns the result,
 * and null means that nothing was made.
 */
#include "ui/display/CtrCreator.h"

#include <list>
#include <stdexcept>
#include <vector>

#include "pf/model/DataQueries.h"
#include "pf/model/LayoutQueries.h"
#include "ui/controls/Controls.h"
#include "ui/factory/CtrlNameTable.h"
#include "ui/factory/MenuEntry.h"

namespace Otpf {
namespace {

using Info = Otui::CSystemUIInfo;

// What one layout kind makes: its class and the construction beyond the
// common four.
struct KindRow {
  // The table is searched from the top and the first row with this kind is used.
  INT32 kind;
  // A plain function pointer, which template instances and lambdas without captures convert to.
  // All makers take the display text, even those whose class has no use for it, so that one call
  // fits every row.
  std::unique_ptr<CCtrlBase> (*make)(Info* info, IDataMgr* dataMgr, HWND parent, const std::string& name,
                                     const std::string& display);
};

// For classes built from the common four arguments; the display text is dropped.
template <class T>
std::unique_ptr<CCtrlBase> Plain(Info* i, IDataMgr* d, HWND p, const std::string& n, const std::string&) {
  return std::make_unique<T>(i, d, p, n);
}
// The style is a template argument, so each style gives a separate function that still fits the
// table's signature.
template <class T, int Style>
std::unique_ptr<CCtrlBase> Styled(Info* i, IDataMgr* d, HWND p, const std::string& n, const std::string&) {
  return std::make_unique<T>(i, d, p, n, Style);
}
// For classes that also take the display text.
template <class T>
std::unique_ptr<CCtrlBase> Text(Info* i, IDataMgr* d, HWND p, const std::string& n, const std::string& display) {
  return std::make_unique<T>(i, d, p, n, display);
}

// Kinds whose class follows from the kind alone. Edit boxes and click bitmaps are not listed,
// because their class depends on the feature's data; CreateCtrlByKind handles them before it
// searches here.
constexpr KindRow kKindTable[] = {
    {LayoutType_StaticText, Text<CStaticText>},
    {LayoutType_StaticTextWithGroup, Text<CStaticTextWithGroup>},
    {LayoutType_StaticTextTitle, Text<CStaticTextTitle>},
    {LayoutType_StaticTextDescription, Text<CStaticTextDescription>},
    {LayoutType_ComboBox, Plain<CComboBox>},
    {LayoutType_IconicComboBox, Plain<CIconicComboBox>},
    {LayoutType_ListBox, Plain<CListBox>},
    {LayoutType_EditComboBox, Plain<CEditComboBox>},
    {LayoutType_PushButton,
     [](Info* i, IDataMgr* d, HWND p, const std::string& n, const std::string& display) -> std::unique_ptr<CCtrlBase> {
       // Needs its own maker because the constructor takes a number before the display text.
       return std::make_unique<CButton>(i, d, p, n, 0, display);
     }},
    {LayoutType_RadioButtons, Plain<CRadioButtons>},
    {LayoutType_RadioButtonsWithGroup, Plain<CRadioButtons_withGroupBox>},
    {LayoutType_CheckBox, Plain<CCheckBox>},
    {LayoutType_SpinEditBox, Plain<CSpinEditBox>},
    {LayoutType_Bitmap, Plain<CBitmapCtrl>},
    {LayoutType_Icon, Plain<CIconCtrl>},
    {LayoutType_ClickIcon,
     [](Info* i, IDataMgr* d, HWND p, const std::string& n, const std::string&) -> std::unique_ptr<CCtrlBase> {
       return std::make_unique<CClickIconCtrl>(i, d, p, n, 8, 8);
     }},
    {LayoutType_DateTime, Styled<CTimeCtrl, 3>},
    {LayoutType_Slider, Styled<CSliderCtrl, 3>},
    {LayoutType_Tree, Styled<CTreeView, 3>},
    {LayoutType_StaticControl, Plain<CStaticControl>},
};

// Menus and menu items made by name.
template <class T>
std::unique_ptr<CMenuEntry> Entry(Info* i, IDataMgr* d, HWND p, const std::string& n, WORD first) {
  // Menu entries take the first command id in place of a display text.
  return std::make_unique<T>(i, d, p, n, first);
}
struct MenuNameRow {
  // Compared as a whole and with regard to case.
  const char* name;
  std::unique_ptr<CMenuEntry> (*make)(Info*, IDataMgr*, HWND, const std::string&, WORD);
};
// These names share one class; the name passed to the constructor is what tells the menus apart.
constexpr MenuNameRow kMenuNames[] = {
    {"MN_CoverSelectPaper", Entry<CMenu_SPSelectPaper>},
    {"MN_BackCoverSelectPaper", Entry<CMenu_SPSelectPaper>},
    {"MN_InsertSelectPaper", Entry<CMenu_SPSelectPaper>},
    {"MN_ExceptionSelectPaper", Entry<CMenu_SPSelectPaper>},
};
// Consulted only for menu items that are not hidden. Several names may lead to the same class,
// which still receives the name it was made for.
constexpr MenuNameRow kMenuItemNames[] = {
    {"MI_PaperSize", Entry<CMenuItems_PaperSize>},
    {"MI_InputBin", Entry<CMenuItems_InputBin>},
    {"MI_TransparencySeparators", Entry<CMenuAction_TransparencySeparators>},
    {"MI_MixedSizeSettings", Entry<CMenuAction_MixedSizeSettings>},
    {"MI_SeparatorsCovers", Entry<CMenuAction_SeparatorsCovers>},
    {"MI_PaperInDevice", Entry<CMenuItems_PaperInDevice>},
    {"MI_SPPaperInDevice", Entry<CMenuItems_SPPaperInDevice>},
    {"MI_SPPaperInDevice2nd", Entry<CMenuItems_SPPaperInDevice>},
    {"MI_SPNoChange", Entry<CMenuAction_SPNoChange>},
    {"MI_SPTray8Inserter", Entry<CMenuAction_SPTray8Inserter>},
    {"MI_SPTray8Inserter2nd", Entry<CMenuAction_SPTray8Inserter>},
    {"MI_CoverPaperSize", Entry<CMenuItems_SPPaper>},
    {"MI_CoverPaperColor", Entry<CMenuItems_SPPaper>},
    {"MI_CoverPaperType", Entry<CMenuItems_SPPaper>},
    {"MI_BackCoverPaperSize", Entry<CMenuItems_SPPaper>},
    {"MI_BackCoverPaperColor", Entry<CMenuItems_SPPaper>},
    {"MI_BackCoverPaperType", Entry<CMenuItems_SPPaper>},
    {"MI_InsertPaperSize", Entry<CMenuItems_SPPaper>},
    {"MI_InsertPaperColor", Entry<CMenuItems_SPPaper>},
    {"MI_InsertPaperType", Entry<CMenuItems_SPPaper>},
    {"MI_ExceptionPaperSize", Entry<CMenuItems_SPPaper>},
    {"MI_ExceptionPaperColor", Entry<CMenuItems_SPPaper>},
    {"MI_ExceptionPaperType", Entry<CMenuItems_SPPaper>},
    {"MI_Watermark", Entry<CMenuItems_Watermark>},
    {"MI_NewWatermark", Entry<CMenuAction_NewWM>},
    {"MI_EditWatermark", Entry<CMenuAction_EditWM>},
    {"MI_DeleteWatermark", Entry<CMenuAction_DelWM>},
};

// Takes the table by reference so that its length is deduced and a new row needs no count. Null
// means the name is not listed, and the caller may then go by kind.
template <size_t N>
std::unique_ptr<CMenuEntry> FromNames(const MenuNameRow (&rows)[N], Info* i, IDataMgr* d, HWND p,
                                      const std::string& n, WORD first) {
  for (const MenuNameRow& row : rows)
    if (n == row.name) return row.make(i, d, p, n, first);
  return nullptr;
}

}  // namespace

INT32 CCtrCreator::LayoutType(const std::string& name) { return QueryLayoutType(m_dataMgr, name); }

std::string CCtrCreator::FeatureOf(const std::string& name) { return QueryLayoutFeature(m_dataMgr, name); }

// True tells only that the query succeeded. CreateEditBox, which reads the first value, therefore
// checks for an empty list itself.
bool CCtrCreator::AttributeValues(const std::string& feature, const char* attribute,
                                  std::vector<std::string>& values) {
  return SUCCEEDED(m_dataMgr->GetFeatureAttributeValues(feature, attribute, values));
}

// Takes the name of a layout item, not of a feature; the feature is looked up first and its state
// decides.
bool CCtrCreator::IsFeatureHidden(const std::string& name) {
  return m_dataMgr->GetFeatureState(FeatureOf(name)) == CST_HIDE;
}

// Exceptions derived from std::exception end here as null, so a caller cannot tell a failed
// construction from a name or kind that makes nothing.
std::unique_ptr<CCtrlBase> CCtrCreator::CreateCtrl(const std::string& name, HWND parent, const std::string& display,
                                                   void* userData) {
  try {
    std::unique_ptr<CCtrlBase> control = CreateCtrlByName(name, parent, display, userData);
    // Reached when the name has no maker, or its maker returned null. The user data goes only to
    // makers found by name.
    if (!control) control = CreateCtrlByKind(name, parent, display, nullptr, 0);
    return control;
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::unique_ptr<CCtrlBase> CCtrCreator::CreateCtrlByName(const std::string& name, HWND parent,
                                                         const std::string& display, void* userData) {
  // The lookup is told whether user data was given, not what it is; the data itself goes to the
  // maker below.
  const CtrlNameRow* row = FindCtrlNameRow(name, m_dataMgr, userData != nullptr);
  // The row's own maker has precedence over its base maker. No row, or a row with neither, gives
  // null and lets CreateCtrl go on by kind.
  const CtrlMaker make = row == nullptr ? nullptr : row->make != nullptr ? row->make : row->makeBase;
  if (make == nullptr) return nullptr;
  // The row is not null here, since a maker can only have come from one.
  return make({m_info, m_dataMgr, parent, name, display, userData}, row->args);
}

std::unique_ptr<CCtrlBase> CCtrCreator::CreateCtrlByKind(const std::string& name, HWND parent,
                                                         const std::string& display, void*, int) {
  const INT32 kind = LayoutType(name);
  if (kind == LayoutType_EditBox) return CreateEditBox(name, parent);
  // One kind, three classes, tested in this order: exactly two actions make an action bitmap,
  // otherwise at least one option makes an option bitmap, otherwise a plain click bitmap results.
  // A feature with one action and three options thus gets the option bitmap.
  if (kind == LayoutType_ClickBitmap) {
    const std::string feature = FeatureOf(name);
    std::vector<std::string> actions;
    if (AttributeValues(feature, "*Action:", actions) && actions.size() == 2)
      return std::make_unique<CActionBitmap>(m_info, m_dataMgr, parent, name);
    std::list<std::string> options;
    if (SUCCEEDED(GetOptionNameList(*m_dataMgr, feature, options, 0)) && !options.empty())
      return std::make_unique<CSelectOptionBitmap>(m_info, m_dataMgr, parent, name);
    return std::make_unique<CClickBitmap>(m_info, m_dataMgr, parent, name);
  }
  for (const KindRow& row : kKindTable)
    if (row.kind == kind) return row.make(m_info, m_dataMgr, parent, name, display);
  // A kind without a row makes no control, and CreateCtrl passes the null on.
  return nullptr;
}

// Only the first input type counts: "Text" makes a text box and "Integer" a value box. With no
// type, or another one first, there is no control.
std::unique_ptr<CCtrlBase> CCtrCreator::CreateEditBox(const std::string& name, HWND parent) {
  std::vector<std::string> types;
  if (!AttributeValues(FeatureOf(name), "*InputType:", types) || types.empty()) return nullptr;
  if (types.front() == "Text") return std::make_unique<CEditBox>(m_info, m_dataMgr, parent, name);
  if (types.front() == "Integer") return std::make_unique<CEditBox_Value>(m_info, m_dataMgr, parent, name, 1);
  return nullptr;
}

std::unique_ptr<CMenuEntry> CCtrCreator::CreateMenuEntry(HWND parent, INT32 kind, const std::string& name,
                                                         WORD firstCommandId) {
  // Callers pass the names their layout listed; any other makes nothing.
  if (LayoutType(name) < 0) return nullptr;
  // By name first, so that a listed entry gets its special class before the general one for its
  // kind is considered.
  std::unique_ptr<CMenuEntry> entry = CreateMenuEntryByName(parent, kind, name, firstCommandId);
  if (!entry) entry = CreateMenuEntryByKind(parent, kind, name, firstCommandId);
  // The makers only construct. Building is done here for both ways, so the caller gets an entry
  // that is already built and need not call Build. Unlike CreateCtrl, this method catches no
  // exceptions.
  if (entry) entry->Build();
  return entry;
}

// Menus are looked up without a hidden check; menu items of a hidden feature are turned down
// before the table is searched.
std::unique_ptr<CMenuEntry> CCtrCreator::CreateMenuEntryByName(HWND parent, INT32 kind, const std::string& name,
                                                               WORD firstCommandId) {
  if (kind == LayoutType_Menu) return FromNames(kMenuNames, m_info, m_dataMgr, parent, name, firstCommandId);
  if (kind != LayoutType_MenuItem || IsFeatureHidden(name)) return nullptr;
  return FromNames(kMenuItemNames, m_info, m_dataMgr, parent, name, firstCommandId);
}

std::unique_ptr<CMenuEntry> CCtrCreator::CreateMenuEntryByKind(HWND parent, INT32 kind, const std::string& name,
                                                               WORD firstCommandId) {
  switch (kind) {
    case LayoutType_Menu: return std::make_unique<CMenu>(m_info, m_dataMgr, parent, name, firstCommandId);
    case LayoutType_MenuItem: {
      // Tested again because null from CreateMenuEntryByName does not say whether the item was
      // hidden or just not listed. Without this test a hidden item would come back as a general
      // entry.
      if (IsFeatureHidden(name)) return nullptr;
      std::vector<std::string> actions;
      // The success of the query alone makes it an action; the values are not looked at. Otherwise
      // the entry is a list of items.
      if (AttributeValues(FeatureOf(name), "*Action:", actions))
        return std::make_unique<CMenuAction>(m_info, m_dataMgr, parent, name, firstCommandId);
      return std::make_unique<CMenuItems>(m_info, m_dataMgr, parent, name, firstCommandId);
    }
    case LayoutType_MenuSeparator: return std::make_unique<CMenuSeparator>(m_info, m_dataMgr, parent, name, firstCommandId);
    default: return nullptr;
  }
}

}  // namespace Otpf
