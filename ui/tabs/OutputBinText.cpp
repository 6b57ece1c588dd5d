#include "ui/tabs/OutputBinText.h"

#include <new>

#include "pf/constraint/CstHandler_OutputBin.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/model/DataMgr.h"

namespace Otpf {

CStaticText_OutputBin::CStaticText_OutputBin(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog,
                                             std::string name, std::string owner)
    : CStaticTextDescription(info, dataMgr, dialog, std::move(name), std::move(owner)) {}

CStaticText_OutputBin::~CStaticText_OutputBin() { m_outputBin.reset(); }

bool CStaticText_OutputBin::Create(CToolTip* toolTip) {
  if (m_info) return true;
  if (!m_outputBin) {
    ICstHandler* constraints = m_dataMgr->GetConstraintHandler();
    IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
    // Without the handler the bin is not checked: the text shows the stored
    // bin.
    if (constraints != nullptr && manager != nullptr)
      m_outputBin.reset(new (std::nothrow) CCstHandler_OutputBin(constraints, manager));
  }
  return CStaticTextDescription::Create(toolTip);
}

LRESULT CStaticText_OutputBin::Update() {
  if (m_outputBin) {
    // Only a bin the finisher settings require replaces the current one, as
    // the sheet's OK decides: the person's own choice of bin is kept.
    CFinalSolutionsInfo solutions;
    m_outputBin->FindRequiredSolutions(solutions);
    // Only a single clear proposal is taken, as a choice of the bin is
    // taken: the job header's tray word follows the bin here too, or the
    // sheet would show one tray and the job go to another.
    if (solutions.GetList().size() == 1) {
      const FeatureOptionPair& pair = solutions.GetList().front();
      ICstHandler* constraints = m_dataMgr->GetConstraintHandler();
      if (constraints == nullptr || !m_dataMgr->ApplyConstraintAction(pair.feature, pair.option, constraints))
        m_dataMgr->SetOptionString(pair.feature, pair.option);
    }
  }
  return CStaticTextDescription::Update();
}

}  // namespace Otpf
