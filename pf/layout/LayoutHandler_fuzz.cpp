// The layout handler over descriptions generated from the input: items of
// every kind nested in any order and depth, switches inside switches,
// hierarchies that name items twice or inside themselves. Whatever the
// layout, the handler answers or raises its invalid-argument errors; it
// never loops, overflows the stack or reads outside the image.

#include <cstddef>
#include <cstdint>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "pf/description/DeviceDescription.h"
#include "pf/description/DxdFuzzSupport.h"
#include "pf/description/DxdImage.h"
#include "pf/layout/DXDLayoutAccess.h"
#include "pf/layout/LayoutHandler.h"
#include "pf/model/NullDeviceModelMgr.h"

namespace {

constexpr size_t kNames = 12;

std::string Name(uint8_t byte) { return "N" + std::to_string(byte % kNames); }

// Turns the bytes into description text, two bytes a statement.
std::string Generate(const uint8_t* data, size_t size) {
  std::string text = "*Feature: RESDLL\n{\n*Option: R\n{\n*Name: \"r.dll\"\n}\n}\n";
  size_t depth = 0;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const uint8_t op = data[i];
    const uint8_t arg = data[i + 1];
    switch (op % 8) {
      case 0:
      case 1: {
        // An item of any layout keyword (row 0 is the root, not a keyword).
        const size_t rows = std::size(Otpf::LayoutKeywordTable);
        const Otpf::LayoutKeyword& row = Otpf::LayoutKeywordTable[1 + (op / 8u + arg) % (rows - 1)];
        text += std::string(row.keyword) + " " + Name(arg) + "\n{\n";
        ++depth;
        break;
      }
      case 2:
        if (depth > 0) {
          text += "}\n";
          --depth;
        }
        break;
      case 3:
        text += "*Switch: F" + std::to_string(arg % 3) + "\n{\n*Case: O" + std::to_string(op / 8u % 2) + "\n{\n";
        depth += 2;
        break;
      case 4:
        text += "*Default: x\n{\n";
        ++depth;
        break;
      case 5:
        text += "*Feature: F" + std::to_string(arg % 5) + "\n";
        break;
      case 6:
        text += std::string("*LayoutHierarchy: ") + (arg % 2 ? "DOCPROP" : "DEVPROP") + "\n{\n";
        ++depth;
        break;
      default:
        text += (arg % 2 ? "*Resource: RESDLL.R." : "*Title: RESDLL.R.") + std::to_string(op) + "\n";
        break;
    }
  }
  for (; depth > 0; --depth) text += "}\n";
  return text;
}

// Current options: feature Fk has the option O(k % 2); F2 is unknown.
class Options : public Otpf::CNullDeviceModelMgr {
 public:
  HRESULT GetOptionString(const std::string& name, std::string& option) override {
    if (name == "F0" || name == "F1") {
      option = "O" + name.substr(1);
      return S_OK;
    }
    option.clear();
    return E_FAIL;
  }
};

template <class Call>
void Ask(Call call) {
  try {
    call();
  } catch (const std::exception&) {
    // The handler's errors for names it does not know or cannot walk.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16 * 1024) return 0;
  const std::string text = Generate(data, size);
  dxdfuzz::CMemoryTree tree(reinterpret_cast<const BYTE*>(text.data()), text.size());
  try {
    tree.AddFile(W("C:\\fuzz\\main.dxd"));
  } catch (const std::invalid_argument&) {
    return 0;
  }
  Otpf::CDeviceDescription_PlugIn_bin description(std::make_unique<Otpf::DxdImage>(tree));
  Options options;
  Otpf::CLayoutHandler handler;
  if (!handler.Initialize(&description, &options)) return 0;

  std::list<std::string> names;
  for (const char* sheet : {"DOCPROP", "DEVPROP"}) {
    Ask([&] { handler.EnumTabs(sheet, names); });
    Ask([&] { handler.EnumTopLevels(sheet, names); });
  }
  Ask([&] { handler.FindLayouts("Root", names, true); });
  for (size_t n = 0; n < kNames; ++n) names.push_back("N" + std::to_string(n));
  for (const std::string& name : names) {
    std::list<std::string> children;
    std::vector<std::string> features;
    std::string feature;
    WString module;
    UINT32 id = 0;
    Ask([&] { handler.EnumLayout(name, children, true); });
    Ask([&] { handler.EnumLayout(name, children, false); });
    Ask([&] { handler.FindLayouts(name, children, false); });
    Ask([&] { handler.GetFeature(name, feature); });
    Ask([&] { handler.GetFeatures(name, features); });
    Ask([&] { handler.GetResource(name, "Resource", module, id); });
    Ask([&] { handler.GetResource(name, "Title", module, id); });
    Ask([&] { (void)handler.GetLayoutTypeID(name); });
    Ask([&] { (void)handler.GetLayoutLevel(name); });
    Ask([&] { (void)handler.GetLayoutAttrID("*Feature:", name); });
  }
  return 0;
}
