/*
 * Builds the table from control names to the functions that make the controls, and looks names up
 * in it. The .def file is included three times under different macros: to declare the bases of
 * pending rows, to fill kRows and to fill kGroups. Each maker a row holds is an instance of
 * MakeCtrl, directly or through LiveMaker, and MakeCtrl chooses the constructor call from the
 * class's type at compile time. FindCtrlNameRow only selects a row; its caller then runs make or
 * makeBase with the row's args. The tables are constant, so returned rows and spans stay valid for
 * the whole program.
 */
#include "ui/factory/CtrlNameTable.h"

#include <exception>
#include <type_traits>

#include "ui/controls/ComboBox_InputBinAndPaperInfo.h"
#include "ui/controls/Controls.h"
#include "ui/factory/CtrlNameRuleClasses.h"
#include "ui/controls/NupBookletBitmap.h"
#include "ui/settings/EditSetting.h"
#include "ui/settings/FavoriteSaveSetting.h"
#include "ui/settings/FavoriteTree.h"
#include "ui/settings/CustomForm.h"
#include "ui/settings/CustomFormList.h"
#include "ui/settings/LayoutWatermarkTabs.h"
#include "ui/settings/ProFileSettings.h"
#include "ui/settings/SaveLoadSetting.h"
#include "ui/settings/WatermarkEditor.h"
#include "ui/settings/WatermarkPreview.h"
#include "ui/settings/WatermarkSelection.h"
#include "ui/specialpages/SPAddCovers.h"
#include "ui/specialpages/SPNoChange.h"
#include "ui/specialpages/SPPageList.h"
#include "ui/specialpages/SPPaperSelection.h"
#include "ui/specialpages/SPTabControls.h"
#include "ui/tabs/About.h"
#include "ui/tabs/Accounting.h"
#include "ui/tabs/AddressDialogs.h"
#include "ui/tabs/BasicControls.h"
#include "ui/tabs/BookletCreation.h"
#include "ui/tabs/CreepControls.h"
#include "ui/tabs/DeviceQuery.h"
#include "ui/tabs/EnterUserDetails.h"
#include "ui/tabs/FavoriteSelection.h"
#include "ui/tabs/FaxTool.h"
#include "ui/tabs/FinishingDialogs.h"
#include "ui/tabs/FinisherSummary.h"
#include "ui/tabs/FinishingBitmap.h"
#include "ui/tabs/FinishingSummary.h"
#include "ui/tabs/PaperOutput.h"
#include "ui/tabs/PaperSize.h"
#include "ui/tabs/PaperSummary.h"
#include "ui/tabs/PerfectBinding.h"
#include "ui/tabs/PerfectBindingViews.h"
#include "ui/tabs/Poster.h"
#include "ui/tabs/PosterBooklet.h"
#include "ui/tabs/PrintMargins.h"
#include "ui/tabs/PrintPositionUnits.h"
#include "ui/tabs/FontSize.h"
#include "ui/tabs/FormBrowse.h"
#include "ui/tabs/GraphicsControls.h"
#include "ui/tabs/GraphicsPreviews.h"
#include "ui/tabs/HeaderFooter.h"
#include "ui/tabs/InstallableOptions.h"
#include "ui/tabs/MixBitmap.h"
#include "ui/tabs/MixedSizeSettings.h"
#include "ui/tabs/OutputBinText.h"
#include "ui/tabs/SecurePrint.h"
#include "ui/tabs/SeparatorsCovers.h"
#include "ui/tabs/TabMarginShift.h"
#include "ui/tabs/WatermarkForm.h"
#include "ui/tabs/ZoomInfo.h"

