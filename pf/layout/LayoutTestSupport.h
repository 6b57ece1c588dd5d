#pragma once
// Helpers of the layout tests: a description from text, a device model
// double that answers current options from a table, and resource modules
// written straight into the test's machine root.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pal/kernel32/resfile.h"
#include <windows.h>
#include "pf/description/DeviceDescription.h"
#include "pf/description/DxdImage.h"
#include "pf/description/DxdTestSupport.h"
#include "pf/description/DxdTree.h"
#include "pf/layout/DXDInterpreter.h"
#include "pf/model/NullDeviceModelMgr.h"

namespace layouttest {

inline constexpr WCHAR kDescriptionPath[] = W("C:\\dxd\\main.dxd");

// The description of one text source, its directory "C:\dxd\".
inline std::unique_ptr<Otpf::CDeviceDescription_PlugIn_bin> LoadDescription(std::string_view text) {
  dxdtest::WriteFile(kDescriptionPath, text);
  Otpf::CDxdTree tree(kDescriptionPath);
  auto description =
      std::make_unique<Otpf::CDeviceDescription_PlugIn_bin>(std::make_unique<Otpf::DxdImage>(tree));
  description->SetDirectoryOfFile(kDescriptionPath);
  return description;
}

// Current options by feature; an unknown feature fails, as the model's does.
class FakeModel : public Otpf::CNullDeviceModelMgr {
 public:
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    ++reads;
    const auto found = options.find(feature);
    if (found == options.end()) {
      option.clear();
      return E_FAIL;
    }
    option = found->second;
    return S_OK;
  }
  std::map<std::string, std::string> options;
  int reads = 0;
};

// A resource module of string tables: (id, text) pairs in English.
inline std::vector<BYTE> StringModule(const std::vector<std::pair<UINT, std::u16string>>& strings) {
  std::map<WORD, std::vector<std::u16string>> blocks;
  for (const auto& [id, text] : strings) {
    auto& block = blocks[static_cast<WORD>(id / 16 + 1)];
    block.resize(16);
    block[id % 16] = text;
  }
  pal::res::ResFileWriter writer;
  for (const auto& [block, texts] : blocks) {
    std::vector<BYTE> data;
    for (const auto& text : texts) {
      data.push_back(static_cast<BYTE>(text.size() & 0xFF));
      data.push_back(static_cast<BYTE>(text.size() >> 8));
      for (char16_t unit : text) {
        data.push_back(static_cast<BYTE>(unit & 0xFF));
        data.push_back(static_cast<BYTE>(unit >> 8));
      }
    }
    writer.Add(pal::res::ResKey::Id(6), pal::res::ResKey::Id(block), 0x0409, std::move(data));
  }
  return writer.Build();
}

inline void WriteModule(const WString& path, const std::vector<BYTE>& bytes) {
  dxdtest::WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace layouttest
