// Devmodes come from applications and documents: whatever their sizes,
// offsets and heads claim, the lookup of the private devmode, its conversion
// and the merge's validation read and write only inside the buffers.
//
// The input is one full devmode (public part, the core's part and the
// plug-in's block); its first byte chooses the core and the plug-in kind.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "pf/common/CoreKind.h"
#include "pf/devmode/DevmodeHandler.h"
#include "pf/devmode/PrivateDevmode.h"
#include "tests/support/FuzzMachineRoot.h"
#include "tests/support/ModelDoubles.h"

namespace {

// A description that holds nothing.
class EmptyDescription : public Otpf::CDeviceDescription_PlugIn {
 public:
  HRESULT GetValueList(const Otpf::DxdNodeRef*, std::vector<std::string>&, const char*, bool) override { return E_FAIL; }
  HRESULT GetValueArray(const Otpf::DxdNodeRef*, Otpf::DxdValueArray*, DWORD*, const char*, bool) override { return E_FAIL; }
  HRESULT FindNodeByValue(const Otpf::DxdNodeRef*, Otpf::DxdNodeRef*, const char*, const char*) override { return E_FAIL; }
  HRESULT FindNode(const Otpf::DxdNodeRef*, Otpf::DxdNodeRef*, const char*, DWORD) override { return E_FAIL; }
  HRESULT GetValue(const Otpf::DxdNodeRef*, const char**, DWORD*) override { return E_FAIL; }
  HRESULT GetKeywordValue(const Otpf::DxdNodeRef*, const char**, DWORD*, const char*, DWORD) override { return E_FAIL; }
};

// No spooler behind it: the size is fixed and the paper check answers "On".
class FuzzHandler : public Otpf::CDevmodeHandler {
 public:
  FuzzHandler(DWORD plugInKind, DWORD coreKind)
      : CDevmodeHandler(reinterpret_cast<HANDLE>(0x7FFF0001), plugInKind, coreKind) {}
  DWORD GetPrivateDevmodeSize() override { return 96; }

 protected:
  Otpf::CDeviceDescription_PlugIn* BindDescription() override { return &m_description; }
  std::unique_ptr<Otpf::CDMLiteAccess> CreateLiteAccess(Otpf::CDeviceDescription_PlugIn*, DEVMODEW*,
                                                        BYTE*) override {
    auto access = std::make_unique<ottest::FakeLiteAccess>();
    access->options["ChangePaperInfoHandling"] = "On";
    return access;
  }

 private:
  EmptyDescription m_description;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ottest::UseFuzzMachineRoot("DevmodeHandler");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const BYTE choice = data[0];
  // Exact copies, so that a read or write past the end is caught.
  std::vector<BYTE> input(data + 1, data + size);
  std::vector<BYTE> output(input);
  const DWORD core = (choice & 1) != 0 ? Otpf::kCoreKindPostScript : Otpf::kCoreKindUnidrv;
  auto* devmode = reinterpret_cast<DEVMODEW*>(input.data());
  BYTE* block = Otpf::FindOemPrivateDevmode(devmode, input.size(), core);
  if (block == nullptr) {
    // Still a public part to merge into: the block is taken where the driver
    // part would begin, as a core that wrote no offset would give it.
    if (input.size() < sizeof(DEVMODEW) || devmode->dmSize + static_cast<size_t>(devmode->dmDriverExtra) >
                                                  input.size()) {
      return 0;
    }
  }
  std::vector<BYTE> privateOut(96 + (choice >> 4), 0);
  FuzzHandler handler((choice & 2) != 0 ? Otpf::kPlugInKindRender : Otpf::kPlugInKindUi, core);
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.pPublicDMIn = devmode;
  param.pPublicDMOut =
      output.size() >= sizeof(DEVMODEW) ? reinterpret_cast<DEVMODEW*>(output.data()) : nullptr;
  if (param.pPublicDMOut != nullptr && param.pPublicDMOut->dmSize > output.size()) param.pPublicDMOut = nullptr;
  param.pOEMDMIn = block;
  param.pOEMDMOut = privateOut.data();
  param.cbBufSize = static_cast<DWORD>(privateOut.size());
  if (block != nullptr) std::memcpy(privateOut.data(), block, std::min<size_t>(Otpf::kPrivateDevmodeHeadSize, privateOut.size()));
  handler.ConvertDevmode(&param);
  handler.ValidateDevmode(&param);
  const Otpf::OEM_PRIVATE_DEVMODE_HEAD head = Otpf::ReadPrivateDevmodeHead(privateOut.data());
  if (head.Signature != Otpf::kPrivateDevmodeSignature || head.Size != 96) std::abort();
  return 0;
}
