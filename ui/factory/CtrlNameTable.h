#pragma once
// The name tables of the tabs and dialogs: for each control name the
// description's layouts use, the class the creator makes and the arguments
// it passes beyond the common four (UI info, data manager, parent window,
// control name). The rows live in CtrlNameTable.def, group by group in the
// order the creator consults them.
//
// A row is live when its class exists, pending while the tab or dialog that
// gives the class its behaviour is not built yet: a pending name makes the
// row's base class, with the row's arguments, when that base is built, and
// goes on to the layout kind's generic class otherwise. The classes of names that no row gives a
// class of its own (the base class of the name's prefix + "_" + the rest of
// the name, e.g. "CMB_D001_AccountingSystem" gives CComboBox_AccountingSystem)
// are generated from the rows at build time.

#include <memory>
#include <span>
#include <string>

#include <windows.h>
#include "pf/model/DataMgr.h"
#include "ui/display/CtrlBase.h"
#include "ui/controls/ListBox.h"
#include "ui/common/SystemUIInfo.h"

namespace Otpf {

// Shared objects a wrapper refers to without owning them.
enum CtrlKeeps : unsigned {
  kKeepsNothing = 0,
  kKeepsWatermarkList = 1u << 0,      // the data manager's watermark list
  kKeepsFormsStore = 1u << 1,         // the forms store of the sheet's device model manager
  kKeepsSavedSettingsList = 1u << 2,  // the user data's saved-settings list and name limits
  kKeepsUserData = 1u << 3,           // the calling dialog's saved-settings cache
};

// Objects made for a wrapper and deleted with it.
enum CtrlOwns : unsigned {
  kOwnsNothing = 0,
  kOwnsDrawingInfo = 1u << 0,             // a drawing-information object of its own
  kOwnsSecurityMarkingHandler = 1u << 1,  // over the sheet's printer and device model manager
};

// What a row passes beyond the common four. Each family reads the fields it
// takes; a field a row does not state keeps the family's default.
struct CtrlArgs {
  static constexpr int kFamilyStyle = -1;

  int style = kFamilyStyle;
  const char* display = nullptr;     // null: the calling display's name
  const char* summaryBox = nullptr;  // a summary button's companion edit box
  int places = 1;                    // decimal spin boxes: decimal places,
  int scale = 10;                    // model value per shown unit,
  bool convertUnits = true;          // and whether inches and points show too
  bool autoPaper = false;            // a tray list's "Auto" row shows paper information
  int iconX = 0;                     // click icons: the icon's place at 96 dpi
  int iconY = 0;
  CIconicListBox::Metrics iconList{};
  int direction = 0;                 // 0 moves a page up, 1 down
  const char* orientation = nullptr;
  const char* bitmapKey = nullptr;   // the options' picture attribute, when not "*Bitmap:"
  unsigned keeps = kKeepsNothing;
  unsigned owns = kOwnsNothing;
};

// Everything a row's class is made from.
struct CtrlMaking {
  Otui::CSystemUIInfo* info;
  IDataMgr* dataMgr;
  HWND parent;
  const std::string& name;
  const std::string& display;
  // The calling dialog's user data (for the edit-settings dialog, its
  // saved-settings cache); null when it has none.
  void* userData = nullptr;
};

using CtrlMaker = std::unique_ptr<CCtrlBase> (*)(const CtrlMaking& making, const CtrlArgs& args);

struct CtrlNameRow {
  int group;
  const char* name;
  const char* className;
  const char* baseName;
  // The row holds only when this feature's current option is this one
  // (null: always). A name's rows are tried in order.
  const char* whenFeature;
  const char* whenOption;
  CtrlArgs args;
  CtrlMaker make;  // null while the class is pending
  // While the class is pending: the maker of its base when the base is
  // built, null otherwise (and for a live row).
  CtrlMaker makeBase;
};

struct CtrlNameGroup {
  int number;
  bool needsUserData;  // holds no name when the creator has no user data
};

std::span<const CtrlNameRow> CtrlNameRows();
std::span<const CtrlNameGroup> CtrlNameGroups();

// The row that decides a name's class with the model as it is, or null
// when no group holds the name (or its group needs user data and there is
// none). Pending rows are returned too: their make is null, their makeBase
// makes the base they stand on until their own class is built.
const CtrlNameRow* FindCtrlNameRow(const std::string& name, IDataMgr* dataMgr, bool haveUserData);

}  // namespace Otpf