namespace Otpf {
namespace {

// The sentinel is -1 so that a row can state 0 and have it kept: with a family style of 3, a
// stated 0 gives 0 and an unstated style gives 3.
int FamilyStyle(const CtrlArgs& args, int family) {
  return args.style == CtrlArgs::kFamilyStyle ? family : args.style;
}

// The families differ in what they take after the common four; a class
// takes what its family takes.
template <class T>
std::unique_ptr<CCtrlBase> MakeCtrl(const CtrlMaking& m, const CtrlArgs& a) {
  const std::string display = a.display != nullptr ? std::string(a.display) : m.display;
  // The first matching branch wins, so the narrow families stand before the general ones: a
  // favorites button is also a CButton and would lose its list in the plain button branch.
  // Branches not taken are discarded for T, so T needs only the constructor its own branch calls.
  // The keeps flag says what userData points to; without the flag the class gets null.
  if constexpr (std::is_base_of_v<CEditComboBox_Favorite_PS, T> || std::is_base_of_v<CButton_DeleteSetting, T> ||
                std::is_base_of_v<CButton_FavoriteOk_PS, T>) {
    // The save and load dialogs' controls borrow the dialog's list of names
    // and name limits, its user data.
    auto* favorites =
        (a.keeps & kKeepsSavedSettingsList) != 0 ? static_cast<CDspFavoriteInfo*>(m.userData) : nullptr;
    // Only the buttons of this family take a style and display name; for the others those fields
    // of a row have no effect.
    if constexpr (std::is_base_of_v<CButton, T>)
      return std::make_unique<T>(m.info, m.dataMgr, m.parent, m.name, FamilyStyle(a, 0), display, favorites);
    else
      return std::make_unique<T>(m.info, m.dataMgr, m.parent, m.name, favorites);
  } else if constexpr (std::is_base_of_v<CTreeView_Favorite, T> || std::is_base_of_v<CListBox_FavoriteList, T> ||
                       std::is_base_of_v<CEditBox_FavoriteField, T> || std::is_base_of_v<CButton_FavoriteAction, T>) {
    // The edit-settings dialog's controls read the dialog's cache, its user
    // data.
    auto* cache = (a.keeps & kKeepsUserData) != 0 ? static_cast<CFavoriteDataCache*>(m.userData) : nullptr;
    // The default style differs within the family: 0 for the button, 3 for the tree, list and edit
    // box.
    if constexpr (std::is_base_of_v<CButton, T>)
      return std::make_unique<T>(m.info, m.dataMgr, m.parent, m.name, FamilyStyle(a, 0), display, cache);
    else
      return std::make_unique<T>(m.info, m.dataMgr, m.parent, m.name, FamilyStyle(a, 3), cache);
  } else if constexpr (std::is_base_of_v<CButtonSummary, T>) {
    // A row without a companion box passes empty text, so the constructor is not handed a null
    // pointer.
    return std::make_unique<T>(m.info, m.dataMgr, m.parent, m.name, display,
                               a.summaryBox != nullptr ? a.summaryBox : "");
  } else if constexpr (std::is_constructible_v<T, Otui::CSystemUIInfo*, IDataMgr*, HWND, std::string, int, std::string,
                                               int>) {
    // The buttons that move a selection, by their direction.
    return std::make_unique<T>(m.info, m.dataMgr, m.parent, m.name, FamilyStyle(a, 0), display, a.direction);
  } else if constexpr (std::is_base_of_v<CButton, T>) {
    // Buttons arrive here only if they cannot be built with a trailing int. Giving a button such a
    // parameter moves it to the branch above, where it receives the direction.
    return std::make_unique<T>(m.info, m.dataMgr, m.parent, m.name, FamilyStyle(a, 0), display);
  } else if constexpr (std::is_base_of_v<CStaticText, T>) {
    // A title's style is its own.
    if constexpr (std::is_constructible_v<T, Otui::CSystemUIInfo*, IDataMgr*, HWND, std::string, std::string, int>)
      return std::make_unique<T>(m.info, m.dataMgr, m.parent, m.name, display, FamilyStyle(a, 0));
    else
      return std::make_unique<T>(m.info, m.dataMgr, m.parent, m.name, display);
  } else if constexpr (std::is_base_of_v<CEditBox_ImageShiftSummary, T>) {
    return std::make_unique<T>(m.info, m.dataMgr, m.parent, m.name, a.places);
  } else if constexpr (std::is_base_of_v<CSpinEditBox_PrintMargins, T>) {
    // Tested before CEditBox_Decimal, whose call would drop the orientation.
    return std::make_unique<T>(m.info, m.dataMgr, m.parent, m.name, a.places, a.scale, a.convertUnits, a.orientation);
  } else if constexpr (std::is_base_of_v<CEditBox_Decimal, T>) {
    // With the defaults of 1 place and scale 10, a model value of 125 is shown as 12.5.
    return std::make_unique<T>(m.info, m.dataMgr, m.parent, m.name, a.places, a.scale, a.convertUnits);
  } else if constexpr (std::is_base_of_v<CComboBox_SelectFavoriteName, T>) {
    // A list whose entries' icons come from another attribute.
    auto made = std::make_unique<T>(m.info, m.dataMgr, m.parent, m.name);
    // Set while the pointer still has type T, before the return converts it to the base. Without a
    // key the class keeps its own attribute.
    if (a.bitmapKey != nullptr) made->SetIconAttribute(a.bitmapKey);
    return made;
  } else if constexpr (std::is_base_of_v<CComboBox_InputBinAndPaperInfo, T>) {
    return std::make_unique<T>(m.info, m.dataMgr, m.parent, m.name, a.autoPaper);
  } else if constexpr (std::is_base_of_v<CClickIconCtrl, T>) {
    // The position is passed on as the row states it, for 96 dpi; no scaling happens here.
    return std::make_unique<T>(m.info, m.dataMgr, m.parent, m.name, a.iconX, a.iconY);
  } else if constexpr (std::is_base_of_v<CIconicListBox, T>) {
    return std::make_unique<T>(m.info, m.dataMgr, m.parent, m.name, a.iconList);
  } else if constexpr (std::is_base_of_v<CEditBox, T> &&
                       std::is_constructible_v<T, Otui::CSystemUIInfo*, IDataMgr*, HWND, std::string>) {
    // An edit box's further numbers (a value box's scale) keep their
    // defaults: none of them is a style.
    return std::make_unique<T>(m.info, m.dataMgr, m.parent, m.name);
  } else if constexpr (std::is_constructible_v<T, Otui::CSystemUIInfo*, IDataMgr*, HWND, std::string, int>) {
    // The styled families: radio-button groups, sliders, time pickers,
    // static controls and views take style 3, check boxes 0.
    return std::make_unique<T>(m.info, m.dataMgr, m.parent, m.name,
                               FamilyStyle(a, std::is_base_of_v<CCheckBox, T> ? 0 : 3));
  } else {
    // Classes that reach this point get only the common four, so args on their rows have no
    // effect. A class that cannot be built from those four fails to compile here.
    return std::make_unique<T>(m.info, m.dataMgr, m.parent, m.name);
  }
}

// A live row's class must stand under the base the row names.
template <class T, class Base>
std::unique_ptr<CCtrlBase> LiveMaker(const CtrlMaking& m, const CtrlArgs& a) {
  // Also holds when T and Base are the same class, so a row may name a base as its own class.
  static_assert(std::is_base_of_v<Base, T>, "a row's class derives from the base it names");
  return MakeCtrl<T>(m, a);
}

}  // namespace

// The bases of the pending rows, declared so that a row can name one that
// is not built yet; a built one is declared again here, harmlessly.
#define OT_CTRL_GROUP(number, needsUserData)
#define OT_CTRL_LIVE(...)
#define OT_CTRL_LIVE_WHEN(...)
// Only the base is declared; cls is used just as text, so a pending class needs no declaration.
// This pass has to stay outside the unnamed namespace, since a class declared in there would be a
// new type and not the one from the headers.
#define OT_CTRL_PENDING(group, name, cls, base, ...) class base;
#define OT_CTRL_PENDING_WHEN(group, name, feature, option, cls, base, ...) class base;
#define OT_CTRL_RULE(...)
#include "ui/factory/CtrlNameTable.def"

namespace {

// A class is built when its definition is seen: the headers above hold
// every built control class.
template <class T, class = void>
struct IsBuilt : std::false_type {};
// sizeof is ill-formed for a class that is only declared, so this specialization drops out and the
// false one above applies. The answer is fixed at first use, so a control's header has to be
// included before this point.
template <class T>
struct IsBuilt<T, std::void_t<decltype(sizeof(T))>> : std::true_type {};

// What a pending row makes meanwhile: its base, when that is a built
// control class that can stand alone.
template <class Base>
constexpr CtrlMaker PendingBaseMaker() {
  // This test stands alone on the outside because the inner traits need a complete class. Joined
  // with && in one condition, they would be instantiated for an undefined base too.
  if constexpr (IsBuilt<Base>::value) {
    if constexpr (std::is_base_of_v<CCtrlBase, Base> && !std::is_abstract_v<Base>) return &MakeCtrl<Base>;
  }
  // Reached for a base that is undefined, abstract or not a control.
  return nullptr;
}

#define OT_CTRL_GROUP(number, needsUserData)
// The variadic part fills CtrlArgs, so a row that states nothing there gets the defaults.
#define OT_CTRL_LIVE(group, name, cls, base, ...) \
  {group, name, #cls, #base, nullptr, nullptr, CtrlArgs{__VA_ARGS__}, &LiveMaker<cls, base>, nullptr},
#define OT_CTRL_LIVE_WHEN(group, name, feature, option, cls, base, ...) \
  {group, name, #cls, #base, feature, option, CtrlArgs{__VA_ARGS__}, &LiveMaker<cls, base>, nullptr},
// make stays null, which is how a caller tells a pending row from a live one.
#define OT_CTRL_PENDING(group, name, cls, base, ...) \
  {group, name, #cls, #base, nullptr, nullptr, CtrlArgs{__VA_ARGS__}, nullptr, PendingBaseMaker<base>()},
#define OT_CTRL_PENDING_WHEN(group, name, feature, option, cls, base, ...) \
  {group, name, #cls, #base, feature, option, CtrlArgs{__VA_ARGS__}, nullptr, PendingBaseMaker<base>()},
// Joins the class name from its parts: base CListBox with rest Sample would give the text
// "CListBox_Sample" and the maker for class CListBox_Sample. Such rows carry default args and no
// condition.
#define OT_CTRL_RULE(group, name, base, rest) \
  {group, name, #base "_" #rest, #base, nullptr, nullptr, CtrlArgs{}, &LiveMaker<base##_##rest, base>, nullptr},

// Rows keep the order of the .def file, and the lookup depends on it.
constexpr CtrlNameRow kRows[] = {
#include "ui/factory/CtrlNameTable.def"
};

// In this pass only the group lines leave anything behind; every row macro expands to nothing.
#define OT_CTRL_GROUP(number, needsUserData) {number, needsUserData},
#define OT_CTRL_LIVE(...)
#define OT_CTRL_LIVE_WHEN(...)
#define OT_CTRL_PENDING(...)
#define OT_CTRL_PENDING_WHEN(...)
#define OT_CTRL_RULE(...)

constexpr CtrlNameGroup kGroups[] = {
#include "ui/factory/CtrlNameTable.def"
};

// A number with no group entry counts as not needing user data.
bool GroupNeedsUserData(int number) {
  for (const CtrlNameGroup& group : kGroups)
    if (group.number == number) return group.needsUserData;
  return false;
}

// A failed call, another option and a standard exception all give false, so a feature the model
// cannot answer for just makes its conditional row not apply.
bool OptionIs(IDataMgr* dataMgr, const char* feature, const char* option) {
  std::string current;
  try {
    return SUCCEEDED(dataMgr->GetOptionString(feature, current)) && current == option;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::span<const CtrlNameRow> CtrlNameRows() { return kRows; }

std::span<const CtrlNameGroup> CtrlNameGroups() { return kGroups; }

// Names match exactly, in table order. If a name has a row for option "On" followed by an
// unconditional one, a current option of "Off" skips the first and returns the second.
const CtrlNameRow* FindCtrlNameRow(const std::string& name, IDataMgr* dataMgr, bool haveUserData) {
  for (const CtrlNameRow& row : kRows) {
    if (name != row.name) continue;
    // Returns instead of going on, so a name first met in a group that needs user data is not
    // looked for in later groups.
    if (!haveUserData && GroupNeedsUserData(row.group)) return nullptr;
    // The data manager is asked only for rows with a condition; an unconditional row is returned
    // without touching it.
    if (row.whenFeature == nullptr || OptionIs(dataMgr, row.whenFeature, row.whenOption)) return &row;
  }
  // Also reached when the name has rows but none of their conditions hold.
  return nullptr;
}

}  // namespace Otpf
