/*
 * Drives the package scopes against a printer whose stored values the tests also read and write
 * directly, so both sides are checked: the raw values a scope leaves behind and the texts it gives
 * back. A scope is opened first, because its layout fixes the size of the buffer attached next;
 * loads, saves and feature access then work on that buffer. The carry-over tests store a stamp
 * that differs from the description's before opening, and apply the collected values afterwards.
 * In the device option tests the event kind and the mode together decide whether printer data, the
 * user's copy or both are used.
 */
#include "pf/devmode/PackageScopes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pf/common/LoadEvent.h"
#include "pf/common/PrinterData.h"
#include "pf/common/Scramble.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DXDSingleton.h"
#include "pf/description/DeviceDescription.h"
#include "pf/description/PrinterUserKey.h"
#include "tests/support/ValueStoreFixture.h"

namespace Otpf {
namespace {

// Reads through the attached area, which is what the null area stands for here. A failed read
// gives a text no test expects, so it cannot pass for an empty value.
std::string Get(CPreservation& scope, const char* name) {
  std::string text;
  return SUCCEEDED(scope.GetFeatureText(nullptr, name, text)) ? text : "<fail>";
}

// Supplies driver settings scopes that are ready to load. The buffers belong to the fixture, so
// they outlive the scopes a test body creates.
class DriverSettingsScopeTest : public ottest::ValueStorePrinterTest {
 protected:
  // With writeCache false the scope is opened without replacing the stored layout; the carry-over
  // tests pass true to have the old values collected and the new layout written.
  std::unique_ptr<CPreservation_PrinterData_PS> OpenScope(bool writeCache = false) {
    auto scope = std::make_unique<CPreservation_PrinterData_PS>(kCoreKindUnidrv);
    EXPECT_TRUE(scope->Open(m_description, Printer(), "PRINTERDATA", nullptr, nullptr, writeCache));
    // The zeroed buffer must exist before it is attached, and its size is known only after Open. A
    // later call may reallocate the outer vector, but the inner vectors are moved then, so the
    // pointers held by earlier scopes stay valid.
    m_areas.emplace_back(scope->GetDataSize(), 0);
    EXPECT_TRUE(scope->AttachBuffer(m_areas.back().data(), static_cast<DWORD>(m_areas.back().size())));
    return scope;
  }

