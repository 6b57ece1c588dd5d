// Requests come from an outside program: whatever a block's head, sizes,
// item entries, names and offsets claim, the escape interface object reads
// and writes only inside the bytes the escape handed in, and answers a
// result or leaves the block alone.
//
// One object over a printer of the sample model is opened once; each input
// is one request block of exactly the input's size.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "pal/printcore/printcore.h"
#include "pf/common/CoreKind.h"
#include "pf/ddm/DdmEscapeInterface.h"
#include "pf/ddm/DdmEscapeTestSupport.h"
#include "tests/support/FuzzMachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

HANDLE g_printer = nullptr;
IUnknown* g_helper = nullptr;
Otpf::CDdmEscapeInterface* g_object = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ottest::UseFuzzMachineRoot("DdmEscapeInterface");
  if (ottest::InstallSamplePrinter(W("F")) != ERROR_SUCCESS) std::abort();
  WString name = W("F");
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  if (!OpenPrinterW(name.data(), &g_printer, &defaults)) std::abort();
  if (!escapetest::StoreSampleDevmode(g_printer, Otpf::kCoreKindUnidrv)) std::abort();
  if (pal::printcore::CreateCoreHelper(g_printer, nullptr, IID_IPrintCoreHelperUni, reinterpret_cast<void**>(&g_helper),
                                       nullptr) != S_OK) {
    std::abort();
  }
  std::vector<BYTE> create = escapetest::MakeRequest(0, 1000, 0);
  g_object = Otpf::CDdmEscapeInterface::Create(g_printer, g_helper, Otpf::kDdmEscape, create.data(),
                                               static_cast<DWORD>(create.size()));
  if (g_object == nullptr) std::abort();
  g_object->SetStores(std::make_unique<escapetest::StoresDouble>(std::make_shared<escapetest::StoresDouble::Record>()));
  std::vector<BYTE> open = escapetest::MakeRequest(0, 1001, 0);
  if (!g_object->Dispatch(g_helper, Otpf::kDdmEscape, open.data(), static_cast<DWORD>(open.size()), false) ||
      escapetest::ResultOf(open) != 1) {
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  // An exact copy, so that a read or write past the input is caught.
  std::vector<BYTE> block(data, data + size);
  std::vector<BYTE> before = block;
  const bool recognised =
      g_object->Dispatch(g_helper, Otpf::kDdmEscape, block.data(), static_cast<DWORD>(block.size()), false);
  if (!recognised && block != before) std::abort();
  if (size < 16 && recognised) std::abort();
  return 0;
}
