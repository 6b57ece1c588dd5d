// The trace log as the field switches it on: "Log" set in a test copy of
// the sample driver's ".cfg" file, device contexts opened and closed on the
// sample printer write their IN, OUT and time lines to the user's trace
// log, from inside the rendering plug-in module; a settings dump lists the
// properties of each context's devmode.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pal/base/machine.h"
#include "pf/common/Log.h"
#include "render/base/DriverFiles.h"
#include "render/base/TraceLog.h"
#include "render/engine/Escapes.h"
#include "render/plugin/PrivateEscapes.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include <windows.h>
#include <winspool.h>

namespace {

class TraceSamples : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(ottest::InstallSamplePrinter(W("Traced")), ERROR_SUCCESS);
    ottest::ScopedPrinter printer(W("Traced"), PRINTER_ACCESS_USE);
    WCHAR* cfg = Otrender::UtilFindDependentFile(printer.Get(), W(".cfg"));
    ASSERT_NE(cfg, nullptr);
    m_cfg = pal::MapPath(cfg);
    GlobalFree(cfg);
  }
  // The sample file's [Log] section holds "Log=0"; the test copy gets the
  // value in its place.
  void SetLogValue(const std::string& value) {
    std::ifstream in(m_cfg, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    in.close();
    const size_t at = text.find("\nLog=0");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 7, "\nLog=" + value);
    std::ofstream(m_cfg, std::ios::binary | std::ios::trunc) << text;
  }
  static std::string TraceText() {
    const WString folder = Otpf::CLog::GetDebugLogPath(Otrender::kTraceLogName);
    std::ifstream in(pal::MapPath((folder + Otrender::kTraceLogName).c_str()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string m_cfg;
};

TEST_F(TraceSamples, ContextsOpenedAndClosedWriteTheirCallLines) {
  SetLogValue("0x3");
  HDC first = CreateDCW(nullptr, W("Traced"), nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  DeleteDC(first);
  const std::string text = TraceText();
  EXPECT_NE(text.find("IN <<DrvEnablePDEV\nOUT>>DrvEnablePDEV RetValue = 0x"), std::string::npos) << text;
  EXPECT_NE(text.find("OUT>>DrvEnablePDEV -> Calling Time is "), std::string::npos) << text;
  EXPECT_NE(text.find("IN <<DrvDisablePDEV\n"), std::string::npos) << text;
  EXPECT_NE(text.find("OUT>>DrvDisablePDEV -> Calling Time is "), std::string::npos) << text;
}

TEST_F(TraceSamples, ASettingsDumpListsTheContextsDevmodeProperties) {
  SetLogValue("0x5");
  HDC dc = CreateDCW(nullptr, W("Traced"), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DeleteDC(dc);
  const std::string text = TraceText();
  // Every public property and every private one, from the context's own
  // devmode: the printer's name, portrait, the form, the model's name.
  const size_t dump = text.find("<OUTPUT DEVMODE>\n---");
  ASSERT_NE(dump, std::string::npos) << text;
  for (const char* line : {"[0x0001] = [Traced]\n", "[0x0007] = [1]\n", "[0x0013] = [A4]\n",
                           "[0x0103] = [OT MultiOffice 4500]\n", "[0x01e3] = ["})
    EXPECT_NE(text.find(line, dump), std::string::npos) << line << "\n" << text.substr(0, 2000);
  EXPECT_EQ(text.find("[0x001a]"), std::string::npos);  // ids 26 to 256 are none
}

TEST_F(TraceSamples, APrivateEscapeLeavesNoDrvEscapeLines) {
  SetLogValue("0x3");
  HDC dc = CreateDCW(nullptr, W("Traced"), nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  // The user-interface plug-in's escapes: the document start and a query.
  const DWORD start[2] = {1, 0};
  EXPECT_EQ(ExtEscape(dc, static_cast<int>(Otrender::QMFESC_DOCSTART), sizeof start,
                      reinterpret_cast<LPCSTR>(start), 0, nullptr),
            1);
  const DWORD jobData = Otrender::QMFESC_JOBDATA;
  EXPECT_EQ(ExtEscape(dc, static_cast<int>(Otrender::kEscQueryEscSupport), sizeof jobData,
                      reinterpret_cast<LPCSTR>(&jobData), 0, nullptr),
            1);
  const std::string privateOnly = TraceText();
  EXPECT_NE(privateOnly.find("IN <<DrvEnablePDEV"), std::string::npos) << privateOnly;
  EXPECT_EQ(privateOnly.find("DrvEscape"), std::string::npos) << privateOnly;
  // The engine's escapes are traced.
  const WORD technology = static_cast<WORD>(Otrender::kEscGetTechnology);
  EXPECT_EQ(ExtEscape(dc, static_cast<int>(Otrender::kEscQueryEscSupport), sizeof technology,
                      reinterpret_cast<LPCSTR>(&technology), 0, nullptr),
            4209);
  DeleteDC(dc);
  const std::string text = TraceText();
  EXPECT_NE(text.find("IN <<DrvEscape\n"), std::string::npos) << text;
  EXPECT_NE(text.find("OUT>>DrvEscape RetValue = 4209"), std::string::npos) << text;
}

}  // namespace