  // One data area for each scope opened in the test. Scopes keep a bare pointer into it, so
  // entries must not be resized or removed while a scope is in use.
  std::vector<std::vector<BYTE>> m_areas;
};

TEST_F(DriverSettingsScopeTest, APackageKeepsNoSecretAndLoadsBackWithTheAccountingValues) {
  auto scope = OpenScope();
  // The defaults go in first so that features not set below also hold a value when the whole area
  // is saved.
  scope->LoadValues(Printer(), kLoadModeDefaults, kLoadNone);
  ASSERT_EQ(scope->SetFeatureText(nullptr, "pdValue", "513"), S_OK);
  ASSERT_EQ(scope->SetFeatureText(nullptr, "pdSecret", "4711"), S_OK);
  ASSERT_EQ(scope->SetFeatureText(nullptr, "AccountMode", "User"), S_OK);
  ASSERT_EQ(scope->SetFeatureText(nullptr, "BillingID_Admin", "B-7"), S_OK);
  scope->SaveValues(Printer(), kLoadModePrinterData);

  // The package: as large as the data area, masked, the secrets' slots zero.
  std::vector<BYTE> masked;
  ASSERT_TRUE(ReadPrinterDataBinary(Printer(), W("DriverSettings"), W("PackageData_DriverSettings_Ex"), masked));
  ASSERT_EQ(masked.size(), scope->GetDataSize());
  // The raw read above shows the stored size; this second read goes through the scope to undo the
  // mask, with the buffer's size passed in count.
  std::vector<BYTE> plain(masked.size());
  DWORD count = static_cast<DWORD>(plain.size());
  ASSERT_TRUE(scope->ReadMaskedBinary(W("DriverSettings"), W("PackageData_DriverSettings_Ex"), &count, plain.data()));
  // The word is stored low byte first: 513 is 0x0201, so 0x01 comes before 0x02.
  EXPECT_EQ(plain[0], 0x01);  // 513
  EXPECT_EQ(plain[1], 0x02);
  // Bytes 2 to 17 are the 16-byte slot of pdSecret. Byte 18 is not compared, and the 32 bytes from
  // 19 on must be zero as well, which also fixes the package at 51 bytes.
  EXPECT_EQ(std::vector<BYTE>(plain.begin() + 2, plain.begin() + 18), std::vector<BYTE>(16, 0));
  EXPECT_EQ(std::vector<BYTE>(plain.begin() + 19, plain.end()), std::vector<BYTE>(32, 0));
  WString stored;
  // The secret lies beside the package under its feature name, in scrambled form, so it has to be
  // decoded before the comparison.
  ASSERT_TRUE(ReadPrinterDataString(Printer(), W("DriverSettings"), W("pdSecret"), stored));
  EXPECT_EQ(DecodeScrambledText(WideToUtf8(stored)), "4711");

  DWORD mode = 0;
  // The accounting values are looked up with a null subkey, not under "DriverSettings". The text
  // "User" is stored there as the number 1.
  ASSERT_TRUE(ReadPrinterDataDword(Printer(), nullptr, W("OEMJobAccountMode"), mode));
  EXPECT_EQ(mode, 1u);
  std::vector<WString> info;
  ASSERT_TRUE(ReadPrinterDataMultiSz(Printer(), nullptr, W("OEMJobAccountInfo"), info));
  ASSERT_EQ(info.size(), 2u);
  EXPECT_EQ(info[0], W("Flags=0"));
  // The prefix has 13 characters, so substr(13) leaves just the scrambled text.
  EXPECT_EQ(DecodeScrambledText(WideToUtf8(info[1].substr(13))), "B-7");  // "ChargeUserId=" + scrambled

  // A second scope starts from its own zeroed buffer, so the texts below can come only from what
  // was stored.
  auto again = OpenScope();
  again->LoadValues(Printer(), kLoadModePrinterData, kLoadPrinterProperties);
  EXPECT_EQ(Get(*again, "pdValue"), "513");
  EXPECT_EQ(Get(*again, "pdSecret"), "4711");
  EXPECT_EQ(Get(*again, "AccountMode"), "User");
  EXPECT_EQ(Get(*again, "BillingID_Admin"), "B-7");
  EXPECT_EQ(again->GetFeatureState("pdValue"), kValueLoaded);
}

// Carries two values into a layout where their places have changed: pdSecret began at byte 3 in
// the old layout and the new one has it at byte 2. Copying the old bytes unchanged would therefore
// misplace it, and matching by name is what is tested.
TEST_F(DriverSettingsScopeTest, ValuesAreCarriedOverToANewLayoutAndTheOlderFormsRemoved) {
  // What an older description left: its keyword cache, layout and package,
  // the stamps of a completed write, and values of the older forms.
  const DWORD oldStamp = m_description->GetStamp() + 1;
  ASSERT_TRUE(WritePrinterDataDword(Printer(), nullptr, W("FeatureDataCache_ID"), oldStamp));
  ASSERT_TRUE(WritePrinterDataDword(Printer(), nullptr, W("FeatureDataCache_ID_Check"), oldStamp));
  // The order matters: the first name belongs to the first record, and so on. goneFeature sits in
  // the middle so that the entry after it is found only if its record is still counted.
  const std::vector<std::string> names = {"pdValue", "goneFeature", "pdSecret"};
  std::vector<WString> scrambled;
  for (const std::string& name : names) scrambled.push_back(Utf8ToWide(EncodeScrambledText(name)));
  ASSERT_TRUE(WritePrinterDataMultiSz(Printer(), nullptr, W("DriverSettingsFeatureKeywordCache_Ex"), scrambled));
  // Eight leading bytes, then one 12-byte record for each name.
  std::vector<BYTE> layout = {0, 0, 0, 0, 1, 0, 8, 0};
  auto add = [&](DWORD node, WORD count, WORD offset, BYTE size, BYTE type) {
    FeatureSlotDescriptor d;
    d.featureNode = node;
    d.count = count;
    d.offset = offset;
    d.elementSize = size;
    d.typeByte = type;
    BYTE bytes[12];
    d.ToBytes(bytes);
    layout.insert(layout.end(), bytes, bytes + 12);
  };
  // The slots follow one another without gaps: two bytes at 0, one at 2, and 8 elements of 2 bytes
  // from 3, which end at 3 + 16 = 19. The package below must have exactly that size to be
  // accepted.
  add(1, 1, 0, 2, kDataWord);
  add(2, 1, 2, 1, kDataByte);
  add(3, 8, 3, 2, kDataStr | kSlotEncrypted);
  ASSERT_TRUE(WritePrinterDataBinary(Printer(), nullptr, W("FeatureDataCache_PrinterData_Ex"), layout));
  // Only the low byte of pdValue is set, giving 77. The secret's slot stays zero, so the text
  // "old" can come only from the string value written beside the package.
  std::vector<BYTE> package(19, 0);
  package[0] = 77;
  // The base class is enough to write a masked value; it needs the printer but no layout.
  CPreservation helper(kCoreKindUnidrv);
  helper.SetPrinter(Printer());
  ASSERT_TRUE(helper.WriteMaskedBinary(W("DriverSettings"), W("PackageData_DriverSettings_Ex"), package.data(), 19));
  ASSERT_TRUE(WritePrinterDataString(Printer(), W("DriverSettings"), W("pdSecret"),
                                     Utf8ToWide(EncodeScrambledText("old"))));
  // Values of the older forms, with names lacking "_Ex". Their contents play no part, as the test
  // asks only whether they are gone afterwards.
  ASSERT_TRUE(WritePrinterDataBinary(Printer(), nullptr, W("FeatureDataCache_PrinterData"), {1, 2, 3}));
  ASSERT_TRUE(WritePrinterDataMultiSz(Printer(), nullptr, W("DriverSettingsFeatureKeywordCache"), {W("x")}));

  {
    // The same object must do both steps: the old values are collected while it opens and are held
    // in it until they are applied. The block then ends its life before the stored result is
    // examined.
    auto scope = OpenScope(true);
    scope->ApplyCarriedValues();
  }
  std::vector<BYTE> gone;
  EXPECT_FALSE(ReadPrinterDataBinary(Printer(), nullptr, W("FeatureDataCache_PrinterData"), gone));
  std::vector<WString> list;
  EXPECT_FALSE(ReadPrinterDataMultiSz(Printer(), nullptr, W("DriverSettingsFeatureKeywordCache"), list));

  // The next construction sees the new stamp.
  ASSERT_TRUE(WritePrinterDataDword(Printer(), nullptr, W("FeatureDataCache_ID"), m_description->GetStamp()));
  auto loaded = OpenScope();
  loaded->LoadValues(Printer(), kLoadModePrinterData, kLoadPrinterProperties);
  // Both texts are now read through the new layout, which shows that the carried values were saved
  // in its form.
  EXPECT_EQ(Get(*loaded, "pdValue"), "77");
  EXPECT_EQ(Get(*loaded, "pdSecret"), "old");
  EXPECT_EQ(Get(*loaded, "AccountMode"), "Administrator");  // not in the old layout: its default
}

// One name and one record agree here, so the size of the package alone decides that nothing is
// carried.
TEST_F(DriverSettingsScopeTest, AnOldPackageOfAnotherSizeOrNameCountCarriesNothing) {
  const DWORD oldStamp = m_description->GetStamp() + 1;
  ASSERT_TRUE(WritePrinterDataDword(Printer(), nullptr, W("FeatureDataCache_ID"), oldStamp));
  ASSERT_TRUE(WritePrinterDataDword(Printer(), nullptr, W("FeatureDataCache_ID_Check"), oldStamp));
  ASSERT_TRUE(WritePrinterDataMultiSz(Printer(), nullptr, W("DriverSettingsFeatureKeywordCache_Ex"),
                                      {Utf8ToWide(EncodeScrambledText("pdValue"))}));
  std::vector<BYTE> layout = {0, 0, 0, 0, 1, 0, 8, 0};
  FeatureSlotDescriptor d;
  d.featureNode = 1;
  d.count = 1;
  d.elementSize = 2;
  d.typeByte = kDataWord;
  BYTE bytes[12];
  d.ToBytes(bytes);
  layout.insert(layout.end(), bytes, bytes + 12);
  ASSERT_TRUE(WritePrinterDataBinary(Printer(), nullptr, W("FeatureDataCache_PrinterData_Ex"), layout));
  // Three bytes where the old layout says two.
  CPreservation helper(kCoreKindUnidrv);
  helper.SetPrinter(Printer());
  // The record covers bytes 0 and 1, which hold 99. Had the package been accepted, pdValue would
  // read "99" below instead of its default.
  const BYTE package[3] = {99, 0, 0};
  ASSERT_TRUE(helper.WriteMaskedBinary(W("DriverSettings"), W("PackageData_DriverSettings_Ex"), package, 3));
  {
    auto scope = OpenScope(true);
    scope->ApplyCarriedValues();
  }
  ASSERT_TRUE(WritePrinterDataDword(Printer(), nullptr, W("FeatureDataCache_ID"), m_description->GetStamp()));
  auto loaded = OpenScope();
  loaded->LoadValues(Printer(), kLoadModePrinterData, kLoadPrinterProperties);
  EXPECT_EQ(Get(*loaded, "pdValue"), "1");  // the default, from the string fallback chain
}

// Supplies scopes for device options or device communication, along with checks of the two places
// where a device option package can lie.
class DeviceOptionsScopeTest : public ottest::ValueStorePrinterTest {
 protected:
  // The flag must go to both the constructor and Open, since the feature property has to name the
  // same kind of settings. The cache is written on each opening, so an old layout in the store is
  // replaced.
  std::unique_ptr<CPreservation_UserDriverSettings> OpenScope(bool deviceOptions) {
    auto scope = std::make_unique<CPreservation_UserDriverSettings>(deviceOptions, kCoreKindUnidrv);
    EXPECT_TRUE(scope->Open(m_description, Printer(), "EXTERNAL_PRINTERDATA", nullptr,
                            deviceOptions ? "DEVICE_OPTIONS" : "DEVICE_COMMUNICATION", true));
    m_areas.emplace_back(scope->GetDataSize(), 0);
    EXPECT_TRUE(scope->AttachBuffer(m_areas.back().data(), static_cast<DWORD>(m_areas.back().size())));
    return scope;
  }

