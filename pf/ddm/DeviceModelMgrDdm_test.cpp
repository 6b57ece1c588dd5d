/*
 * Drives the manager with device-data items over installed sample printers: a test writes or reads
 * an item by its number and then checks the feature option, devmode bytes or text behind it. Open
 * assembles the printer, description, devmodes and core helper, and ends with the load that makes
 * the adapters. Two devmodes are built alike: the manager works on current, while image is passed
 * to single calls, and a null devmode in a call stands for the current settings. The core kind
 * outlives a test, so TearDown puts it back.
 */
#include "pf/ddm/DeviceModelMgrDdm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "pal/printcore/printcore.h"
#include "pf/common/CoreKind.h"
#include "pf/common/LoadEvent.h"
#include "pf/common/TextHelpers.h"
#include "pf/ddm/DdmAdapter.h"
#include "pf/description/DXDSingleton.h"
#include "pf/model/Form.h"
#include "pf/model/ModelQueries.h"
#include "tests/support/CoreHelperDouble.h"
#include "tests/support/DevmodeBuilder.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include <winspool.h>

namespace {

using namespace Otpf;

// A manager with items over a sample printer, set up as a property sheet
// sets it up: the printer's stored values loaded, which makes the adapters.
class DeviceModelMgrDdmTest : public ottest::MachineRootTest {
 protected:
  void TearDown() override {
    // The manager is the first member declared and would otherwise be destroyed last, after the
    // devmodes, the description's holder, the printer and the core helpers that Open gave it.
    manager.reset();
    SetCoreKind(m_coreKind);
  }

  // A failed ASSERT here leaves only this function, so tests call it inside
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  void Open(const WString& driver, bool postScript = false) {
    // Saved before any setup step, so that TearDown restores the kind from before the test.
    m_coreKind = GetCoreKind();
    const DWORD coreKind = postScript ? kCoreKindPostScript : kCoreKindUnidrv;
    ASSERT_EQ(ottest::InstallSamplePrinter(W("P"), driver), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("P"));
    // Must come before Build, which makes the private devmode block from this description.
    m_description = m_singleton.GetDescription(m_printer->Get());
    ASSERT_NE(m_description, nullptr);
    // Both devmodes come from the same build, so a later difference between them stems from an
    // item write. The manager is given pointers into current, whose bytes must therefore stay in
    // place while it lives.
    current = Build(coreKind);
    image = Build(coreKind);
    ASSERT_FALSE(current.bytes.empty());
    manager = std::make_unique<CDeviceModelMgrDdm>();
    // Only the helper that fits the core is created and handed over; the other reference stays
    // empty.
    if (postScript) {
      ASSERT_EQ(pal::printcore::CreateCoreHelper(m_printer->Get(), nullptr, IID_IPrintCoreHelperPS, m_ps.out(), nullptr),
                S_OK);
      manager->SetPsCoreHelper(m_ps.p);
    } else {
      ASSERT_EQ(
          pal::printcore::CreateCoreHelper(m_printer->Get(), nullptr, IID_IPrintCoreHelperUni, m_uni.out(), nullptr),
          S_OK);
      manager->SetUniCoreHelper(m_uni.p);
    }
    // The printer, both devmode parts and the description are handed over before Open, and the
    // preserved values are loaded after it.
    manager->SetPrinter(m_printer->Get());
    manager->SetPublicDevmode(current.Public());
    manager->SetPrivateDevmode(current.Private());
    manager->SetDescriptionAccess(m_description);
    ASSERT_EQ(manager->Open(1), S_OK);
    // This call also makes the adapters. Without it the id list would be empty, as the first test
    // shows for a manager that was never loaded.
    manager->LoadPreservedValues(m_printer->Get(), Otpf::kLoadPrinterProperties, false, 0);
  }

  ottest::BuiltDevmode Build(DWORD coreKind) {
    return ottest::DevmodeBuilder(coreKind)
        .PrivateBlock(ottest::MakePrivateDevmodeFor(m_description, m_printer->Get(), coreKind))
        .Build();
  }

