#pragma once
// The Advanced Configuration tab: the tree tab of
// "TAB_T008_AdvancedConfiguration" on the device sheet. Over the plain tree
// it sets the devmode-emulation switch from the driver's configuration file,
// shows unit texts behind its numbers, lists the TrueType font substitution
// table as one drop-down row per TrueType font (stored on Apply), keeps
// items of the user's own settings ("*OEMDataType:" "EXTERNAL") usable
// without permission, and gives the page its context menu.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/tabs/DspTreeTab.h"

namespace Otpf {

class CFontSubstitute;

// The UserItemID of a font substitution row.
inline constexpr DWORD kFontRowItemId = 102;

// The Advanced Configuration page's window: its context menu.
class CAdvancedConfigurationTabSubClass : public CTreeTabSubClass {
 public:
  CAdvancedConfigurationTabSubClass(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, HWND page)
      : CTreeTabSubClass(info, dataMgr, std::move(name)), m_page(page) {}
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  [[maybe_unused]] HWND m_page;
};

class CDspAdvancedConfiguration : public CDspTreeTab {
 public:
  CDspAdvancedConfiguration(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission);
  ~CDspAdvancedConfiguration() override;

  LONG OnApplyNow(PCPSUICBPARAM block) override;
  LONG OnSelChanged(PCPSUICBPARAM block) override;
  LONG OnItemFocus(PCPSUICBPARAM block) override;
  bool Init() override;
  OPTTYPE* CreateNumberOptType(const std::string& feature) override;
  bool AddNode(const std::string& name, bool forced) override;
  bool ResetToDefaults() override;
  DWORD GetNoPermissionFlags(const std::string& feature, DWORD state, BYTE type) override;
  void CreateTabSubClass(HWND page) override;
  virtual void AddFontTableItems();
  virtual OPTTYPE* CreateFontOptType(OPTITEM& item);
  // The position of the font's current substitute among the choices; 0
  // (no substitution) when it has none or it is not among them.
  LONG FindSubstituteIndex(const WString& trueTypeFont);

  const std::vector<WString>& GetSubstituteChoices() const { return m_choices; }
  CFontSubstitute* GetFontTable() const { return m_fontTable.get(); }

 private:
  static bool IsFontRow(const OPTITEM& item) { return item.UserItemID == kFontRowItemId && item.UserData == 0; }
  void FillChoices();
  void SetDevmodeEmulationSwitch();
  void SetItemTreeName();

  std::map<std::string, WString> m_units;
  std::unique_ptr<CFontSubstitute> m_fontTable;
  std::vector<WString> m_choices;
  std::vector<WString> m_trueTypeFonts;
};

// The item tree's name: the first "%s" of the root's "Name" text replaced
// by the printer's name, at most 255 characters and never ending inside a
// surrogate pair; the printer's name alone when the text is empty. The text
// is no format: other '%' signs stay as they are.
WString MakeItemTreeName(const WString& nameText, const WString& printerName);

}  // namespace Otpf
