#pragma once
// The entries of the paper menu: the paper sizes (a separator before the
// custom forms), the trays with the paper the device reports in each, and
// the items that open the mixed-size, separators-and-covers and
// transparency-separators dialogs, checked while what they set is on.

#include <string>

#include "ui/display/Menu.h"

namespace Otpf {

class CMenuItems_PaperSize : public CMenuItems {
 public:
  using CMenuItems::CMenuItems;
  ~CMenuItems_PaperSize() override = default;

  // "SpecifySize" opens its dialog and selects nothing; any other size is
  // selected with constraint resolution.
  bool OnCommand(UINT commandId) override;
  // The option's text; the custom size's with its width and length.
  WString GetItemText(UINT index) override;
  // One separator between the last shown standard size and the first
  // custom form that follows it.
  bool NeedsSeparatorAfter(UINT index) override;
  // The shown option's position: the separator holds an id of its own.
  UINT CommandToIndex(UINT commandId) override;

  WORD GetSeparatorId() const { return m_separatorId; }

  using CMenuItems::OnCommand;

 private:
  // The "FormType" of an option of "PaperSize"; false when it cannot be
  // read.
  bool ReadFormType(UINT index, LONG& type);

  WORD m_separatorId = 0;
};

class CMenuItems_InputBin : public CMenuItems {
 public:
  CMenuItems_InputBin(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name,
                      WORD firstCommandId);
  ~CMenuItems_InputBin() override = default;

  // A tray's name, " - " and the paper the device reports in it.
  WString GetItemText(UINT index) override;

 private:
  WString m_sharedNames;
};

class CMenuAction_TransparencySeparators : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  ~CMenuAction_TransparencySeparators() override = default;
  UINT GetMenuState() override;
};

class CMenuAction_MixedSizeSettings : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  ~CMenuAction_MixedSizeSettings() override = default;
  UINT GetMenuState() override;
};

class CMenuAction_SeparatorsCovers : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  ~CMenuAction_SeparatorsCovers() override = default;
  UINT GetMenuState() override;
};

}  // namespace Otpf
