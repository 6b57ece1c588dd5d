// The property store over the device model of each sample printer, as a
// device context's PDEV object holds it: every id the model answers reads
// through the store as `otprint describe --items` shows it (at the width of
// the id's type), ids the model does not answer read the built-in image of
// the printer's colour kind, and an option set with `otprint set` reaches
// the store through a new device context, also after this process read the
// settings before.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pal/base/utf.h"
#include "pal/gdi32/printerdc.h"
#include "pal/printcore/printcore.h"
#include "render/base/KeywordReaders.h"
#include "render/base/PropertyStore.h"
#include "render/plugin/OemPDEV.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"
#include "tests/support/SamplePrinter.h"
#include <windows.h>
#include <winspool.h>

namespace {

using namespace Otrender;

struct DescribedItem {
  std::string kind;
  bool readable = false;
  std::string value;
};

// The items of `otprint describe --items`, by id.
std::map<WORD, DescribedItem> ParseDescribedItems(const std::string& text) {
  std::map<WORD, DescribedItem> items;
  std::istringstream lines(text);
  std::string line;
  bool inItems = false;
  while (std::getline(lines, line)) {
    if (line.find("device-data items (id, kind, size, current value)") != std::string::npos) {
      inItems = true;
      continue;
    }
    if (!inItems) continue;
    unsigned id = 0;
    char kind[16] = {};
    unsigned size = 0;
    int used = 0;
    if (std::sscanf(line.c_str(), "  0x%4x  %15s %u  %n", &id, kind, &size, &used) < 3) break;
    DescribedItem item;
    item.kind = kind;
    std::string rest = line.substr(static_cast<size_t>(used));
    const size_t choices = rest.find("  [of");
    if (choices != std::string::npos) rest.erase(choices);
    item.readable = rest != "(unreadable)";
    if (item.kind == "text" && rest.size() >= 2) rest = rest.substr(1, rest.size() - 2);
    item.value = rest;
    items[static_cast<WORD>(id)] = item;
  }
  return items;
}

// An option as the device model of the engine context's PDEV object reads it.
std::string OptionOfContext(const EnginePdev& engine, const char* feature) {
  std::string value;
  if (FAILED(engine.pdev->GetDeviceModelMgr()->GetOptionString(feature, value))) return "(unreadable)";
  return value;
}

class PropertyStoreSamples : public ottest::MachineRootTest {
 protected:
  std::string Otprint(const std::string& args) {
    const ottest::ProgramResult result = ottest::RunOtprint(args, m_root.Path(), m_root.Path() + "/stderr.txt");
    EXPECT_EQ(result.status, 0) << args << "\n" << result.err;
    return result.out;
  }

  // A device context as an application makes it from the user's settings.
  HDC OpenContext(const WString& printerName) {
    ottest::ScopedPrinter printer(printerName, PRINTER_ACCESS_USE);
    WString name = printerName;
    const LONG size = DocumentPropertiesW(nullptr, printer.Get(), name.data(), nullptr, nullptr, 0);
    EXPECT_GT(size, 0);
    if (size <= 0) return nullptr;
    std::vector<BYTE> devmode(static_cast<size_t>(size));
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer.Get(), name.data(), reinterpret_cast<DEVMODEW*>(devmode.data()),
                                  nullptr, DM_OUT_BUFFER),
              IDOK);
    return CreateDCW(nullptr, printerName.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
  }

  // The engine context over the context's PDEV object, set up as the
  // engine does: the colour kind first, then the cache.
  static bool BindEngine(HDC hdc, EnginePdev& engine) {
    pal::printcore::CoreDeviceInfo info;
    if (!pal::gdi::GetPrinterDcDevice(hdc, info) || info.device == nullptr) return false;
    engine.pdev = static_cast<COemPDEVUni*>(info.device->pdevOEM);
    if (engine.pdev == nullptr) return false;
    BYTE kind = 0;
    if (UtilGetColorDeviceKind(&engine, &kind) != 0) return false;
    engine.colorDeviceKind = kind;
    PropLoadCache(&engine, TRUE);
    return true;
  }

  // The orientation (id 7) through the store and, unless null, the security
  // marking through the model of a new context, which is deleted after.
  static void ExpectContextReads(HDC hdc, uint64_t orientation, const char* sealwright) {
    ASSERT_NE(hdc, nullptr);
    EnginePdev engine;
    if (BindEngine(hdc, engine)) {
      EXPECT_EQ(PropGet(&engine, 7, 0, 0), orientation);
      EXPECT_EQ(PropGetTyped(&engine, 7, kPropShort), orientation);
      if (sealwright != nullptr) {
        EXPECT_EQ(OptionOfContext(engine, "Sealwright"), sealwright);
      }
    } else {
      ADD_FAILURE() << "no engine context";
    }
    EXPECT_TRUE(DeleteDC(hdc));
  }
};

// The value of a number read at the width of the id's type.
uint64_t AtWidth(int64_t value, DWORD width) {
  const auto bits = static_cast<uint64_t>(value);
  return width >= 8 ? bits : bits & ((uint64_t{1} << (8 * width)) - 1);
}

