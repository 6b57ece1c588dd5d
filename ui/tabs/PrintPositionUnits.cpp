/*
 * Resets the print-position settings through a command built for the button's owner, treating
 * missing UI info as a document sheet.
 */
#include "ui/tabs/PrintPositionUnits.h"

#include "ui/display/UICommandDefault.h"

namespace Otpf {

INT64 CButton_PrintPosition_Default::RunDefault() {
  const int sheetKind = m_uiInfo != nullptr ? m_uiInfo->sheetKind : Otui::kSheetKindDocument;
  return CUICmd_Default_PrintPosition(m_dataMgr, sheetKind, GetOwnerName(), m_uiInfo).Execute();
}

}  // namespace Otpf
