#pragma once
// The page-list box of the add-inserts and add-exceptions dialogs: a page
// list is checked when the box loses the focus and at OK, a refused one is
// explained and never written, and the dialogs' OK buttons stay disabled
// while a needed list is empty. Also the constraint handler that disables
// the insert placement and the page lists while several rows are edited.

#include <memory>
#include <string>

#include "pf/constraint/CstHandler.h"
#include "ui/controls/Button.h"
#include "ui/controls/ComboBox.h"
#include "ui/display/DspInfo.h"
#include "ui/controls/EditBox.h"

namespace Otui {
class CSystemUIInfo;
}

namespace Otpf {

// What ValidatePages answers.
enum SPPagesResult {
  kSPPagesAccepted = 0,
  kSPPagesBadCharacter = 1,
  kSPPagesNoDigit = 2,
  kSPPagesOutOfRange = 3,
  kSPPagesReversedRange = 4,
  kSPPagesTwoOpenBounds = 5,
};

// Reports the features it guards as disabled while several rows of the
// sheet's job list are edited at once; otherwise the wrapped handler's state.
class CCstHandler_InsertOptions : public CCstHandler_Override {
 public:
  CCstHandler_InsertOptions(ICstHandler *wrapped, Otui::CSystemUIInfo *uiInfo)
      : CCstHandler_Override(wrapped), m_uiInfo(uiInfo) {}
  DWORD GetFeatureState(const std::string &feature) override;

 private:
  Otui::CSystemUIInfo *m_uiInfo;
};

// Where the inserts go; disabled while several inserts are edited.
class CComboBox_InsertOptions : public CComboBox {
 public:
  using CComboBox::CComboBox;
  ~CComboBox_InsertOptions() override;
  bool Create(CToolTip *toolTip) override;

 private:
  std::unique_ptr<CCstHandler_InsertOptions> m_handler;
};

// The page list's text with the lowest and highest page of its feature.
class CDspInfo_Pages : public CDspInfo_Text {
 public:
  using CDspInfo_Text::CDspInfo_Text;
  bool SetFeature(const std::string &feature) override;
  int GetMaxValue() const override { return m_maxPage; }
  int GetMinValue() const override { return m_minPage; }

 private:
  int32_t m_maxPage = 0;
  int32_t m_minPage = 0;
};

class CEditBox_Pages : public CEditBox {
 public:
  using CEditBox::CEditBox;
  ~CEditBox_Pages() override;

  bool Create(CToolTip *toolTip) override;
  void ApplyState() override;
  bool Validate() override;
  LRESULT OnEditUpdate(CMsgInfo *msg) override;
  LRESULT OnKillFocus(CMsgInfo *msg) override;
  // 0 accepts the text; SPPagesResult names the refusals.
  virtual int ValidatePages(const WString &text);
  // The message explaining a refusal; nothing for 0 or an unknown result.
  void ShowPagesError(int result);

 private:
  // Puts the stored list back into the box and explains the refusal.
  void Refuse(int result);

  std::unique_ptr<CCstHandler_InsertOptions> m_handler;
};

// The OK button of the add-inserts and add-exceptions dialogs.
class CButton_AddSPPages : public CButton {
 public:
  using CButton::CButton;
  void ApplyState() override;
};

}  // namespace Otpf
