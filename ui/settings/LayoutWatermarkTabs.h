#pragma once
// The layout tab and the watermark and form tab: the watermark that a
// document brought along is reconciled with the user's list whenever either
// tab opens; the layout tab's page-layout buttons (a booklet is no button of
// its own: it follows "BookletLayout"), its image-order list with the
// two-up texts, and its booklet-finishing button.

#include <memory>
#include <string>

#include <windows.h>
#include "pf/model/DataMgr.h"
#include "ui/controls/Button.h"
#include "ui/controls/ComboBox.h"
#include "ui/display/DspInfo.h"
#include "ui/controls/RadioButtons.h"
#include "ui/display/DspTab.h"
#include "ui/display/WaterMarkList.h"

namespace Otpf {

// Reconciles "wmName" with the list: a name neither store holds becomes
// one of the user's watermarks while the list has room (message 32, first
// texts), else the watermark is cleared (message 32, second texts); a name
// that cannot be stored (blank, or longer than a stored name can be) is
// cleared the same way. A user's watermark whose settings differ from its
// stored copy asks (message 31): OK stores the settings, Cancel reloads the
// stored copy. An empty "wmName" shows nothing.
void CheckCurrentWatermark(IDataMgr& dataMgr, HWND owner, CWaterMarkList& list);

// Both tabs reconcile the watermark and set the preview back to the job's
// paper when they open.
class CTabLayoutWatermark : public CDspTab {
 public:
  using CDspTab::CDspTab;
  INT_PTR OnSetActive(CMsgInfo* msg) override;
};
class CTabWatermarkForm : public CDspTab {
 public:
  using CDspTab::CDspTab;
  INT_PTR OnSetActive(CMsgInfo* msg) override;
};

// The options of "PageLayout" but "Booklet". While "BookletLayout" is "On"
// the value stays "Booklet" whatever is chosen, so the buttons are greyed
// then: the booklet box is what ends a booklet here. Another layout is
// chosen through the constraints, as everywhere else.
class CDspInfo_PageLayout : public CDspInfo_Select {
 public:
  using CDspInfo_Select::CDspInfo_Select;
  bool SetFeature(const std::string& feature) override;
  bool UpdateState() override;
  bool WriteValue() override;
  bool SelectByCtrlIndex(CCstMessageCreator* creator, int visibleIndex) override;
};

// Two-up orders read as left-to-right and right-to-left: the texts for
// "Regular_Horz" and "Converse_Horz" while "MultipleUp" is "2Up".
class CDspInfo_ImageOrder : public CDspInfo_Select {
 public:
  CDspInfo_ImageOrder(IDataMgr* dataMgr, ICstHandler* model, WString twoUpRegular, WString twoUpConverse);
  const WString& GetOptionText(UINT index) const override;

 private:
  WString m_twoUpRegular;
  WString m_twoUpConverse;
};

class CRadioButtons_PageLayout : public CRadioButtons {
 public:
  using CRadioButtons::CRadioButtons;
  bool Create(CToolTip* toolTip) override;
};

class CComboBox_ImageOrder : public CComboBox {
 public:
  using CComboBox::CComboBox;
  bool Create(CToolTip* toolTip) override;
};

// Opens the booklet-finishing dialog; when the button's feature is dimmed
// afterwards, the focus goes to the control before it.
class CButton_OpenBookletFinishing : public CButton {
 public:
  using CButton::CButton;
  LRESULT OnCommand(CMsgInfo* msg) override;
};

// The layout tab's Defaults: the tab's own settings back to their defaults,
// as any Defaults button does.
class CButton_DefaultLayoutWatermark : public CButton {
 public:
  using CButton::CButton;
};

}  // namespace Otpf
