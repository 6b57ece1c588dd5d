#pragma once
// The form controls: the browse buttons that pick a form file for a
// background form or a form overlay, the form-name box and the
// form-overlay-name box (also on the watermark and form page).

#include <string>

#include "ui/controls/Button.h"
#include "ui/controls/EditBox.h"

namespace Otpf {

// The feature a browse button fills: "FormName" for the background form's
// button, "FormOverlayName" for the overlay's, none for another.
std::string FormFeatureOfButton(const std::string& button);

class CButton_BrowseForm : public CButton {
 public:
  using CButton::CButton;
  LRESULT OnCommand(CMsgInfo* msg) override;
  // Picks a file until one is taken or the person cancels; stores its
  // folder in "FormFolder" and its name, less the extension, in the
  // button's form feature.
  virtual void Browse();
  // Both empty, or the folder and the name within their features'
  // "*MaxLength:" (a feature without one has no limit) and the name in
  // characters the device takes.
  virtual bool IsValidSelection(const WString& folder, const WString& name);
};

// An empty form name is refused under the device's own page language.
class CEditBox_FormName : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
  bool IsLengthValid(const WString& text) override;
  void ShowValueError() override;
};

// Leaving the box stores a text that passes its check without a word; one
// that does not waits for the dialog's check, which names it and puts the
// last stored text back. Keys typed here are the box's own, never the
// dialog's hot keys.
class CEditBox_FormOverlayName : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
  LRESULT OnKillFocus(CMsgInfo* msg) override;
  void ShowValueError() override;
  LRESULT HandleHotKey(CMsgInfo* msg) override;
};

}  // namespace Otpf
