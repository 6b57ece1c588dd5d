/*
 * Joins the value check (1) and the state check (2) into refresh flags.
 */
#include "ui/controls/ListView.h"

namespace Otpf {

int CListView::CheckChanges() {
  if (!m_info) return 0;
  const bool value = IsValueChanged();
  const bool state = m_info->UpdateState();
  return (value ? 1 : 0) | (state ? 2 : 0);
}

}  // namespace Otpf
