// The device-configuration module is an outside module: whatever codes,
// values, texts and tray records it answers, the query's rules turn them
// into options of the features the description offers, or into none, and
// never read past what the module was given to fill.
//
// The module is scripted: each of its answers takes the next of the
// fuzzer's bytes. The facade offers every feature a few options.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/common/TextHelpers.h"
#include "tests/support/FuzzInput.h"
#include "tests/support/FuzzMachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "ui/printtime/ADCInfomationControl.h"

namespace {

ottest::FuzzInput g_input;

LONG Long() { return static_cast<LONG>(g_input.Word()); }
// An answer's code: mostly success, sometimes "no value" or another.
LONG Code() {
  const uint8_t byte = g_input.Byte();
  return byte < 200 ? 0 : byte < 240 ? 5 : byte;
}

void* const kHandle = reinterpret_cast<void*>(0x5eed);

void* WINAPI OpenDevice(LPCSTR, LPCSTR, LPVOID) { return g_input.Byte() == 0xFF ? nullptr : kHandle; }
LONG WINAPI CloseDevice(void* handle) { return handle == kHandle ? 0 : 2; }
LONG WINAPI SetAttribute(void*, LPCSTR, const void*) { return Code(); }
LONG WINAPI SelectDevice(void*, HWND, LPCSTR, LPCSTR, LPCSTR) { return Code(); }
LONG WINAPI GetValueBoolean(void*, LPCSTR, WORD, SHORT* value) {
  const LONG code = Code();
  *value = static_cast<SHORT>(g_input.Byte() % 3);
  return code;
}
LONG WINAPI GetValueInteger(void*, LPCSTR, WORD, LONG* value) {
  const LONG code = Code();
  *value = Long();
  return code;
}
// Writes the whole buffer, terminated or not, as outside code may.
LONG WINAPI GetValueString(void*, LPCSTR, WORD, char* value) {
  const LONG code = Code();
  const size_t length = g_input.Byte();
  for (size_t i = 0; i < Otui::kAdcTextBytes; ++i) value[i] = i < length ? static_cast<char>(g_input.Byte()) : 'x';
  return code;
}
LONG WINAPI TrayCount(void*, LONG* count) {
  const LONG code = Code();
  *count = static_cast<LONG>(g_input.Byte() % 12) - 1;
  return code;
}
// The record's sizes and texts from the input, the rest of it zero.
LONG FillTray(BYTE* record, size_t bytes) {
  const LONG code = Code();
  std::memset(record, 0, bytes);
  for (size_t at : {size_t{8}, size_t{12}, size_t{552}}) {
    if (at + 4 > bytes) continue;
    const LONG value = Long();
    std::memcpy(record + at, &value, 4);
  }
  for (size_t at : {size_t{424}, size_t{488}}) {
    const size_t length = g_input.Byte() % 80;
    for (size_t i = 0; i < length && at + i < bytes; ++i) record[at + i] = g_input.Byte();
  }
  return code;
}
LONG WINAPI Tray(void*, WORD, BYTE* record) { return FillTray(record, Otui::kAdcTrayRecordBytes); }
LONG WINAPI TrayEx(void*, WORD, BYTE* record) { return FillTray(record, Otui::kAdcTrayRecordExBytes); }

constexpr char kModule[] = "otadc.dll";

// Every feature offers the same options, the installable options are the
// rules' features, and every write is taken.
class OfferingDataMgr : public ottest::DataMgrDouble {
 public:
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    if (feature == "NetworkAddress") {
      option = "192.0.2.7";
    } else if (feature == "CommunityName") {
      option = "vellum";
    } else {
      option = "None";
    }
    return S_OK;
  }
  HRESULT SetOptionString(const std::string&, const std::string&) override { return S_OK; }
  HRESULT SetOption(const char*, const char*, DWORD*) override { return S_OK; }
  HRESULT GetOptionList(const char* feature, const char* const** names, DWORD* count, DWORD) override {
    if (std::string(feature) == "InstallableOptionList")
      return handedOut.options.List(
          std::vector<std::string>{"HardDisk", "DuplexOption", "MailboxTray", "PhonebookExpansion", "FinisherType",
                                   "InputTrayUnit", "HolePunching", "MaxBooklet", "FrontCreep", "RomVersion",
                                   "InstalledMemory", "OffsetCatchTray"},
          names, count);
    return handedOut.options.List(
        std::vector<std::string>{"None", "True", "False", "Option1", "Option2", "Custom1", "A4", "Letter", "Plain",
                                 "White"},
        names, count);
  }
  HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& text) override {
    if (attribute == "*DriverADCDLL:") {
      text = kModule;
    } else if (attribute == "*SysObjectID:") {
      text = "1.3.6.1.4.1.62841.1.1.2";
    } else {
      return E_FAIL;
    }
    return S_OK;
  }
  HANDLE GetPrinter() override { return printer; }
  bool GetResourceDlls(const std::string&, WString& list) override {
    list = W("otstr.dll");
    return true;
  }
  bool LoadStringFromList(const WString&, UINT id, WString& text) override { return LoadDescriptionString(id, text); }
  bool LoadDescriptionString(UINT, WString& text) override {
    text = W("1033");
    return true;
  }
  bool CollectOptionStates(ULONG_PTR, DWORD, const std::string&, Otpf::CCstOptionsInfo&) override { return true; }
  bool SearchFinalSolutions(ULONG_PTR, DWORD, const std::string&, const std::string&,
                            Otpf::CFinalSolutionsInfo&) override {
    return true;
  }

  HANDLE printer = nullptr;
};

HANDLE g_printer = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& root = ottest::UseFuzzMachineRoot("adcinfomation");
  // A dependent file names the driver's folder, where the module is looked for.
  std::filesystem::create_directories(root + "/package");
  std::ofstream(root + "/package/otres.dll") << "resources";
  std::atexit([] {
    if (g_printer != nullptr) ClosePrinter(g_printer);
  });
  g_printer = ottest::InstallFuzzPrinter(root, W("Fuzz Printer"));
  pal::RegisterInProcessModule(
      kModule, {pal::Export("OTZADC_OpenDevice", OpenDevice), pal::Export("OTZADC_CloseDevice", CloseDevice),
                pal::Export("OTZADC_SetAttribute", SetAttribute), pal::Export("OTZADC_SelectDevice", SelectDevice),
                pal::Export("OTZADC_GetValueBoolean", GetValueBoolean),
                pal::Export("OTZADC_GetValueInteger", GetValueInteger),
                pal::Export("OTZADC_GetValueString", GetValueString),
                pal::Export("OTZADC_GetNumberOfInputTrayInfo", TrayCount),
                pal::Export("OTZADC_GetInputTrayInfo", Tray),
                pal::Export("OTZADC_GetNumberOfInputTrayInfoEx", TrayCount),
                pal::Export("OTZADC_GetInputTrayInfoEx", TrayEx)});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  g_input = ottest::FuzzInput(data + 1, size - 1);
  OfferingDataMgr dataMgr;
  dataMgr.printer = g_printer;
  Otui::CADCInfomationControl query(nullptr, &dataMgr);
  std::string address;
  // Full, address-only and quick queries.
  query.Execute(1 + data[0] % 3, address);
  return 0;
}
