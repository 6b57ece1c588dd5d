#pragma once
// The Advanced tab: the tree tab of "TAB_T007_Advanced". Over the plain tree
// it hides a few features through its own constraint handler, keeps the
// document-option node a heading, lists below the detail node the features
// that no layout of the sheet shows, shows the copies unit, opens the
// offset-stacking dialogs, applies the paper-source rule of an
// application's own document properties, puts three push buttons of its
// own below the tree and turns security marking off when its module cannot
// work.

#include <map>
#include <memory>
#include <string>

#include "pf/constraint/CstHandler.h"
#include "ui/controls/Button.h"
#include "ui/tabs/DspTreeTab.h"

namespace Otpf {

// Hides "RESDLL" and "PageRegion" always, and "UseDocumentMonitor" when the
// document-monitor client is not there; asks the wrapped handler about
// everything else.
class CCstHandler_Brindle : public CCstHandler_Override {
 public:
  CCstHandler_Brindle(ICstHandler* wrapped, bool docMonAvailable)
      : CCstHandler_Override(wrapped), m_docMonAvailable(docMonAvailable) {}
  ~CCstHandler_Brindle() override;
  DWORD GetFeatureState(const std::string& feature) override;
  bool IsDocMonAvailable() const { return m_docMonAvailable; }

 private:
  bool m_docMonAvailable;
};

// A push button that the tab makes itself on the common UI's page: it has
// no template control behind its layout item, so it carries its window and
// id.
class CButton_Advanced : public CButton {
 public:
  CButton_Advanced(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND page, std::string name, std::string owner,
                   int ctrlId, HWND window);
  ~CButton_Advanced() override;
  HWND GetWnd() const override { return m_ownWindow; }
  HWND GetTitleWnd() const override { return m_ownWindow; }
  int GetCtrlId() const override { return m_ownCtrlId; }
  int GetTitleId() const override { return m_ownCtrlId; }
  // The page languages "PS" and "PCL" reset through the other kind of reset.
  INT64 RunDefault() override;

 private:
  int m_ownCtrlId;
  HWND m_ownWindow;
};

// The Advanced page's window: its three own buttons and its context menu.
class CAdvancedTabSubClass : public CTreeTabSubClass {
 public:
  // Makes the buttons on the page at once.
  CAdvancedTabSubClass(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, HWND page);
  ~CAdvancedTabSubClass() override;
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  bool IsPushButtonItem(HWND window) override { return m_buttons.count(window) != 0; }

  const std::map<HWND, std::unique_ptr<CButton_Advanced>>& GetButtons() const { return m_buttons; }

 private:
  void CreateButtons();
  void CreateButton(const std::string& control, const POINT& at, int width, int height, int ctrlId);
  CButton_Advanced* FindButton(HWND window) const;

  HWND m_page;
  std::map<HWND, std::unique_ptr<CButton_Advanced>> m_buttons;
};

class CDspAdvanced : public CDspTreeTab {
 public:
  CDspAdvanced(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission);
  ~CDspAdvanced() override;

  LONG OnSelChanged(PCPSUICBPARAM block) override;
  LONG OnExtPush(PCPSUICBPARAM block) override;
  LONG OnInitTreeView(PCPSUICBPARAM block) override;
  LONG OnItemFocus(PCPSUICBPARAM block) override;
  bool Init() override;
  OPTTYPE* CreateNumberOptType(const std::string& feature) override;
  bool AddNode(const std::string& name, bool forced) override;
  void CreateTabSubClass(HWND page) override;
  // Runs once, on the first activation of the page.
  void CheckSealwrightPlugin();

  const WString& GetCopiesUnit() const { return m_copiesUnit; }
  CCstHandler_Brindle* GetHidingHandler() const { return m_hidingHandler.get(); }

 private:
  // The dialog that the current "OffsetStacking" value opens; empty when
  // none does or the value cannot be read.
  std::string OffsetStackingDialog();
  void ApplyPaperSourceRule(HWND page);

  WString m_copiesUnit;
  std::unique_ptr<CCstHandler_Brindle> m_hidingHandler;
};

}  // namespace Otpf