TEST_F(PropertyStoreSamples, EveryModelAnswerReadsThroughTheStoreAsDescribeShowsIt) {
  struct Sample {
    const WCHAR* driver;
    BYTE colorKind;
  };
  const Sample samples[] = {{ottest::kSampleMonoDriver, kColorDeviceBW},
                            {ottest::kSampleDriver, kColorDeviceColor},
                            {ottest::kSampleA3Driver, kColorDeviceColor}};
  int printer = 0;
  for (const Sample& sample : samples) {
    const WString name = W("P") + WString(1, static_cast<WCHAR>(u'0' + printer++));
    const std::string printerName = pal::utf::ToUtf8(WStringView(name));
    SCOPED_TRACE(pal::utf::ToUtf8(WStringView(sample.driver)));
    ASSERT_EQ(ottest::InstallSamplePrinter(name, sample.driver), ERROR_SUCCESS);
    const std::map<WORD, DescribedItem> items =
        ParseDescribedItems(Otprint("describe --items --printer " + ottest::ShellQuote(printerName)));
    ASSERT_GT(items.size(), 100u);

    HDC hdc = OpenContext(name);
    ASSERT_NE(hdc, nullptr);
    EnginePdev engine;
    ASSERT_TRUE(BindEngine(hdc, engine));
    EXPECT_EQ(engine.colorDeviceKind, sample.colorKind);

    size_t compared = 0;
    for (const auto& [id, item] : items) {
      if (!item.readable || item.kind == "font") continue;
      if (id == 346 || id == 8205) continue;  // derived from other ids
      // Which public fields a devmode carries is the application's devmode's
      // own (the emulation of the A3 model adds one), not a setting.
      if (id == 6) continue;
      // The A3 model's emulation also takes the output colour (id 270) from
      // the public devmode's colour field ("color.mode=1").
      if (id == 270 && WString(sample.driver) == ottest::kSampleA3Driver) continue;
      PropBuiltin entry;
      const bool listed = PropFindBuiltin(&engine, id, &entry);
      if (listed && (entry.type == kPropRecord || entry.type == kPropField)) continue;
      // The table types the id as the model serves it.
      if (listed) {
        EXPECT_EQ(entry.type == kPropText, item.kind == "text") << "id " << id << " is a " << item.kind;
        if ((entry.type == kPropText) != (item.kind == "text")) continue;
      }
      // An id that its rule makes unavailable reads as zero, whatever the model says.
      const bool available = PropCheckAvailable(&engine, id) == 1;
      if (item.kind == "text") {
        if (item.value == "(set, not shown)") continue;
        const uint64_t read = PropGet(&engine, id, listed ? 0 : kPropText, listed ? 0 : 8);
        if (!available) {
          EXPECT_EQ(read, 0xFFFFFFFFu) << id;
          continue;
        }
        ASSERT_NE(read, 0xFFFFFFFFu) << id;
        EXPECT_EQ(pal::utf::ToUtf8(WStringView(reinterpret_cast<const WCHAR*>(read))), item.value) << id;
      } else {
        const int64_t model = std::stoll(item.value);
        const uint64_t read = listed ? PropGet(&engine, id, 0, 0) : PropGet(&engine, id, kPropDword, 4);
        const DWORD width = listed ? entry.width : 4;
        EXPECT_EQ(read, available ? AtWidth(model, width) : 0u) << "id " << id << " model " << model;
      }
      ++compared;
    }
    EXPECT_GT(compared, items.size() / 2);

    // Ids the model does not answer read the image of the colour kind.
    const bool mono = sample.colorKind == kColorDeviceBW;
    struct Unanswered {
      WORD id;
      uint64_t color;
      uint64_t mono;
    };
    for (const Unanswered& u : {Unanswered{15, 2, 1}, Unanswered{350, 200, 300}, Unanswered{455, 3, 0}}) {
      ASSERT_EQ(items.count(u.id), 0u) << u.id << " is answered by the model now: pick another";
      EXPECT_EQ(PropGet(&engine, u.id, 0, 0), mono ? u.mono : u.color) << u.id;
    }
    ASSERT_EQ(items.count(5150), 0u);
    EXPECT_EQ(WString(reinterpret_cast<const WCHAR*>(PropGet(&engine, 5150, 0, 0))), mono ? W("UnknownUser") : W(""));
    EXPECT_TRUE(DeleteDC(hdc));
  }
}

TEST_F(PropertyStoreSamples, OptionSetWithOtprintReadsThroughTheStore) {
  // Set before this process reads either printer, so that nothing it
  // keeps of their settings is older than the change.
  for (const WCHAR* driver : {ottest::kSampleMonoDriver, ottest::kSampleDriver}) {
    const WString name = driver == ottest::kSampleDriver ? W("Colour") : W("Mono");
    ASSERT_EQ(ottest::InstallSamplePrinter(name, driver), ERROR_SUCCESS);
    const bool colour = driver == ottest::kSampleDriver;
    Otprint("set --printer " + ottest::ShellQuote(pal::utf::ToUtf8(WStringView(name))) + " Orientation=Landscape" +
            (colour ? " Sealwright=On" : ""));
  }
  // Landscape; the printer's default is portrait.
  ExpectContextReads(OpenContext(W("Mono")), 2, nullptr);
  ExpectContextReads(OpenContext(W("Colour")), 2, "On");
  // A context made without a devmode starts from the user's settings too.
  ExpectContextReads(CreateDCW(nullptr, W("Colour"), nullptr, nullptr), 2, "On");
}

TEST_F(PropertyStoreSamples, ChangeByAnotherProcessReachesTheNextContext) {
  // This process reads the user's settings first; what it keeps of them
  // must not answer for the settings another process saves after.
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Colour"), ottest::kSampleDriver), ERROR_SUCCESS);
  ExpectContextReads(OpenContext(W("Colour")), 1, "Off");
  Otprint("set --printer Colour Orientation=Landscape Sealwright=On");
  ExpectContextReads(OpenContext(W("Colour")), 2, "On");
}

}  // namespace