  std::vector<WORD> Ids() {
    std::vector<WORD> ids;
    manager->GetDeviceDataItems().GetDdmIds(ids);
    return ids;
  }
  bool Has(WORD id) {
    const auto ids = Ids();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }
  std::string Option(const char* feature) {
    std::string option;
    manager->GetOptionString(feature, option);
    return option;
  }
  std::string ImageOption(const char* feature) {
    const char* option = nullptr;
    // A failed read becomes a text that no expected option equals, so the comparison fails with a
    // readable message and no null pointer reaches the string.
    if (FAILED(manager->GetOptionFromDevmode(image.Public(), Size(image), feature, &option)) || option == nullptr)
      return "(unreadable)";
    return option;
  }
  static DWORD Size(ottest::BuiltDevmode& devmode) { return static_cast<DWORD>(devmode.bytes.size()); }

  std::unique_ptr<CDeviceModelMgrDdm> manager;
  ottest::BuiltDevmode current;
  ottest::BuiltDevmode image;

 private:
  DWORD m_coreKind = kCoreKindUnknown;
  CDXDSingleton m_singleton;
  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  CDeviceDescription_PlugIn* m_description = nullptr;
  ottest::Ref<IPrintCoreHelperPS> m_ps;
  ottest::Ref<IPrintCoreHelperUni> m_uni;
};

TEST_F(DeviceModelMgrDdmTest, ItemsExistOnlyOnceTheAdaptersAreMade) {
  CDeviceModelMgrDdm bare;
  std::vector<WORD> ids;
  bare.GetDeviceDataItems().GetDdmIds(ids);
  EXPECT_TRUE(ids.empty());
  LONG value = 0;
  // No adapter exists yet, so even 0x14B fails here, although the built-in adapters list it a few
  // lines further down.
  EXPECT_EQ(bare.GetDeviceDataItems().GetDdmValue(nullptr, 0, 0x14B, &value), E_FAIL);
  bare.CreateDdmAdapters();  // without a description: the built-in adapters
  bare.GetDeviceDataItems().GetDdmIds(ids);
  EXPECT_NE(std::find(ids.begin(), ids.end(), 0x14B), ids.end());
}

TEST_F(DeviceModelMgrDdmTest, ItemsFollowTheFeaturesOnTheCurrentSettings) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleA3Driver));
  // The count is taken after Open has made the adapters. Making them again, directly and through a
  // second load, must not add a second set of ids.
  const size_t count = Ids().size();
  manager->CreateDdmAdapters();
  manager->LoadPreservedValues(nullptr, Otpf::kLoadPrinterProperties, false, 0);
  EXPECT_EQ(Ids().size(), count);

  // Description items: orientation, zoom, the user id, the fold kind.
  LONG value = -1;
  EXPECT_EQ(manager->GetDeviceDataItems().GetDdmValue(nullptr, 0, 7, &value), S_OK);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(manager->GetDeviceDataItems().GetDdmValue(nullptr, 0, 11, &value), S_OK);
  EXPECT_EQ(value, 100);
  // 150 lies within the bounds 25 and 400 that the same item reports below, and the option holds
  // it as decimal text.
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 11, 150), S_OK);
  EXPECT_EQ(Option("SpecifyZoomValue"), "150");
  std::vector<LONG> range;
  EXPECT_TRUE(manager->GetDeviceDataItems().GetDdmValueList(11, range));
  EXPECT_EQ(range, (std::vector<LONG>{25, 400}));
  EXPECT_EQ(manager->GetDeviceDataItems().GetDdmValue(nullptr, 0, 0x1D1, &value), S_OK);
  EXPECT_EQ(value, 1);
  // Starts at 9 and not 0, so that a call which leaves it unwritten is less likely to pass
  // unnoticed.
  DWORD storageClass = 9;
  EXPECT_EQ(manager->GetDeviceDataItems().GetDdmValueKind(0x142A, &storageClass), 24u);
  EXPECT_EQ(storageClass, kDdmStoredText);
  // The length 5 counts the letters of "alice" without a terminator. The read below passes the
  // whole buffer of 24 bytes, the size the item reports, and must give back terminated text for
  // the string comparison.
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmStringA(nullptr, 0, 0x142A, "alice", 5), S_OK);
  EXPECT_EQ(Option("SecurePrintUserID"), "alice");
  char text[24];
  DWORD length = sizeof text;
  ASSERT_EQ(manager->GetDeviceDataItems().GetDdmStringA(nullptr, 0, 0x142A, text, &length), S_OK);
  EXPECT_STREQ(text, "alice");

  // The table items move their features.
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x1DA, 2), S_OK);
  EXPECT_EQ(Option("OffsetStacking"), "OffsetPerCollate");
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x14B, 1), S_OK);
  EXPECT_EQ(Option("OffsetStacking"), "OffsetPerJob");
  // Two items act on FoldingType: 3 through 0x1C0 chooses the single tri-fold inside, then 1
  // through 0x1C2 turns that same fold to the outside. The order matters, since the second write
  // starts from the fold the first one left.
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x1C0, 3), S_OK);
  EXPECT_EQ(Option("FoldingType"), "CTriFoldSingleInside");
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x1C2, 1), S_OK);
  EXPECT_EQ(Option("FoldingType"), "CTriFoldSingleOutside");
  // Set before the item write because the expected fold combines both: 5 through 0x1C0 together
  // with FoldAndStaple gives BiFoldAndStapleMultiple.
  ASSERT_EQ(Otpf::SetOptionString(*manager, "MultipleBiFoldType", "FoldAndStaple"), S_OK);
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x1C0, 5), S_OK);
  EXPECT_EQ(Option("FoldingType"), "BiFoldAndStapleMultiple");
  // Again two items on one feature. AccountingSystem is first brought to None, so UseTool
  // afterwards can only come from the write to 0x1442.
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x1453, 0), S_OK);
  EXPECT_EQ(Option("AccountingSystem"), "None");
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x1442, 1), S_OK);
  EXPECT_EQ(Option("AccountingSystem"), "UseTool");
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x507, 1), S_OK);
  EXPECT_EQ(Option("WatermarkOptions"), "Transparency");
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x518, 1), S_OK);
  EXPECT_EQ(Option("ProfileInputImage"), "FileName");
  // Not on the RZL core: the separators and centring items.
  EXPECT_FALSE(Has(0x521));
  EXPECT_FALSE(Has(0x50B));
  // Writing an id that is not listed must report E_FAIL and not pass as a write without effect.
  EXPECT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x50B, 1), E_FAIL);
}

