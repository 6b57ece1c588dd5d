#pragma once
// Pop-up menus described by the layout: a "*Menu:" holds "*MenuItem:" and
// "*MenuSeparator:" items and nested menus. Each entry is a control bound
// to its feature; it owns a contiguous range of command ids, [first, next),
// and the Win32 item records it made. A menu tree lives for one tracking:
// made, built, tracked and deleted by its maker. The Win32 menus exist only
// inside TrackPopup.

#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "ui/display/CtrlBase.h"

namespace Otpf {

// Menu states of the entries' value holders: 0 normal, 6 checked,
// 7 disabled, 8 hidden (the control states).
inline constexpr UINT kMenuItemMask = MIIM_STATE | MIIM_ID | MIIM_TYPE;            // 19
inline constexpr UINT kMenuTitleMask = MIIM_STATE | MIIM_ID | MIIM_TYPE | MIIM_SUBMENU;  // 23
// Command ids are 16-bit; 0 means "nothing chosen" to TrackPopupMenu.
inline constexpr UINT kLastMenuCommandId = 0xFFFF;

class CMenuEntry : public CCtrlBase {
 public:
  // One Win32 item: the record and the text its dwTypeData points at when
  // it is inserted.
  struct ItemRecord {
    MENUITEMINFOW info{};
    WString text;
    bool hasText = false;
  };

  // The entry's value holder is bound to its layout feature at once, so
  // that its state and options are known before it is built.
  CMenuEntry(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, WORD firstCommandId);

  virtual void Build() {}
  // One past the last id used; 0x10000 once the last id is taken.
  virtual UINT GetNextCommandId() const { return m_nextCommandId; }
  virtual BOOL InsertInto(HMENU menu);
  virtual bool OnCommand(UINT commandId) { return InRange(commandId); }
  // False, adding nothing, when the item's id would pass the last command
  // id; the entry then counts as overflowed and its maker leaves it out.
  virtual bool AddItem(UINT mask, UINT type, UINT state, const WString* text);
  virtual UINT StateToMenuState(int state) const;
  virtual bool PadToWidth(HWND window, int width);
  virtual void SetUp() {}

  WORD GetFirstCommandId() const { return m_firstCommandId; }
  bool IsOverflowed() const { return m_overflowed; }
  bool InRange(UINT commandId) const { return commandId >= m_firstCommandId && commandId < m_nextCommandId; }
  const std::vector<ItemRecord>& GetItemRecords() const { return m_records; }
  const WString& GetPaddedText() const { return m_text; }

  // Control messages do not reach menu entries.
  using CCtrlBase::OnCommand;

 protected:
  // The value holder read afresh: feature, state, options and value.
  void ReadInfo();

  WORD m_firstCommandId;
  UINT m_nextCommandId;
  bool m_overflowed = false;
  std::vector<ItemRecord> m_records;
  WString m_text;
};

class CMenu : public CMenuEntry {
 public:
  using CMenuEntry::CMenuEntry;
  ~CMenu() override;

  void Build() override;
  BOOL InsertInto(HMENU menu) override;
  bool OnCommand(UINT commandId) override;
  void SetUp() override;

  // Shows the menu at a screen point; true when a chosen item was taken.
  virtual bool TrackPopup(POINT point);
  // Below the window's lower left corner; a menu without a title is
  // widened to the window first.
  virtual bool TrackBelow(HWND window);
  virtual void CreateItems();
  virtual void DeleteItems();
  // The text of the menu's value, or its layout item's "Name" text when the
  // menu has no feature.
  virtual WString GetTitle();
  virtual std::vector<std::unique_ptr<CMenuEntry>>& GetEntryList() { return m_entries; }
  virtual void AddEntry(std::unique_ptr<CMenuEntry> entry);

  using CMenuEntry::OnCommand;

 protected:
  // The entry of one layout child, built; null when none is made (or its
  // ids would pass the last command id).
  std::unique_ptr<CMenuEntry> MakeChild(const std::string& child, INT32 kind);
  // Takes the entry's ids into the menu's range.
  void Adopt(std::unique_ptr<CMenuEntry> entry);
  // The layout children of the menu in document order; empty when none.
  std::vector<std::string> LayoutChildren();

  std::vector<std::unique_ptr<CMenuEntry>> m_entries;
  WString m_title;
};

// The help menu of a control ("MN_ContextMenu") or of a tree tab
// ("MN_AdvancedContextMenu"), with the topic of what it belongs to.
class CContextMenu : public CMenu {
 public:
  CContextMenu(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, WORD firstCommandId,
               std::string topic);
  void Build() override { CreateItems(); }
  void CreateItems() override;
  const std::string& GetTopic() const { return m_topic; }

 private:
  std::string m_topic;
};

// One item per shown option of the entry's feature.
class CMenuItems : public CMenuEntry {
 public:
  using CMenuEntry::CMenuEntry;
  void Build() override { SetUp(); }
  bool OnCommand(UINT commandId) override;
  void SetUp() override;
  virtual WString GetItemText(UINT index);
  virtual bool NeedsSeparatorAfter(UINT) { return false; }
  virtual UINT CommandToIndex(UINT commandId) { return commandId - m_firstCommandId; }

  using CMenuEntry::OnCommand;
};

// One item that runs the feature's "*Action:".
class CMenuAction : public CMenuEntry {
 public:
  using CMenuEntry::CMenuEntry;
  void Build() override { SetUp(); }
  bool OnCommand(UINT commandId) override;
  void SetUp() override;
  virtual WString GetText() { return MakeDisplayText(); }
  virtual UINT GetMenuState() { return StateToMenuState(GetState()); }

  using CMenuEntry::OnCommand;

 protected:
  WString m_itemText;
};

class CMenuActionHelp : public CMenuAction {
 public:
  CMenuActionHelp(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, WORD firstCommandId,
                  std::string topic)
      : CMenuAction(info, dataMgr, parent, std::move(name), firstCommandId), m_topic(std::move(topic)) {}
  bool OnCommand(UINT commandId) override;

  using CMenuAction::OnCommand;

 private:
  std::string m_topic;
};

// The versions item: an action without the open-dialog suffix.
class CMenuAction_OpenVersions : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  WString MakeDisplayText() override;
};

class CMenuSeparator : public CMenuEntry {
 public:
  using CMenuEntry::CMenuEntry;
  void Build() override { SetUp(); }
  void SetUp() override { AddItem(kMenuItemMask, MFT_SEPARATOR, 0, nullptr); }
};

}  // namespace Otpf
