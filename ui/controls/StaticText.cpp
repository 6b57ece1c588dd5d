/*
 * Brings a page's static texts up to date with the data manager. An update checks for changes
 * first and applies the state last, whether or not a text was written in between. The description
 * and unit variants differ in where their text comes from and in when it is written.
 */
#include "ui/controls/StaticText.h"

#include <vector>

#include "pal/base/utf.h"

namespace Otpf {
namespace {

// The string resources of the unit names.
struct UnitNameRow {
  const char* units;
  UINT stringId;
};
constexpr UnitNameRow kUnitNameRows[] = {
    {"Millimeter", 13093},
    {"Inches", 13094},
    {"Point", 35235},
};

}  // namespace

LRESULT CStaticText::Update() {
  if (CheckChanges() != 0) SetText();
  ApplyState();
  return 1;
}

int CStaticTextDescription::CheckChanges() {
  int changes = CCtrlBase::CheckChanges();
  const std::string feature = GetFeatureName();
  std::string option;
  if (FAILED(m_dataMgr->GetOptionString(feature, option))) return changes;
  std::vector<std::string> values;
  WString text;
  // A failed or empty read leaves `text` empty, so an option without a description clears the
  // previous one.
  if (SUCCEEDED(m_dataMgr->GetOptionAttributeValues(feature, option, "*Description:", values)) && !values.empty())
    text = pal::utf::ToUtf16(values.front());
  if (text != GetDisplayText()) {
    SetDisplayText(text);
    changes |= 1;
  }
  return changes;
}

LRESULT CStaticText_Units::Update() {
  // The result is dropped because the units can change while the text's own feature does not.
  CheckChanges();
  WString text;
  std::string units;
  if (SUCCEEDED(m_dataMgr->GetOptionString("Units", units)))
    for (const UnitNameRow& row : kUnitNameRows)
      if (units == row.units) {
        if (!m_dataMgr->LoadDescriptionString(row.stringId, text)) text.clear();
        break;
      }
  // Id 0 could name another control of the dialog.
  if (m_ctrlId != 0) SetDlgItemTextW(m_dialog, m_ctrlId, text.c_str());
  ApplyState();
  return 1;
}

LRESULT CStaticControl::Update() {
  CheckChanges();
  if (m_info) m_info->UpdateState();
  ApplyState();
  return 1;
}

}  // namespace Otpf
