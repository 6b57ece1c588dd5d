/*
 * Create reads the creep sizes of normal and thick paper once and keeps each with a flag that its
 * read succeeded. Every later refresh or choice writes the kept size of the selected paper into
 * "CreepSize", so Create has to run first. The margin box shares none of this state and only
 * widens its range.
 */
#include "pf/model/DataQueries.h"
#include "ui/tabs/CreepControls.h"

namespace Otpf {

bool CComboBox_CreepPaperType::Create(CToolTip* toolTip) {
  LONG size = 0;
  if (SUCCEEDED(GetOptionInt(*m_dataMgr, "NormalPaperCreepSize", size))) {
    m_normalSize = size;
    m_normalKnown = true;
  }
  if (SUCCEEDED(GetOptionInt(*m_dataMgr, "ThickPaperCreepSize", size))) {
    m_thickSize = size;
    m_thickKnown = true;
  }
  return CComboBox::Create(toolTip);
}

void CComboBox_CreepPaperType::ApplyStoredSize() {
  if (!m_info) return;
  const std::string& paper = m_info->GetOptionKey(m_info->GetSelIndex());
  if (paper == "Normal" && m_normalKnown)
    SetOptionInt(*m_dataMgr, "CreepSize", m_normalSize);
  else if (paper == "Thick" && m_thickKnown)
    SetOptionInt(*m_dataMgr, "CreepSize", m_thickSize);
}

void CComboBox_CreepPaperType::ApplyState() {
  ApplyStoredSize();
  CCtrlBase::ApplyState();
}

LRESULT CComboBox_CreepPaperType::OnSelChange(CMsgInfo* msg) {
  // The base takes the new choice first, because ApplyStoredSize reads the selection back from the
  // holder.
  const LRESULT result = CComboBox::OnSelChange(msg);
  ApplyStoredSize();
  return result;
}

void CSpinEditBox_CreepMarginSize::GetRange(int& maximum, int& minimum) {
  maximum = ToDisplay(GetMaxValue());
  minimum = ToDisplay(GetMinValue());
  int magnitude = 0;
  for (int scale = GetTextScale(); scale >= 10; scale /= 10) ++magnitude;
  const int places = GetDecimalPlaces();
  if (places >= magnitude) return;
  // With a scale of 100 the magnitude is 2: one shown place gives a half of 5, none gives 50.
  int half = 5;
  for (int i = 0; i < magnitude - places - 1; ++i) half *= 10;
  for (int* bound : {&maximum, &minimum}) {
    if (*bound > 0) *bound += half;
    if (*bound < 0) *bound -= half;
  }
}

}  // namespace Otpf