TEST_F(DeviceModelMgrDdmTest, ItemsOnADevmodeImageLeaveTheCurrentSettingsAlone) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleA3Driver));
  // The value 2 goes into the image only: the image then reads OffsetPerSet and 2, while the
  // current settings still read None and 0.
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(image.Public(), Size(image), 0x14B, 2), S_OK);
  EXPECT_EQ(ImageOption("OffsetStacking"), "OffsetPerSet");
  EXPECT_EQ(Option("OffsetStacking"), "None");
  LONG value = -1;
  EXPECT_EQ(manager->GetDeviceDataItems().GetDdmValue(image.Public(), Size(image), 0x14B, &value), S_OK);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(manager->GetDeviceDataItems().GetDdmValue(nullptr, 0, 0x14B, &value), S_OK);
  EXPECT_EQ(value, 0);
  // The per-page item reads the job item of the same image.
  EXPECT_EQ(manager->GetDeviceDataItems().SetDdmValue(image.Public(), Size(image), 0x1DA, 1), S_OK);
  EXPECT_EQ(ImageOption("OffsetStacking"), "OffsetPerSet");
  EXPECT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x1DA, 1), S_OK);
  EXPECT_EQ(Option("OffsetStacking"), "OffsetPerPage");
  // A description item as well.
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(image.Public(), Size(image), 11, 50), S_OK);
  EXPECT_EQ(ImageOption("SpecifyZoomValue"), "50");
  EXPECT_EQ(Option("SpecifyZoomValue"), "100");
}

