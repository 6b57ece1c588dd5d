// The light access works on devmodes from applications and documents and on
// layout tables from printer data that anyone with rights on the printer may
// have changed: whatever they hold, reads and writes stay inside the devmode.
//
// The input: a 16-bit length, that many bytes of a devmode layout table
// (without its head), then one full devmode. The sample printer is
// installed once per run.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>
#include "pf/common/CoreKind.h"
#include "pf/common/PrinterData.h"
#include "pf/description/DXDSingleton.h"
#include "pf/description/FeatureDataCache.h"
#include "pf/devmode/DMLiteAccess.h"
#include "pf/devmode/PrivateDevmode.h"
#include "tests/support/FuzzMachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

HANDLE g_printer = nullptr;
Otpf::CDeviceDescription_PlugIn* g_description = nullptr;

constexpr const char* kFeatures[] = {"DocEventCreateJobType", "JobType", "SecurePrintUserID", "PaperSize",
                                     "Copies", "InputBin", "NoSuchFeature"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ottest::UseFuzzMachineRoot("DMLiteAccess");
  if (ottest::InstallSamplePrinter(W("F")) != ERROR_SUCCESS) std::abort();
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  WString name = W("F");
  if (!OpenPrinterW(name.data(), &g_printer, &defaults)) std::abort();
  g_description = Otpf::CDXDSingleton::GetInstance()->GetDescription(g_printer);
  if (g_description == nullptr) std::abort();
  Otpf::WritePrinterDataDword(g_printer, nullptr, W("FeatureDataCache_ID"), g_description->GetStamp());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t tableSize = std::min<size_t>(static_cast<size_t>(data[0] | (data[1] << 8)), size - 2);
  const std::vector<BYTE> table(data + 2, data + 2 + tableSize);
  Otpf::WriteFeatureDataCache(g_printer, W("FeatureDataCache_Devmode"), table.data(),
                              static_cast<DWORD>(table.size()));
  // An exact copy, so that a read or write past its end is caught.
  std::vector<BYTE> bytes(data + 2 + tableSize, data + size);
  if (bytes.size() < sizeof(DEVMODEW)) return 0;
  auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
  if (devmode->dmSize + static_cast<size_t>(devmode->dmDriverExtra) > bytes.size()) return 0;
  BYTE* area = Otpf::FindOemPrivateDevmode(devmode, bytes.size(), Otpf::kCoreKindUnidrv);
  Otpf::CDMLiteAccess access(g_printer, g_description, devmode, area, nullptr, Otpf::kCoreKindUnidrv);
  access.LoadFeatureLayouts((data[0] & 1) != 0);
  for (const char* feature : kFeatures) {
    std::string option;
    INT32 number = 0;
    access.GetOptionText(feature, option);
    access.GetIntValue(feature, number);
    access.SetIntValue(feature, static_cast<INT32>(size));
    access.SetOptionText(feature, option);
  }
  return 0;
}