  // True only for a value that can be read as binary. The subkey is fixed to DeviceOptions, so the
  // device communication scope needs another check.
  bool HasPrinterData(const WCHAR* name) {
    std::vector<BYTE> bytes;
    return ReadPrinterDataBinary(Printer(), W("DriverSettings\\DeviceOptions"), name, bytes);
  }
  // The same lookup in the user's key for this printer.
  bool HasUserCopy(const WCHAR* name) {
    std::vector<BYTE> bytes;
    return ReadPrinterUserBinary(Printer(), W("DriverSettings\\DeviceOptions"), name, bytes);
  }

  std::vector<std::vector<BYTE>> m_areas;
};

// Follows one scope through a refused write, a repeat on the same handle and a save on a handle
// with more rights.
TEST_F(DeviceOptionsScopeTest, AFailedPrinterDataWriteKeepsTheUserCopyAndWaitsForAnotherHandle) {
  // This handle has the right to use the printer but not to administer it, so writes to printer
  // data are refused while the user's key can still be written.
  const ottest::ScopedPrinter user(W("V"), PRINTER_ACCESS_USE);
  auto scope = OpenScope(true);
  // The kind has to be one of the printer's own events; otherwise printer data would be skipped
  // and no write would be tried or refused.
  scope->SetEventKind(kLoadPrinterProperties);
  scope->LoadValues(user.Get(), kLoadModeDefaults, kLoadPrinterProperties);
  ASSERT_EQ(scope->SetFeatureText(nullptr, "doValue", "7"), S_OK);
  scope->SaveValues(user.Get(), kLoadModePrinterDataAndUser);
  EXPECT_FALSE(scope->IsPrinterDataWritable());
  EXPECT_FALSE(HasPrinterData(W("PackageData_DeviceOptions_Ex")));
  EXPECT_TRUE(HasUserCopy(W("PackageData_DeviceOptions_Ex")));
  // Printer data has no time for the user's copy to carry.
  EXPECT_FALSE(HasUserCopy(W("UpdateTime")));

  // Repeating the save with the same handle leaves the flag false. Saving with a different handle
  // clears the condition, and both copies are then written.
  scope->SaveValues(user.Get(), kLoadModePrinterDataAndUser);
  EXPECT_FALSE(scope->IsPrinterDataWritable());
  scope->SaveValues(Printer(), kLoadModePrinterDataAndUser);
  EXPECT_TRUE(scope->IsPrinterDataWritable());
  EXPECT_TRUE(HasPrinterData(W("PackageData_DeviceOptions_Ex")));
  std::vector<BYTE> printerTime;
  std::vector<BYTE> userTime;
  ASSERT_TRUE(ReadPrinterDataBinary(Printer(), W("DriverSettings\\DeviceOptions"), W("UpdateTime"), printerTime));
  ASSERT_TRUE(ReadPrinterUserBinary(Printer(), W("DriverSettings\\DeviceOptions"), W("UpdateTime"), userTime));
  EXPECT_EQ(printerTime.size(), 16u);
  // The user's time is a copy of the printer-data time, not a new one; equality of the two is what
  // later marks the user's copy as current.
  EXPECT_EQ(userTime, printerTime);

  // Other event kinds than those of the printer's own sheet and set-up
  // leave printer data alone.
  ASSERT_TRUE(DeletePrinterDataValue(Printer(), W("DriverSettings\\DeviceOptions"), W("PackageData_DeviceOptions_Ex")));
  // These are the kinds from 0 to 10 other than 0, 7, 8 and 9. The package was deleted before the
  // loop and nothing in the loop removes it, so a write by any one kind in either mode would still
  // be seen at the end.
  for (DWORD kind : {1u, 2u, 3u, 4u, 5u, 6u, 10u}) {
    scope->SetEventKind(kind);
    scope->SaveValues(Printer(), kLoadModePrinterData);
    scope->SaveValues(Printer(), kLoadModePrinterDataAndUser);
  }
  EXPECT_FALSE(HasPrinterData(W("PackageData_DeviceOptions_Ex")));
}

// Gives the two copies different values, 7 in printer data and 9 for the user, so that each text
// read back tells which copy it came from.
TEST_F(DeviceOptionsScopeTest, TheUserCopyIsReadWhileItMatchesPrinterData) {
  auto scope = OpenScope(true);
  scope->SetEventKind(kLoadPrinterProperties);
  scope->LoadValues(Printer(), kLoadModeDefaults, kLoadPrinterProperties);
  ASSERT_EQ(scope->SetFeatureText(nullptr, "doValue", "7"), S_OK);
  scope->SaveValues(Printer(), kLoadModePrinterDataAndUser);
  // A user's own copy of the same time.
  ASSERT_EQ(scope->SetFeatureText(nullptr, "doValue", "9"), S_OK);
  // Printing preferences are not an event of the printer itself, so this save changes the user's
  // package to 9 and leaves 7 and its time in printer data. The times still match.
  scope->SetEventKind(kLoadPrintingPreferences);
  scope->SaveValues(Printer(), kLoadModePrinterDataAndUser);

  auto reader = OpenScope(true);
  reader->LoadValues(Printer(), kLoadModePrinterDataAndUser, kLoadPrintingPreferences);
  EXPECT_TRUE(reader->IsUserCopyCurrent());
  EXPECT_EQ(Get(*reader, "doValue"), "9");
  // The mode without the user goes to printer data even though the user's copy is current, and the
  // load replaces the 9 already in the buffer.
  reader->LoadValues(Printer(), kLoadModePrinterData, kLoadUpgrade);
  EXPECT_EQ(Get(*reader, "doValue"), "7");

  // Printer data written since: the user's copy is stale.
  std::vector<BYTE> later(16, 0xEE);
  ASSERT_TRUE(WritePrinterDataBinary(Printer(), W("DriverSettings\\DeviceOptions"), W("UpdateTime"), later));
  reader->LoadValues(Printer(), kLoadModePrinterDataAndUser, kLoadPrintingPreferences);
  EXPECT_FALSE(reader->IsUserCopyCurrent());
  EXPECT_EQ(Get(*reader, "doValue"), "7");
  // A package of another size is ignored: the string values, then the default.
  ASSERT_EQ(reader->GetDataSize(), 1u);
  const BYTE longPackage[2] = {1, 1};
  ASSERT_TRUE(reader->WriteMaskedBinary(W("DriverSettings\\DeviceOptions"), W("PackageData_DeviceOptions_Ex"),
                                        longPackage, 2));
  reader->LoadValues(Printer(), kLoadModePrinterData, kLoadUpgrade);
  EXPECT_EQ(Get(*reader, "doValue"), "2");
  ASSERT_TRUE(WritePrinterDataString(Printer(), W("DriverSettings\\DeviceOptions"), W("doValue"), W("4")));
  reader->LoadValues(Printer(), kLoadModePrinterData, kLoadUpgrade);
  EXPECT_EQ(Get(*reader, "doValue"), "4");
}

// Runs a table of old layouts, of which only the first may be carried over.
TEST_F(DeviceOptionsScopeTest, ACarryOverChecksTheOldLayoutAgainstItsNamesAndPackage) {
  // An old layout of two records, one reaching past the end of the old package.
  const DWORD oldStamp = m_description->GetStamp() + 1;
  ASSERT_TRUE(WritePrinterDataDword(Printer(), nullptr, W("FeatureDataCache_ID"), oldStamp));
  ASSERT_TRUE(WritePrinterDataDword(Printer(), nullptr, W("FeatureDataCache_ID_Check"), oldStamp));
  // Builds records of one-byte elements from pairs of offset and count, numbering the nodes from 1
  // in the order given.
  auto layoutOf = [](std::initializer_list<std::pair<WORD, WORD>> slots) {
    std::vector<BYTE> layout = {0, 0, 0, 0, 1, 0, 8, 0};
    DWORD node = 1;
    for (const auto& [offset, count] : slots) {
      FeatureSlotDescriptor d;
      d.featureNode = node++;
      d.count = count;
      d.offset = offset;
      d.elementSize = 1;
      d.typeByte = kDataByte;
      BYTE bytes[12];
      d.ToBytes(bytes);
      layout.insert(layout.end(), bytes, bytes + 12);
    }
    return layout;
  };
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::vector<BYTE> layout;
    DWORD packageSize;
    const char* expected;
  };
  // Row one puts doValue at byte 1 of a two-byte package. Row two has three names for two records.
  // In row three the last record ends at 1 + 1 = 2, which equals the package size, but the first
  // spans bytes 0 to 7, so comparing the size with the last record's end is not enough. Row four
  // has three bytes where the records cover two.
  const Case cases[] = {
      {"a sound old layout", {"goneFeature", "doValue"}, layoutOf({{0, 1}, {1, 1}}), 2, "66"},
      {"more names than records", {"goneFeature", "doValue", "other"}, layoutOf({{0, 1}, {1, 1}}), 2, "2"},
      {"a record beyond the last one's end", {"doValue", "goneFeature"}, layoutOf({{0, 8}, {1, 1}}), 2, "2"},
      {"a package of another size", {"goneFeature", "doValue"}, layoutOf({{0, 1}, {1, 1}}), 3, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<WString> scrambled;
    for (const std::string& name : c.names) scrambled.push_back(Utf8ToWide(EncodeScrambledText(name)));
    ASSERT_TRUE(WritePrinterDataMultiSz(Printer(), nullptr, W("DeviceOptionsFeatureKeywordCache_Ex"), scrambled));
    ASSERT_TRUE(WritePrinterDataBinary(Printer(), nullptr, W("FeatureDataCache_UserDeviceOptions_Ex"), c.layout));
    // With each byte at 66, a wrongly accepted package shows as "66" whichever byte is read, and
    // never as the default "2".
    std::vector<BYTE> package(c.packageSize, 66);
    CPreservation helper(kCoreKindUnidrv);
    helper.SetPrinter(Printer());
    ASSERT_TRUE(helper.WriteMaskedBinary(W("DriverSettings\\DeviceOptions"), W("PackageData_DeviceOptions_Ex"),
                                         package.data(), c.packageSize));
    // Opening replaces the stored names and layout, which is why each round writes them again
    // before this point.
    auto scope = OpenScope(true);
    scope->ApplyCarriedValues();
    // Nothing refused can slip in here: a package left at two or three bytes does not fit the new
    // one-byte area, so the load falls back to the default.
    scope->LoadValues(Printer(), kLoadModePrinterData, kLoadUpgrade);
    EXPECT_EQ(Get(*scope, "doValue"), c.expected);
    ASSERT_TRUE(DeletePrinterDataValue(Printer(), W("DriverSettings\\DeviceOptions"), W("PackageData_DeviceOptions_Ex")));
  }
}

// Checks that descrambling depends on where the text came from: a default is taken as it stands, a
// stored string is decoded first.
TEST_F(DeviceOptionsScopeTest, AnEncryptedDefaultIsPlainTextAndAStoredSecretIsDescrambled) {
  auto scope = OpenScope(false);
  scope->LoadValues(Printer(), kLoadModePrinterData, kLoadUpgrade);
  EXPECT_EQ(Get(*scope, "dcValue"), "public");
  ASSERT_TRUE(WritePrinterDataString(Printer(), W("DriverSettings\\DeviceCommunication"), W("dcValue"),
                                     Utf8ToWide(EncodeScrambledText("private"))));
  scope->LoadValues(Printer(), kLoadModePrinterData, kLoadUpgrade);
  EXPECT_EQ(Get(*scope, "dcValue"), "private");
  // The user's string wins over a printer-data default.
  ASSERT_TRUE(DeletePrinterDataValue(Printer(), W("DriverSettings\\DeviceCommunication"), W("dcValue")));
  ASSERT_TRUE(WritePrinterUserString(Printer(), W("DriverSettings\\DeviceCommunication"), W("dcValue"),
                                     Utf8ToWide(EncodeScrambledText("mine"))));
  // Only the user's key gets a time. With none in printer data, the user's copy counts as current
  // and its string is taken.
  const std::vector<BYTE> time(16, 1);
  ASSERT_TRUE(WritePrinterUserBinary(Printer(), W("DriverSettings\\DeviceCommunication"), W("UpdateTime"), time));
  scope->LoadValues(Printer(), kLoadModePrinterDataAndUser, kLoadPrintingPreferences);
  ASSERT_TRUE(scope->IsUserCopyCurrent());
  EXPECT_EQ(Get(*scope, "dcValue"), "mine");
}

}  // namespace
}  // namespace Otpf
