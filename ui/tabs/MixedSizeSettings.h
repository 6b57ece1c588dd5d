#pragma once
// The mixed-size settings dialog: mixed-size printing switched on, the
// orientation of the pages on the paired paper and the finishing of the
// mixed job, with the paired paper, a text that tells how the pages turn,
// and a picture of the result. Its "IsOpenMixSizeDialog" flag lets the
// description's constraints tell the dialog's choices from the tabs'.

#include <string>

#include "ui/controls/StaticText.h"
#include "ui/display/DspCreator.h"

namespace Otpf {

class CDlgMixedSizeSettings : public CDspDlgWithOpenFlag {
 public:
  CDlgMixedSizeSettings(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
      : CDspDlgWithOpenFlag(info, dataMgr, std::move(name), permission, "IsOpenMixSizeDialog") {}

  // Four staples cannot be kept for a mixed job on the RZL devices: the
  // user is told before the controls appear (nothing is changed).
  INT_PTR OnInitDialog(CMsgInfo* msg) override;
  INT_PTR OnOK(CMsgInfo* msg) override;
  INT_PTR OnCancel(CMsgInfo* msg) override;
};

// The paired paper of the job's "PaperSize": the feature's name goes to
// the label, the pair's display name to the text itself (empty without a
// pair).
class CStaticText_MixPageSize : public CStaticText {
 public:
  using CStaticText::CStaticText;
  LRESULT Update() override;
  int GetTitleId() const override { return CCtrlBase::GetTitleId(); }
  void SetTitleFont() override { CCtrlBase::SetTitleFont(); }
  HWND GetTextWnd() const override { return GetTitleWnd(); }
};

// Which of the two information texts (the display names of
// "MixSizeInfo_A" and "MixSizeInfo_B") tells how the pages of the job turn.
class CStaticText_MixPageInfo : public CStaticText {
 public:
  using CStaticText::CStaticText;
  LRESULT Update() override;

  virtual bool IsSmallPaper(const std::string& paper);
  virtual bool IsBigPaper(const std::string& paper);
  virtual bool IsPortraitOrLandscape(const std::string& value);
  virtual bool SetInfoText(const WString& text);
  virtual bool ShowSmallPaperInfo(const std::string& imageRotation);
  virtual bool ShowBigPaperInfo(const std::string& imageRotation);

 private:
  // Chooses A or B: `swapped` when the job's orientation is `orientation`
  // and the paired pages' is the other one.
  bool ShowPaperInfo(const std::string& imageRotation, const char* orientation, const char* paired);
  std::string Read(const char* feature);
  WString InfoText(const char* feature);
};

}  // namespace Otpf
