#pragma once
// The output bin on the tray/output tab: the description of the current
// bin, kept in line with the finisher: when the finishing settings need
// another bin than the one chosen, the bin is moved at the text's next
// update; a bin chosen that the finisher allows stays.

#include <memory>
#include <string>

#include "ui/controls/StaticText.h"

namespace Otpf {

class CCstHandler_OutputBin;

class CStaticText_OutputBin : public CStaticTextDescription {
 public:
  CStaticText_OutputBin(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name, std::string owner);
  ~CStaticText_OutputBin() override;

  bool Create(CToolTip* toolTip) override;
  LRESULT Update() override;

  CCstHandler_OutputBin* GetOutputBinHandler() const { return m_outputBin.get(); }

 private:
  std::unique_ptr<CCstHandler_OutputBin> m_outputBin;
};

}  // namespace Otpf