TEST_F(DeviceModelMgrDdmTest, FontRecordsThroughTheFeaturesBinaryValue) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleA3Driver));
  LOGFONTA narrow{};
  narrow.lfHeight = -16;
  narrow.lfWeight = 400;
  // The name holds a letter outside ASCII, so writing the narrow record and reading the wide one
  // passes only if the face name is converted both ways.
  const std::string face = WideToAnsi(u"Gr\u00fcn Serif");
  // Copies at most LF_FACESIZE - 1 characters into a zeroed record, which keeps the name
  // terminated.
  std::strncpy(narrow.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmRecordA(0x168, &narrow), S_OK);
  LOGFONTW wide{};
  ASSERT_EQ(manager->GetDeviceDataItems().GetDdmRecordW(0x168, &wide), S_OK);
  EXPECT_EQ(wide.lfHeight, -16);
  EXPECT_EQ(wide.lfWeight, 400);
  EXPECT_EQ(WString(wide.lfFaceName), WString(u"Gr\u00fcn Serif"));
  DWORD storageClass = 9;
  // 60 is the size of the narrow record: five LONGs and eight single bytes make 28, and the face
  // name adds 32. The wide record would be 92.
  EXPECT_EQ(manager->GetDeviceDataItems().GetDdmValueKind(0x168, &storageClass), 60u);
  EXPECT_EQ(storageClass, kDdmStoredRecord);
}

TEST_F(DeviceModelMgrDdmTest, ThePostScriptCoreHasItsOwnRows) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSamplePsDriver, true));
  // The reverse of the other core's test: 0x521 and 0x50B are missing there and present here,
  // while 0x518 is served there and absent here.
  EXPECT_TRUE(Has(0x521));
  EXPECT_TRUE(Has(0x50B));
  EXPECT_FALSE(Has(0x518));
  for (const WORD id : {0x14E, 0x111, 0x181, 0x108}) EXPECT_FALSE(Has(id)) << std::hex << id;
  // The black-and-white imager's negative image, and the RGB colour.
  ASSERT_TRUE(Has(0x721F));
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x721F, 1), S_OK);
  EXPECT_EQ(Option("NegativeImage"), "True");
  // Both colour temperatures are checked because the item must move the RGB one to 9300K and leave
  // the other at 6500K.
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x11F, 2), S_OK);
  EXPECT_EQ(Option("RGBColorTemperature"), "9300K");
  EXPECT_EQ(Option("ProColorTemperature"), "6500K");
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x50C, 1), S_OK);
  EXPECT_EQ(Option("CenterMargin"), "Auto");
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x1B9, 1), S_OK);
  EXPECT_EQ(Option("SeparatorOptions"), "Printed");
}

// A field item written through the manager changes that field of the
// devmode given and nothing else; without one the manager's own public
// devmode is written.
TEST_F(DeviceModelMgrDdmTest, DevmodeFieldItemsWriteTheirFieldOnly) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleA3Driver));
  struct FieldCase {
    WORD id;
    LONG value;
    size_t offset;
    size_t width;
  };
  // Offset and width mark the bytes each item may touch: dmFields is a DWORD of 4 bytes, the other
  // three fields are 2 bytes wide.
  const FieldCase cases[] = {
      {0x6, 0x1F, offsetof(DEVMODEW, dmFields), 4},
      {0xA, 1480, offsetof(DEVMODEW, dmPaperWidth), 2},
      {0x15, 300, offsetof(DEVMODEW, dmYResolution), 2},
      {0xE, 1200 * 65536, offsetof(DEVMODEW, dmPrintQuality), 2},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id);
    // Taken anew for each case, because the image keeps the writes of the cases before it.
    const std::vector<BYTE> imageBefore = image.bytes;
    const std::vector<BYTE> currentBefore = current.bytes;
    ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(image.Public(), Size(image), c.id, c.value), S_OK);
    EXPECT_EQ(current.bytes, currentBefore);
    size_t changed = 0;
    // Each differing byte must lie inside the field, and at least one must differ. The values in
    // the table must therefore not equal what the built devmode already holds, or the case fails.
    for (size_t i = 0; i < image.bytes.size(); ++i) {
      if (image.bytes[i] == imageBefore[i]) continue;
      ++changed;
      EXPECT_TRUE(i >= c.offset && i < c.offset + c.width) << "byte " << i;
    }
    EXPECT_GT(changed, 0u);
  }
  // The item takes the resolution in its upper 16 bits: 1200 * 65536 is written and the field
  // holds 1200.
  EXPECT_EQ(image.Public()->dmPrintQuality, 1200);

  const std::vector<BYTE> imageBefore = image.bytes;
  // With a null devmode the form name lands in the public devmode given to the manager in Open,
  // and the image stays as it was.
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmStringA(nullptr, 0, 0x13, "Legal", 5), S_OK);
  EXPECT_EQ(WString(current.Public()->dmFormName), W("Legal"));
  EXPECT_EQ(image.bytes, imageBefore);
  const WCHAR* name = nullptr;
  ASSERT_EQ(manager->GetDeviceDataItems().GetDdmStringCached(nullptr, 0, 0x103, &name), S_OK);
  EXPECT_EQ(WString(name), W("OT MultiOffice 6500"));
  LONG version = 0;
  ASSERT_EQ(manager->GetDeviceDataItems().GetDdmValue(nullptr, 0, 0x200C, &version), S_OK);
  EXPECT_EQ(version, 0x6244);
}

