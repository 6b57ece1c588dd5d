/*
 * Tests the public model against a devmode obtained from an installed sample printer. The fixture
 * owns that devmode as a byte buffer, and the tests check each effect twice where they can:
 * through the model's own reading, and directly in the buffer or the DEVMODEW members. Together
 * they cover field positions and widths, named values, the form name's limits, attributes with
 * their defaults, and a saved setting that a separate program loads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pf/model/DeviceModel_public.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/PalPeer.h"
#include "tests/support/SamplePrinter.h"
#include <winspool.h>

namespace {

// Each test gets its own printer and buffer. Models built on Devmode() write straight into that
// buffer, so changes made through a model and through the struct are visible to both.
class PublicModelTest : public ottest::MachineRootTest {
 protected:
  // A devmode as the print core makes it for a sample printer.
  void SetUp() override {
    // The printer has to exist before the handle is opened on the next line.
    ASSERT_EQ(ottest::InstallSamplePrinter(W("MF")), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("MF"));
    // With no output buffer and mode 0 the call returns the number of bytes needed. That exceeds
    // sizeof(DEVMODEW) here because driver data follows the public part.
    const LONG size = DocumentPropertiesW(nullptr, m_printer->Get(), nullptr, nullptr, nullptr, 0);
    ASSERT_GT(size, static_cast<LONG>(sizeof(DEVMODEW)));
    m_buffer.resize(static_cast<size_t>(size));
    ASSERT_EQ(DocumentPropertiesW(nullptr, m_printer->Get(), nullptr, Devmode(), nullptr, DM_OUT_BUFFER), IDOK);
  }
  // Valid as long as the buffer is not resized, which happens only in SetUp.
  DEVMODEW* Devmode() { return reinterpret_cast<DEVMODEW*>(m_buffer.data()); }
  // Folds the three outcomes into one string: "hr" with the code for a failure, "(none)" for
  // success without an answer, else the text itself. Starting from null is what makes the second
  // case visible.
  std::string Read(CDeviceModel_public& model, const char* feature) {
    const char* option = nullptr;
    const HRESULT hr = model.GetOption(feature, &option);
    if (hr != S_OK) return "hr " + std::to_string(hr);
    return option != nullptr ? option : "(none)";
  }
  HRESULT Write(CDeviceModel_public& model, const char* feature, const char* option) {
    const PRINT_FEATURE_OPTION pair{feature, option};
    // A start value other than 0, so the check below proves that a successful write sets the
    // result.
    DWORD result = 99;
    const HRESULT hr = model.SetOption(&pair, &result);
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(result, 0u);
    }
    return hr;
  }

  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  std::vector<BYTE> m_buffer;
};

TEST_F(PublicModelTest, ReadsAndWritesItsEighteenFields) {
  CDeviceModel_public model(Devmode());
  Otpf::DxdValueArray names = nullptr;
  DWORD count = 0;
  ASSERT_EQ(model.EnumFeatures(&names, &count), S_OK);
  ASSERT_EQ(count, 18u);
  EXPECT_STREQ(names[0], "DMFields");
  EXPECT_STREQ(names[17], "YResolution");

  struct Case {
    const char* feature;
    const char* written;
    const char* read;  // what reading answers afterwards
    size_t offset;     // the field that changes
    long long value;   // its value, read as its size
    size_t size;
  };
  // The rows run in order on one devmode. The three "Copies" rows cover a plain number, text
  // without digits, which is stored as 0, and a negative number.
  const Case cases[] = {
      {"DMFields", "4", "4", 72, 4, 4},
      {"dmPaperSize", "9", "9", 78, 9, 2},
      {"PaperLength", "2970", "2970", 80, 2970, 2},
      {"PaperWidth", "2100", "2100", 82, 2100, 2},
      {"InputBin", "7", "7", 88, 7, 2},
      {"AppZoomValue", "55", "55", 84, 55, 2},
      {"Copies", "12", "12", 86, 12, 2},
      {"Copies", "many", "0", 86, 0, 2},
      {"Copies", "-3", "-3", 86, 0xFFFD, 2},
      {"ColorMode", "Mono", "Mono", 92, 1, 2},
      {"TTOption", "DownloadOutline", "DownloadOutline", 98, 4, 2},
      {"ICMMethod", "Device", "Device", 188, 4, 4},
      {"ICMIntent", "AbsColorIMetric", "AbsColorIMetric", 192, 4, 4},
      {"Orientation", "Landscape", "Landscape", 76, 2, 2},
      {"Duplex", "DuplexShortEdge", "DuplexShortEdge", 94, 3, 2},
      {"Collate", "Off", "Off", 100, 0, 2},
      {"PrintQuality", "1200", "1200", 90, 1200, 2},
      {"YResolution", "300", "300", 96, 300, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Write(model, c.feature, c.written), S_OK) << c.feature;
    // Zeroed first, since only the field's bytes are copied in. The value is therefore unsigned:
    // -3 in two bytes appears as 0xFFFD.
    long long value = 0;
    std::memcpy(&value, m_buffer.data() + c.offset, c.size);
    EXPECT_EQ(value, c.value) << c.feature << " " << c.written;
    EXPECT_EQ(Read(model, c.feature), c.read) << c.feature;
  }

  // "PaperType" is the low 16 bits of dmMediaType.
  Devmode()->dmMediaType = 0x00050102;
  // The low half is 0x0102, which is 256 + 2; the 5 in the high half must not show.
  EXPECT_EQ(Read(model, "PaperType"), "258");
  EXPECT_EQ(Write(model, "PaperType", "7"), S_OK);
  // Writing replaces the low half only, so the high half still holds 5.
  EXPECT_EQ(Devmode()->dmMediaType, 0x00050007u);
}

TEST_F(PublicModelTest, EnumeratedFieldsAnswerOnlyTheirNames) {
  CDeviceModel_public model(Devmode());
  Devmode()->dmDuplex = 2;
  EXPECT_EQ(Read(model, "Duplex"), "DuplexLongEdge");
  // 5 is neither On (1) nor Off (0).
  Devmode()->dmCollate = 5;
  EXPECT_EQ(Read(model, "Collate"), "(none)");  // S_OK without an answer
  Devmode()->dmCollate = 0;
  EXPECT_EQ(Read(model, "Collate"), "Off");
  Devmode()->dmDuplex = 1;
  EXPECT_EQ(Write(model, "Duplex", "Sideways"), E_INVALIDARG);
  // The refused name must leave the 1 set just before in place.
  EXPECT_EQ(Devmode()->dmDuplex, 1);
  // A feature the model does not have gives E_FAIL, while a bad value for a known one gave
  // E_INVALIDARG.
  EXPECT_EQ(Write(model, "Staple", "On"), E_FAIL);
  EXPECT_EQ(Read(model, "Staple"), "hr " + std::to_string(E_FAIL));

  // Any non-null pointer will do; it is never followed. Together with the count of 7 it shows that
  // the failing call really clears both outputs.
  Otpf::DxdValueArray names = reinterpret_cast<Otpf::DxdValueArray>(this);
  DWORD count = 7;
  EXPECT_EQ(model.EnumOptions("Copies", &names, &count), E_FAIL);
  EXPECT_EQ(names, nullptr);
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(model.EnumOptions("Orientation", &names, &count), S_OK);
  ASSERT_EQ(count, 2u);
  EXPECT_STREQ(names[1], "Landscape");

  // Several pairs: refused with resolution, else only the first is set.
  const PRINT_FEATURE_OPTION pairs[] = {{"Copies", "2"}, {"Duplex", "DuplexLongEdge"}, {"Collate", "On"}};
  DWORD written = 0;
  DWORD result = 99;
  EXPECT_EQ(model.SetOptionsInDevmode(nullptr, 0, TRUE, pairs, 3, &written, &result), E_FAIL);
  // The null devmode selects the model's own, which is why the result can be checked through
  // Devmode().
  EXPECT_EQ(model.SetOptionsInDevmode(nullptr, 0, FALSE, pairs, 3, &written, &result), S_OK);
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(Devmode()->dmCopies, 2);
  // Still 1 from above: the second pair was not applied.
  EXPECT_EQ(Devmode()->dmDuplex, 1);

  // Without an attached devmode and without an explicit one there is nothing to read or write.
  CDeviceModel_public none(nullptr);
  EXPECT_EQ(Read(none, "Copies"), "hr " + std::to_string(E_INVALIDARG));
  EXPECT_EQ(Write(none, "Copies", "1"), E_INVALIDARG);
  EXPECT_EQ(Read(none, "Copies") , "hr " + std::to_string(E_INVALIDARG));
  // A devmode given explicitly wins over the model's.
  const char* option = nullptr;
  // Reads the 2 that the first pair stored above, though this model has no devmode itself.
  EXPECT_EQ(none.GetOptionFromDevmode(Devmode(), static_cast<DWORD>(m_buffer.size()), "Copies", &option), S_OK);
  EXPECT_STREQ(option, "2");
}

TEST_F(PublicModelTest, FormNameIsCutToItsFieldAndTerminated) {
  CDeviceModel_public model(Devmode());
  // A marker directly behind the 32 characters; a write that ran past the field would change it.
  Devmode()->dmLogPixels = 0x1234;  // the field after the form name
  const std::string longName(40, 'x');
  EXPECT_EQ(Write(model, "dmFormName", longName.c_str()), S_OK);
  // 40 characters are cut to 31, leaving the last of the 32 places for the terminator.
  EXPECT_EQ(Read(model, "dmFormName"), std::string(31, 'x'));
  EXPECT_EQ(Devmode()->dmFormName[31], 0);
  EXPECT_EQ(Devmode()->dmLogPixels, 0x1234);
  EXPECT_EQ(Write(model, "dmFormName", "Letter"), S_OK);
  EXPECT_EQ(Read(model, "dmFormName"), "Letter");
  // "Letter" takes places 0 to 5 and its terminator place 6. Place 7 held an x from the long name,
  // so a zero there shows that the remainder was overwritten too.
  EXPECT_EQ(Devmode()->dmFormName[7], 0);  // the rest of the field is cleared
  // A form name that fills the field without a terminator reads as 32
  // characters, nothing beyond.
  for (WCHAR& c : Devmode()->dmFormName) c = u'y';
  EXPECT_EQ(Read(model, "dmFormName"), std::string(32, 'y'));
  EXPECT_EQ(Write(model, "dmFormName", ""), S_OK);
  // An empty name is a successful read without an answer, not an empty string.
  EXPECT_EQ(Read(model, "dmFormName"), "(none)");
}

TEST_F(PublicModelTest, AttributesAndDefaults) {
  CDeviceModel_public model(Devmode());
  struct Default {
    const char* feature;
    const char* text;
  };
  const Default defaults[] = {{"dmPaperSize", "9"}, {"PaperLength", "2970"}, {"PaperWidth", "2100"},
                              {"InputBin", "7"},    {"Collate", "On"},       {"ColorMode", "Color"}};
  // The default is handed out as narrow text, and its size includes the terminator.
  for (const Default& d : defaults) {
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(model.GetFeatureAttribute(d.feature, "DefaultOption", &type, &data, &size), S_OK);
    EXPECT_EQ(type, kADT_ASCII);
    EXPECT_STREQ(reinterpret_cast<const char*>(data), d.text);
    EXPECT_EQ(size, std::strlen(d.text) + 1);
  }
  // A number field's default is a value the field can hold: written as it
  // stands, it reads back unchanged (plain paper is media type 1, not 0).
  for (const char* feature : {"dmPaperSize", "PaperLength", "PaperWidth", "InputBin", "AppZoomValue", "Copies",
                              "PaperType", "PrintQuality", "YResolution", "DMFields"}) {
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(model.GetFeatureAttribute(feature, "DefaultOption", &type, &data, &size), S_OK);
    const std::string text = reinterpret_cast<const char*>(data);
    ASSERT_EQ(Write(model, feature, text.c_str()), S_OK);
    EXPECT_EQ(Read(model, feature), text) << feature;
  }
  // Compares all 32 bits, although the model wrote only the low 16. The high half must thus
  // already be zero in the printer's devmode.
  EXPECT_EQ(Devmode()->dmMediaType, DMMEDIA_STANDARD);
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  ASSERT_EQ(model.GetFeatureAttribute("Copies", "DisplayName", &type, &data, &size), S_OK);
  EXPECT_EQ(type, kADT_UNICODE);
  EXPECT_EQ(WString(reinterpret_cast<const WCHAR*>(data)), W("Copies"));
  // Six letters and the terminator at two bytes each.
  EXPECT_EQ(size, 14u);
  // An unknown attribute of a known feature is E_FAIL; an unknown feature, checked next, is
  // E_INVALIDARG.
  EXPECT_EQ(model.GetFeatureAttribute("Copies", "Colour", &type, &data, &size), E_FAIL);
  EXPECT_EQ(model.GetFeatureAttribute("Staple", "DisplayName", &type, &data, &size), E_INVALIDARG);
  ASSERT_EQ(model.GetOptionAttribute("Duplex", "DuplexLongEdge", "DisplayName", &type, &data, &size), S_OK);
  EXPECT_EQ(WString(reinterpret_cast<const WCHAR*>(data)), W("DuplexLongEdge"));
  // "Copies" holds a plain number, so even a value it could take is not an option with a display
  // name.
  EXPECT_EQ(model.GetOptionAttribute("Copies", "1", "DisplayName", &type, &data, &size), E_INVALIDARG);
  EXPECT_EQ(model.GetOptionAttribute("Duplex", "Sideways", "DisplayName", &type, &data, &size), E_INVALIDARG);
  EXPECT_EQ(model.GetGlobalAttribute("Anything", &type, &data, &size), E_FAIL);
  // Answered by the base class, since the public model does not override this method.
  EXPECT_EQ(model.GetFeatureStateInScope(0, "Copies"), 3u);
}

// Saves from this process and lets a separate program load the setting, so the values can only
// arrive through what was stored for the printer, not through this model's memory.
TEST_F(PublicModelTest, NamedSettingLoadsInAnotherProcess) {
  CDeviceModel_public model(Devmode());
  EXPECT_EQ(Write(model, "Copies", "4"), S_OK);
  EXPECT_EQ(Write(model, "Duplex", "DuplexLongEdge"), S_OK);
  EXPECT_EQ(Write(model, "dmFormName", "Legal"), S_OK);
  // Reading this gives no answer, so SaveNamedSetting skips the feature.
  Devmode()->dmCollate = 5;  // no name: not saved
  EXPECT_EQ(model.SaveNamedSetting(m_printer->Get(), W("Two-sided copies")), S_OK);
  EXPECT_EQ(model.SaveNamedSetting(nullptr, W("x")), E_INVALIDARG);
  EXPECT_EQ(model.SaveNamedSetting(m_printer->Get(), W("")), E_INVALIDARG);
  std::string output;
  // The arguments name the model kind, the printer, the setting and the features to print. The
  // output is streamed into the failure message, so a failing peer shows what it wrote.
  ASSERT_EQ(ottest::RunPeerProgram(ottest::BinaryDir() + "/testdata/bin/ot_coremodelpeer",
                                   {"public", "MF", "Two-sided copies", "Copies,Duplex,dmFormName,Collate"}, &output),
            0)
      << output;
  // Collate was not saved: the peer keeps its printer's default.
  EXPECT_EQ(output, "Copies=4\nDuplex=DuplexLongEdge\ndmFormName=Legal\nCollate=On\n");
}

}  // namespace
