#pragma once
// The finishing summary: a read-only box of the Paper/Output tab that tells
// in words how the output is finished (staple, punch, folding, Z-fold of
// half sheets, collation); it drops the finishing menu when it gets the
// focus.

#include <string>

#include "ui/controls/EditBox.h"

namespace Otpf {

class CEditBox_FinishingSummary : public CEditBox_Summary {
 public:
  using CEditBox_Summary::CEditBox_Summary;

  LRESULT Update() override;
  void UpdateStateDisplay() override;
  LRESULT OnEditUpdate(CMsgInfo*) override { return 1; }
  LRESULT OnKillFocus(CMsgInfo*) override { return 1; }
  // "MN_SelectFinishing", none while the tab's select-finishing button is
  // disabled.
  void GetMenuName(std::string& name) override;

  // The summary's text for the current settings, lines joined by CR LF.
  WString BuildSummaryText();

 protected:
  // One line each; false when the line is not shown.
  virtual bool BuildStapleLine(WString& line);
  virtual bool BuildPunchLine(WString& line);
  virtual bool BuildFoldingLine(WString& line);
  virtual bool BuildZFoldLine(WString& line);
  virtual bool BuildCollateLine(WString& line);

 private:
  WString Variant(const WString& text);
  // A staple or punch line: the option's name and, without mixed sizes,
  // the position's text on the next line.
  bool BuildPositionLine(const std::string& feature, const char* none, const std::string& positionFeature,
                         WString& line);
};

}  // namespace Otpf
