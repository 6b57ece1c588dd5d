#pragma once
// The paper summary: a read-only box that tells in words which paper the
// job uses (size, mixed sizes, colour, type, tray with the paper the device
// reports in it, covers, separators and transparency separators). The
// Paper/Output tab's box drops the paper menu when it gets the focus.

#include <memory>
#include <string>

#include "ui/controls/EditBox.h"

namespace Otpf {

class CEditBox_PaperSummary : public CEditBox_Summary {
 public:
  CEditBox_PaperSummary(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name);
  ~CEditBox_PaperSummary() override;

  LRESULT Update() override;
  void UpdateStateDisplay() override;
  // The text is the model's, never written back.
  LRESULT OnEditUpdate(CMsgInfo*) override { return 1; }
  LRESULT OnKillFocus(CMsgInfo*) override { return 1; }
  // "MN_SelectPaper" for the tab's box, none while the tab's select-paper
  // button is disabled; none for the dialogs' boxes.
  void GetMenuName(std::string& name) override;

  // The summary's text for the current settings, lines joined by CR LF;
  // the trays' shared paper names are collected afresh first.
  WString BuildSummaryText();

 protected:
  // One line each; false when the line is not shown.
  virtual bool BuildFeatureLine(const std::string& feature, WString& line);
  virtual bool BuildMixedSizeLine(WString& line);
  virtual bool BuildTrayLine(WString& line);
  virtual bool BuildCoverLine(const std::string& switchFeature, const std::string& trayFeature, UINT label,
                              WString& line);
  virtual bool BuildTransparencySeparatorLine(WString& line);
  // The bracket texts around "NumberInSequence" after a tab paper's text.
  virtual void AppendTabSequenceNumber(const std::string& option, WString& text);
  // What the device reports loaded in the tray: size, colour and type.
  virtual bool GetTrayPaperInfo(const std::string& tray, WString& text);
  virtual bool GetTrayPaperSizeText(const std::string& feature, WString& text);
  virtual bool GetTrayPaperTypeText(const std::string& feature, WString& text);
  virtual bool GetTrayPaperColorText(const std::string& feature, WString& text);

 private:
  // A display text in this control's variant.
  WString Variant(const WString& text);
  // A numbered description string in this control's variant, without its
  // accelerator marks.
  WString Label(UINT number);
  // The display name (variant) of a feature's current option; the option
  // itself in `option`.
  WString CurrentOptionText(const std::string& feature, std::string* option = nullptr);
  // The tray's name and, when the device reports its paper, the paper in
  // brackets.
  void AppendTrayWithPaper(const std::string& tray, const WString& name, WString& line);
  // The bypass tray's paper type with its tab number.
  void AppendBypassPaperType(const std::string& typeFeature, WString& line);
  WString Bracketed(const WString& text);

  std::unique_ptr<CDspInfo> m_inputBin;
  WString m_sharedNames;
};

}  // namespace Otpf
