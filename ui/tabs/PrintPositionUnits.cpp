#include "ui/tabs/PrintPositionUnits.h"

#include "ui/display/UICommandDefault.h"

namespace Otpf {

// The holders ask the handlers: they go first.
CRadioButtons_PrintPositionUnits::~CRadioButtons_PrintPositionUnits() { m_info.reset(); }

bool CRadioButtons_PrintPositionUnits::Create(CToolTip* toolTip) {
  if (HasInfo()) return true;
  if (!CRadioButtons_Units::Create(toolTip)) return false;
  m_handler = std::make_unique<CCstHandler_PrintPositionUnits>(m_dataMgr->GetConstraintHandler(), m_dataMgr);
  SetInfoWithHandler(*this, m_handler.get());
  return true;
}

CStaticText_PrintPositionUnits::~CStaticText_PrintPositionUnits() { m_info.reset(); }

bool CStaticText_PrintPositionUnits::Create(CToolTip* toolTip) {
  if (HasInfo()) return true;
  if (!CCtrlBase::Create(toolTip)) return false;
  m_handler = std::make_unique<CCstHandler_PrintPositionUnits>(m_dataMgr->GetConstraintHandler(), m_dataMgr);
  SetInfoWithHandler(*this, m_handler.get());
  return true;
}

INT64 CButton_PrintPosition_Default::RunDefault() {
  const int sheetKind = m_uiInfo != nullptr ? m_uiInfo->sheetKind : Otui::kSheetKindDocument;
  return CUICmd_Default_PrintPosition(m_dataMgr, sheetKind, GetOwnerName(), m_uiInfo).Execute();
}

}  // namespace Otpf
