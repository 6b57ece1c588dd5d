// Devmodes come from applications and documents: the lookup of the private
// devmode must stay inside the buffer whatever its sizes and offsets claim.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pf/common/CoreKind.h"
#include "pf/devmode/PrivateDevmode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy, so that a read past the end is caught.
  std::vector<BYTE> bytes(data, data + size);
  for (DWORD core : {Otpf::kCoreKindUnidrv, Otpf::kCoreKindPostScript}) {
    BYTE* block = Otpf::FindOemPrivateDevmode(reinterpret_cast<DEVMODEW*>(bytes.data()), bytes.size(), core);
    if (block == nullptr) continue;
    const Otpf::OEM_PRIVATE_DEVMODE_HEAD head = Otpf::ReadPrivateDevmodeHead(block);
    const size_t end = static_cast<size_t>(block - bytes.data()) + head.Size;
    if (head.Size < Otpf::kPrivateDevmodeHeadSize || end > bytes.size()) std::abort();
    (void)Otpf::GetPrivateDevmodeVersion(head);
  }
  return 0;
}
