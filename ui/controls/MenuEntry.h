#pragma once
// Menu entries as the control creator makes them: a menu, the items of a
// feature's options, an item that runs a feature's action, a separator.
// Each owns a range of command ids from its first one. Until menus are
// shown by the sheets these build nothing and track no choice.

#include <string>

#include "ui/controls/CtrlBase.h"

namespace Otpf {

class CMenuEntry : public CCtrlBase {
 public:
  CMenuEntry(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, WORD firstCommandId)
      : CCtrlBase(info, dataMgr, parent, std::move(name), 0), m_firstCommandId(firstCommandId) {}
  virtual void Build() {}
  WORD GetFirstCommandId() const { return m_firstCommandId; }

 protected:
  WORD m_firstCommandId;
};

class CMenu : public CMenuEntry {
 public:
  using CMenuEntry::CMenuEntry;
  // The entries of the menu's layout children.
  virtual void CreateItems() {}
  // Shows the menu at a screen point; true when a chosen item was handled.
  virtual bool Track(POINT) { return false; }
};

class CMenuItems : public CMenuEntry {
 public:
  using CMenuEntry::CMenuEntry;
};
class CMenuAction : public CMenuEntry {
 public:
  using CMenuEntry::CMenuEntry;
};
class CMenuSeparator : public CMenuEntry {
 public:
  using CMenuEntry::CMenuEntry;
};

// The help menu of a control: "MN_ContextMenu" with the control's topic.
class CContextMenu : public CMenu {
 public:
  CContextMenu(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, WORD firstCommandId,
               std::string topic)
      : CMenu(info, dataMgr, parent, std::move(name), firstCommandId), m_topic(std::move(topic)) {}
  const std::string& GetTopic() const { return m_topic; }

 private:
  std::string m_topic;
};

#define OTPF_MENU_ENTRY(Class, Base) \
  class Class : public Base {        \
   public:                           \
    using Base::Base;                \
  };
OTPF_MENU_ENTRY(CMenu_SPSelectPaper, CMenu)
OTPF_MENU_ENTRY(CMenuItems_PaperSize, CMenuItems)
OTPF_MENU_ENTRY(CMenuItems_InputBin, CMenuItems)
OTPF_MENU_ENTRY(CMenuItems_PaperInDevice, CMenuItems)
OTPF_MENU_ENTRY(CMenuItems_SPPaperInDevice, CMenuItems_PaperInDevice)
OTPF_MENU_ENTRY(CMenuItems_SPPaper, CMenuItems)
OTPF_MENU_ENTRY(CMenuItems_Watermark, CMenuItems)
OTPF_MENU_ENTRY(CMenuAction_TransparencySeparators, CMenuAction)
OTPF_MENU_ENTRY(CMenuAction_MixedSizeSettings, CMenuAction)
OTPF_MENU_ENTRY(CMenuAction_SeparatorsCovers, CMenuAction)
OTPF_MENU_ENTRY(CMenuAction_SPNoChange, CMenuAction)
OTPF_MENU_ENTRY(CMenuAction_SPTray8Inserter, CMenuAction)
OTPF_MENU_ENTRY(CMenuAction_NewWM, CMenuAction)
OTPF_MENU_ENTRY(CMenuAction_EditWM, CMenuAction)
OTPF_MENU_ENTRY(CMenuAction_DelWM, CMenuAction)
#undef OTPF_MENU_ENTRY

}  // namespace Otpf
