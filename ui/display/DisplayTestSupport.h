#pragma once
// For the display and command tests: a sample printer's document sheet,
// opened in-process through the plug-in as the core opens it.

#include <gtest/gtest.h>

#include <memory>

#include "ui/shell/OemUISheetTestSupport.h"
#include "ui/shell/OemUITestSupport.h"
#include "ui/shell/PropSheet.h"

namespace ottest {

class SampleSheetTest : public OemUIPrinterTest {
 protected:
  // Installs "Office" on the driver and initialises the plug-in's sheet.
  void OpenSampleSheet(const WCHAR* driver = kSampleDriver) {
    m_printer = Install(W("Office"), driver);
    OpenInstalledSheet();
  }
  // The sheet of the printer installed already (its installed files may
  // have been changed meanwhile).
  void OpenInstalledSheet() {
    m_core = std::make_unique<OemUISheetDouble>(m_printer, W("Office"), DM_USER_DEFAULT);
    ASSERT_EQ(m_core->Send(m_object.get(), PROPSHEETUI_REASON_INIT), S_OK);
  }
  void CloseSampleSheet() {
    if (m_core) m_core->Send(m_object.get(), PROPSHEETUI_REASON_DESTROY);
    m_core.reset();
  }
  Otui::CSystemUIInfo* SheetInfo() { return &m_object->Sheet()->Context(); }

  HANDLE m_printer = nullptr;
  OemUIRef m_object;
  std::unique_ptr<OemUISheetDouble> m_core;
};

}  // namespace ottest