// The A3 model's finishing and quality items over its own features.
TEST_F(DeviceModelMgrDdmTest, TheA3ModelsFinishingAndQualityItems) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleA3Driver));
  LONG value = -1;
  // One number sets two features, StapleInMenu and 2Staple, and the read must put both together
  // again into the same 2827.
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x146, 2827), S_OK);
  EXPECT_EQ(Option("StapleInMenu"), "Staple4");
  EXPECT_EQ(Option("2Staple"), "P_L_L_T");
  ASSERT_EQ(manager->GetDeviceDataItems().GetDdmValue(nullptr, 0, 0x146, &value), S_OK);
  EXPECT_EQ(value, 2827);
  // The default finisher staples no four: those codes are not listed.
  std::vector<LONG> values;
  ASSERT_TRUE(manager->GetDeviceDataItems().GetDdmValueList(0x146, values));
  EXPECT_EQ(std::find(values.begin(), values.end(), 3084), values.end());

  // Written through one item and read through another: 1 in 0x550 selects CoilPunchTab, which
  // 0x1BD reports as 3.
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x550, 1), S_OK);
  EXPECT_EQ(Option("PunchHoleInMenu"), "CoilPunchTab");
  ASSERT_EQ(manager->GetDeviceDataItems().GetDdmValue(nullptr, 0, 0x1BD, &value), S_OK);
  EXPECT_EQ(value, 3);

  // Toner levels on this model; the model group inverts gradation.
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x528, 1), S_OK);
  EXPECT_EQ(Option("TonerSave"), "Lighter");
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x720F, 3), S_OK);
  EXPECT_EQ(Option("TonerSave"), "Lightest");
  ASSERT_EQ(manager->GetDeviceDataItems().GetDdmValue(nullptr, 0, 0x556, &value), S_OK);
  EXPECT_EQ(Option("GradationCorrection"), "Off");
  EXPECT_EQ(value, 1);

  // The binding margin through the description's orientation, pages per
  // sheet (two up turns the pages) and margin items.
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x145, 3), S_OK);
  EXPECT_EQ(Option("BindingMarginCode"), "Code1");
  ASSERT_EQ(Otpf::SetOptionString(*manager, "MultipleUp", "2Up"), S_OK);
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x145, 3), S_OK);
  EXPECT_EQ(Option("BindingMarginCode"), "Code3");
  ASSERT_EQ(manager->GetDeviceDataItems().GetDdmValue(nullptr, 0, 0x145, &value), S_OK);
  EXPECT_EQ(value, 3);

  // The density sits in the second byte: 32 << 8 is 8192, and the 32 in it becomes the option "2".
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x189, 32 << 8), S_OK);
  EXPECT_EQ(Option("MiddleDensity_Cyan"), "2");
  // A single value sets both the graphics mode and the adjustment mode.
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x125, 4), S_OK);
  EXPECT_EQ(Option("GraphicsMode"), "Expert");
  EXPECT_EQ(Option("ImageAdjustmentMode"), "ComplementaryColorConversion");
}

