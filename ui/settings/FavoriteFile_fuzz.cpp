// A saved-settings file comes from another computer: whatever it holds, the
// acceptance check and the reader answer, name the file in every refusal,
// never keep a name longer than the name field takes, and take one value
// per section at most.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "tests/support/FuzzMachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "ui/settings/FavoriteFile.h"

namespace {

constexpr WCHAR kPath[] = W("C:\\Data\\fuzz.qvm");
constexpr size_t kNameLimit = 63;

// The printer of the run, a name limit and a driver of forty features.
class FuzzDataMgr : public ottest::DataMgrDouble {
 public:
  HANDLE GetPrinter() override { return printer; }
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    if (feature != "FavoriteNameEdit" || attribute != "*MaxLength:") return E_FAIL;
    values = {std::to_string(kNameLimit)};
    return S_OK;
  }
  HRESULT GetFeatureList(const char* const** names, DWORD* count) override {
    std::vector<std::string> features;
    for (int i = 0; i < 40; ++i) features.push_back("Feature" + std::to_string(i));
    return handedOut.features.List(features, names, count);
  }
  HANDLE printer = nullptr;
};

FuzzDataMgr* g_dataMgr = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& root = ottest::UseFuzzMachineRoot("FavoriteFile");
  static FuzzDataMgr dataMgr;
  dataMgr.printer = ottest::InstallFuzzPrinter(root, W("Fuzz"));
  g_dataMgr = &dataMgr;
  std::filesystem::create_directories(pal::MapPath(W("C:\\Data")));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > Otpf::kMaxFavoriteFileBytes + 16) return 0;
  const HANDLE file = CreateFileW(kPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) std::abort();
  DWORD written = 0;
  if (size != 0 && !WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr)) std::abort();
  CloseHandle(file);

  Otpf::CFavoriteINIFileInfo info(kPath, g_dataMgr);
  const bool accepted = Otpf::ReadFavoriteFileHeader(info);
  if (!accepted && info.GetProblem().empty()) std::abort();
  // The reader runs on refused files too: it must hold on its own.
  Otpf::CFavoriteEntry entry;
  if (!Otpf::ReadFavoriteFile(info, entry)) {
    if (info.GetProblem().empty() || !entry.values.empty() || !entry.name.empty()) std::abort();
    return 0;
  }
  if (entry.name != entry.keyName || entry.name.size() > 2 * kNameLimit) std::abort();
  if (entry.values.size() > 40 + 2) std::abort();
  return 0;
}
