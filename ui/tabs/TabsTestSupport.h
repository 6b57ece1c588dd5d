#pragma once
// For the dialog tests: a dialog of the sample sheet made by the factory
// and run as the sheet runs it, with the scripted user acting in it and
// the message boxes it shows kept by caption.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pal/base/utf.h"
#include "pal/user32/scripteduser.h"
#include "pf/model/DataQueries.h"
#include "ui/display/DisplayTestSupport.h"
#include "ui/display/DspCreator.h"
#include "ui/display/UICommand.h"

namespace ottest {

class SampleDialogTest : public SampleSheetTest {
 protected:
  void SetUp() override {
    SampleSheetTest::SetUp();
    pal::SetScriptedUser(&m_user);
    pal::ClearMessageBoxLog();
  }
  void TearDown() override {
    pal::SetScriptedUser(nullptr);
    CloseSampleSheet();
    SampleSheetTest::TearDown();
  }
  Otpf::IDataMgr& Data() { return m_object->DataMgr(); }
  std::string Option(const char* feature) {
    std::string option;
    Data().GetOptionString(feature, option);
    return option;
  }
  WString Wide(const char* feature) {
    WString text;
    GetOptionWide(Data(), feature, text);
    return text;
  }
  // Opens the dialog through the command a control's action runs; the
  // scene acts in it. IDOK or IDCANCEL.
  INT64 OpenDialog(const std::string& name, const std::function<void(pal::ScriptedUser&, HWND)>& scene,
                   bool permission = true) {
    std::unique_ptr<Otpf::CDspDlg> dialog = Otpf::CDspCreator().CreateDialog(SheetInfo(), &Data(), permission, name);
    EXPECT_NE(dialog, nullptr);
    if (dialog == nullptr) return 0;
    m_user.OnDialog(WString(), scene);
    return Otpf::RunControlDialogCommand(dialog.get(), &Data(), name, nullptr);
  }
  // The captions of the message boxes shown since the test began.
  static std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (const pal::MessageBoxRecord& box : pal::MessageBoxLog()) captions.push_back(pal::utf::ToUtf8(box.caption));
    return captions;
  }
  static WString TextOf(HWND window) {
    WCHAR text[300] = {};
    GetWindowTextW(window, text, 300);
    return text;
  }

  pal::ScriptedUser m_user;
};

}  // namespace ottest