// The A3 model's trays: a registered form found for a custom size and read
// back by its position, the A3 feeder's swaps and the tandem trays.
TEST_F(DeviceModelMgrDdmTest, TheA3ModelsTrayPaper) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleA3Driver));
  {
    const ottest::ScopedPrinter printer(W("P"));
    WString name = W("Tray paper");
    FORM_INFO_1W info{};
    info.Flags = FORM_USER;
    info.pName = name.data();
    // Form sizes are in thousandths of a millimetre, so this is 210 by 297 mm.
    info.Size = {210000, 297000};
    info.ImageableArea = {0, 0, 210000, 297000};
    ASSERT_TRUE(AddFormW(printer.Get(), 1, reinterpret_cast<BYTE*>(&info)));
  }
  CForm::Of(manager.get())->Reload();  // the manager's forms front reads the spooler's forms afresh
  LONG value = -1;
  ASSERT_EQ(manager->GetDeviceDataItems().GetDdmValue(nullptr, 0, 0x1801, &value), S_OK);
  EXPECT_EQ(value, 273) << "a tray of unknown paper";

  // Tray sizes are in tenths of a millimetre and stored in thousandths: 2975 becomes 297500. Both
  // sides are set before 275 is written, since the form is looked up by them. The length is half a
  // millimetre more than the form's 297000 and is still expected to match.
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x182F, 2100), S_OK);
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x183E, 2975), S_OK);
  EXPECT_EQ(Option("PaperLength_Tray2"), "297500");
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x1802, 275), S_OK);
  const std::string formKey = Option("PaperSize_Tray2");
  EXPECT_TRUE(formKey.starts_with("OTC_")) << formKey;
  // The number read differs from the one written: 275 asked for a custom size, but the tray now
  // holds a form and reports that form's position.
  ASSERT_EQ(manager->GetDeviceDataItems().GetDdmValue(nullptr, 0, 0x1802, &value), S_OK);
  EXPECT_EQ(value, 262) << "the first form of the list";
  // Only the width changes here. Had the tray still held a custom size, its paper size could
  // follow, so the unchanged key is the point of the check.
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x182F, 1480), S_OK);
  EXPECT_EQ(Option("PaperSize_Tray2"), formKey) << "a form is no custom size to follow";
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x1803, 8), S_OK);
  EXPECT_EQ(Option("PaperSize_Tray3"), "A3");
  ASSERT_EQ(manager->GetDeviceDataItems().GetDdmValue(nullptr, 0, 0x1803, &value), S_OK);
  EXPECT_EQ(value, 8);

  // The feeder option is set first, because the tray numbers checked next are those of this
  // feeder.
  ASSERT_EQ(Otpf::SetOptionString(*manager, "HCFTray", "HCF2A3"), S_OK);
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x18A9, 2), S_OK);
  EXPECT_EQ(Option("PaperColor_Tray8"), "Blue") << "slot 19 is tray 8";
  ASSERT_EQ(manager->GetDeviceDataItems().GetDdmValue(nullptr, 0, 0x18A9, &value), S_OK);
  EXPECT_EQ(value, 2);
  // value still holds 2 from the read before, so the 0 must have been written by this call.
  ASSERT_EQ(manager->GetDeviceDataItems().GetDdmValue(nullptr, 0, 0x18A0, &value), S_OK);
  EXPECT_EQ(value, 0) << "slot 11 is reported as slot 19";
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x1810, 2), S_OK);
  EXPECT_EQ(Option("PaperDirection_Tray1"), "SEF");
  ASSERT_EQ(manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, 0x181F, 1), S_OK);
  EXPECT_EQ(Option("PaperType_Tray1"), "Recycled");

  // 0x1803 read 8 for A3 a moment ago. After the change of trays the read still succeeds but
  // reports the number for unknown paper.
  ASSERT_EQ(Otpf::SetOptionString(*manager, "TrayComposition", "4TrayHC"), S_OK);
  ASSERT_EQ(manager->GetDeviceDataItems().GetDdmValue(nullptr, 0, 0x1803, &value), S_OK);
  EXPECT_EQ(value, 273) << "the tandem trays hide tray 3";
  ASSERT_EQ(manager->GetDeviceDataItems().GetDdmValue(nullptr, 0, 0x1830, &value), S_OK);
  EXPECT_EQ(value, 0);
}

}  // namespace
