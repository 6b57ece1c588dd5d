#pragma once
// The constraint handlers that controls of the small dialogs make for
// themselves: each asks the sheet's handler first and then dims or hides
// its control by one setting of the model. Also how a control puts a
// handler of its own between its value holder and the sheet's handler.

#include <memory>
#include <string>

#include <windows.h>
#include "pf/constraint/CstHandler.h"
#include "pf/model/DataMgr.h"
#include "ui/display/CtrlBase.h"
#include "ui/display/ToolTip.h"

namespace Otpf {

// Replaces the wrapped handler's state by `state` when `feature` reads
// `option` (a failed read changes nothing).
class CCstHandler_OptionRule : public CCstHandler_Override {
 public:
  CCstHandler_OptionRule(ICstHandler* wrapped, IDataMgr* dataMgr, const char* feature, const char* option,
                         DWORD state)
      : CCstHandler_Override(wrapped), m_dataMgr(dataMgr), m_feature(feature), m_option(option), m_state(state) {}
  DWORD GetFeatureState(const std::string& feature) override;

 private:
  IDataMgr* m_dataMgr;
  const char* m_feature;
  const char* m_option;
  DWORD m_state;
};

// Dims while `feature` holds no text (a failed read holds none): the OK
// button of a dialog whose one field is that text.
class CCstHandler_NeedsText : public CCstHandler_Override {
 public:
  CCstHandler_NeedsText(ICstHandler* wrapped, IDataMgr* dataMgr, const char* feature)
      : CCstHandler_Override(wrapped), m_dataMgr(dataMgr), m_feature(feature) {}
  DWORD GetFeatureState(const std::string& feature) override;

 private:
  IDataMgr* m_dataMgr;
  const char* m_feature;
};

// How a control with a handler of its own is made: after the base's own
// making (units buttons and unit texts: the holder the base made is
// replaced), or in its place (an OK button: the holder, the window
// registered with the tool tip when one is given, and the control hidden,
// false, when its feature is not available).
enum class EOwnHandlerForm { AfterBase, InPlaceOfBase };

// A control whose value holder asks a handler of the control's own, made
// at the control's making and gone with the control.
template <class Base, class Handler, EOwnHandlerForm kForm = EOwnHandlerForm::AfterBase>
class CCtrlWithHandler : public Base {
 public:
  using Base::Base;
  ~CCtrlWithHandler() override {
    // The value holder asks the handler to the end: it goes first.
    this->SetInfo(nullptr);
  }
  bool Create(CToolTip* toolTip) override {
    if (this->HasInfo()) return true;
    if constexpr (kForm == EOwnHandlerForm::AfterBase) {
      if (!Base::Create(toolTip)) return false;
    }
    m_handler = std::make_unique<Handler>(this->m_dataMgr->GetConstraintHandler(), this->m_dataMgr);
    this->SetInfo(CDspInfo::Create(this->m_dataMgr, this->LayoutFeature(), m_handler.get()));
    if constexpr (kForm == EOwnHandlerForm::InPlaceOfBase) {
      if (toolTip != nullptr && this->GetWnd() != nullptr) toolTip->AddToolWndCallback(this->GetWnd());
      if (!this->IsAvailable()) {
        this->SetState(kCtrlStateHidden, nullptr);
        return false;
      }
    }
    return true;
  }
  Handler* GetHandler() const { return m_handler.get(); }

 private:
  std::unique_ptr<Handler> m_handler;
};

// Enables the dialog's control of the layout name `button` exactly when
// `text` is not empty (blanks count); nothing when the dialog lacks it.
void EnableWhenFilled(IDataMgr* dataMgr, HWND dialog, const char* button, const WString& text);

}  // namespace Otpf
