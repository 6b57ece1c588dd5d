/*
 * Exercises the settings object that spreads a printer's feature values over scopes, each with its
 * own block of bytes, and moves them to and from printer data, the user's key and a settings file
 * by event kind. The tests on the first fixture stay within the process and look straight into the
 * private devmode, which the fixture owns and the settings object only borrows. The sample
 * printer's tests save through one settings object, read the stores directly, and then let a
 * second process load, so no value can come from memory. The last group edits the installed
 * description files and reopens the printer, because merely constructing a settings object carries
 * stored values to a changed layout.
 */
#include "pf/devmode/PrinterDriverSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pf/common/LoadEvent.h"
#include "pf/common/PrinterData.h"
#include "pf/common/Scramble.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DXDSingleton.h"
#include "pf/description/ModelId.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/devmode/PreservationStores.h"
#include "pf/devmode/PrivateDevmode.h"
#include "tests/support/SamplePrinter.h"
#include "tests/support/ValueStoreFixture.h"

namespace Otpf {
namespace {

// A full devmode around a private devmode: the public part, the Unidrv
// private part (16 bytes, the plug-in's offset at byte 8), then the private
// devmode with a head stating `declared` as its size.
struct FullDevmode {
  std::vector<BYTE> bytes;
  // Points into `bytes`, so it holds only until the vector is resized. Returning the struct by
  // value is fine, since callers ask for the pointer afterwards.
  DEVMODEW* Get() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
  DWORD Size() const { return static_cast<DWORD>(bytes.size()); }
  // The 16 here must agree with the offset MakeFullDevmode stores in the Unidrv part. If one
  // changes alone, the tests look for the head where the settings object does not.
  BYTE* Private() { return bytes.data() + sizeof(DEVMODEW) + 16; }
};

// `dataSize` is what the devmode really carries and `declared` is what its head claims. Keeping
// them apart lets a test build a head that disagrees with the bytes behind it.
FullDevmode MakeFullDevmode(DWORD dataSize, DWORD declared) {
  FullDevmode devmode;
  devmode.bytes.assign(sizeof(DEVMODEW) + 16 + kPrivateDevmodeHeadSize + dataSize, 0);
  DEVMODEW* public_ = devmode.Get();
  public_->dmSize = sizeof(DEVMODEW);
  // Counts everything behind the public part: 16 bytes, the head and the data. The field is a
  // WORD, so a total above 65535 would be cut silently by the cast.
  public_->dmDriverExtra = static_cast<WORD>(16 + kPrivateDevmodeHeadSize + dataSize);
  const WORD offset = 16;
  // The offset counts from the start of the Unidrv part, so 16 points right behind those 16 bytes,
  // the place Private() returns.
  std::memcpy(devmode.bytes.data() + sizeof(DEVMODEW) + 8, &offset, sizeof offset);
  // What is not set below stays zero, the byte at kSecretsScrambledOffset included. A devmode
  // built here therefore counts as one whose secrets still lie plain, which the test of older
  // devmodes relies on.
  OEM_PRIVATE_DEVMODE_HEAD head{};
  head.Size = declared;
  head.Signature = kPrivateDevmodeSignature;
  head.SignatureCopy = kPrivateDevmodeSignature;
  head.Version = kPrivateDevmodeVersion;
  head.VersionCopy = kPrivateDevmodeVersion;
  std::memcpy(devmode.Private(), &head, sizeof head);
  return devmode;
}

// Settings over a private devmode of their own (`privateDevmode`), laid out
// for the devmode scope.
std::unique_ptr<CPrinterDriverSettings> MakeSettings(CDeviceDescription_PlugIn* description, HANDLE printer,
                                                     std::vector<BYTE>& privateDevmode) {
  // The data size is known only once the constructor has laid out the scopes, so the block is
  // sized and attached afterwards.
  auto settings = std::make_unique<CPrinterDriverSettings>(description, printer, nullptr, kCoreKindUnidrv);
  // Calling this again with the same vector zeroes it, and with it the devmode values of any
  // settings object still attached to it. Unlike MakeFullDevmode, nothing is put into the head
  // here.
  privateDevmode.assign(kPrivateDevmodeHeadSize + settings->GetScope(kScopeDevmode)->GetDataSize(), 0);
  // The settings object borrows the bytes: the vector must outlive it and must not be resized
  // while it is attached.
  settings->AttachPrivateDevmode(privateDevmode.data());
  return settings;
}

// Reads from the attached private devmode or the scope's own block, since no devmode is given. A
// failed read comes back as "<fail>", so a comparison can tell it from a value that is empty.
std::string Get(CPrinterDriverSettings& settings, const char* feature) {
  std::string text;
  return settings.GetFeatureTextFromDevmode(nullptr, 0, feature, text) == S_OK ? text : "<fail>";
}

// Owns the private devmode that the settings made by Make() borrow. Tests keep the settings in a
// local variable, which goes before the fixture and its bytes do.
class PrinterDriverSettingsTest : public ottest::ValueStorePrinterTest {
 protected:
  std::unique_ptr<CPrinterDriverSettings> Make() { return MakeSettings(m_description, Printer(), m_private); }

  std::vector<BYTE> m_private;
};

// Takes one feature for each scope through the same set and get calls, then checks where the bytes
// ended up. The scope follows from the feature's name alone; the caller never states it.
TEST_F(PrinterDriverSettingsTest, AValueReachesTheScopeThatHoldsItsFeature) {
  auto settings = Make();
  struct Case {
    const char* feature;
    DWORD scope;
    const char* text;
  };
  const Case cases[] = {
      {"dmNine", kScopeDevmode, "-3"},       {"pdValue", kScopePrinterData, "9"},
      {"uiDoc", kScopeDocProperty, "d"},     {"uiPrn", kScopePrinterProperty, "p"},
      {"uiPop", kScopePopup, "True"},        {"ndText", kScopeNonDevmode, "n"},
      {"tmpValue", kScopeTemporary, "t"},    {"doValue", kScopeDeviceOptions, "5"},
      {"dcValue", kScopeDeviceCommunication, "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feature);
    EXPECT_EQ(settings->FindScopeOf(c.feature), c.scope);
    // A null devmode with size 0 stands for the attached private devmode. The scopes that do not
    // live in a devmode use their own blocks.
    ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, c.feature, c.text), S_OK);
    EXPECT_EQ(Get(*settings, c.feature), c.text);
    EXPECT_EQ(settings->GetFeatureState(c.scope, c.feature), kValueSet);
  }
  // The devmode scope's value lies in the attached private devmode.
  const DWORD offset = settings->GetScope(kScopeDevmode)->FindEntry("dmNine")->GetOffset();
  // "dmNine" is stored as a two-byte number and not as text. It is copied out because nothing
  // promises that its offset is aligned for a SHORT.
  SHORT stored = 0;
  std::memcpy(&stored, m_private.data() + kPrivateDevmodeHeadSize + offset, sizeof stored);
  EXPECT_EQ(stored, -3);
  // Every scope but the devmode's has a zero-filled block of its own.
  for (DWORD i = 1; i < kScopeCount; ++i) {
    // A scope without data has no block to own: Allocate(0) leaves a null pointer and size 0,
    // which is why an empty block passes too.
    EXPECT_TRUE(settings->GetBlock(i).IsOwned() || settings->GetBlock(i).Size() == 0);
    EXPECT_EQ(settings->GetBlock(i).Size(), settings->GetScope(i)->GetDataSize());
  }
  // The devmode's block is the caller's memory, so the settings object must not free it.
  EXPECT_FALSE(settings->GetBlock(kScopeDevmode).IsOwned());

  std::string text;
  EXPECT_EQ(settings->GetFeatureTextFromDevmode(nullptr, 0, "noSuchFeature", text), E_FAIL);
  EXPECT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, "noSuchFeature", "1"), E_FAIL);
  // kScopeCount doubles as "in no scope". Callers have to test for it before they use the result
  // as an index.
  EXPECT_EQ(settings->FindScopeOf("noSuchFeature"), kScopeCount);
  // The "no scope" value may be passed straight on: the state is then kValueUnread, even for a
  // feature that exists in another scope.
  EXPECT_EQ(settings->GetFeatureState(kScopeCount, "dmNine"), kValueUnread);
  // Held by the Unidrv core: in no scope.
  EXPECT_EQ(settings->FindScopeOf("dmUnidrvCore"), kScopeCount);
}

TEST_F(PrinterDriverSettingsTest, TheCoreKindComesFromTheOwner) {
  // Sets the process-wide kind, which the first object below must ignore because it is given one
  // of its own.
  SetCoreKind(kCoreKindUnidrv);
  CPrinterDriverSettings postScript(m_description, Printer(), nullptr, kCoreKindPostScript);
  EXPECT_EQ(postScript.GetCoreKind(), kCoreKindPostScript);
  // A feature held by one core is an ordinary devmode feature under the other. With PostScript,
  // "dmUnidrvCore" needs a slot in the private devmode and "dmPsCore" has none.
  EXPECT_EQ(postScript.FindScopeOf("dmUnidrvCore"), kScopeDevmode);
  EXPECT_EQ(postScript.FindScopeOf("dmPsCore"), kScopeCount);
  // The layouts in printer data are the PostScript printer's: lay out anew.
  ASSERT_TRUE(DeletePrinterDataValue(Printer(), nullptr, W("FeatureDataCache_ID")));
  // kCoreKindNotGiven falls back to the kind set for the process, so the same feature is in no
  // scope again.
  CPrinterDriverSettings processWide(m_description, Printer(), nullptr, kCoreKindNotGiven);
  EXPECT_EQ(processWide.GetCoreKind(), kCoreKindUnidrv);
  EXPECT_EQ(processWide.FindScopeOf("dmUnidrvCore"), kScopeCount);
}

// The W calls take raw bytes, yet the scope stores text: two lower-case digits per byte. The
// leading 0x00 is part of the test, because a zero byte must not end the value.
TEST_F(PrinterDriverSettingsTest, ByteValuesTravelAsHexadecimalText) {
  auto settings = Make();
  const BYTE bytes[3] = {0x00, 0xAB, 0x7F};
  ASSERT_EQ(settings->SetFeatureTextW("dmBytes", bytes, 3), S_OK);
  EXPECT_EQ(Get(*settings, "dmBytes"), "00ab7f");
  BYTE buffer[3] = {};
  DWORD size = 3;
  ASSERT_EQ(settings->GetFeatureTextW("dmBytes", buffer, &size), S_OK);
  EXPECT_EQ(std::memcmp(buffer, bytes, 3), 0);
  // Two bytes of room for a value of three: the call fails and reports the needed size, so a
  // caller can enlarge the buffer and ask again.
  size = 2;
  EXPECT_EQ(settings->GetFeatureTextW("dmBytes", buffer, &size), E_OUTOFMEMORY);
  EXPECT_EQ(size, 3u);
  size = 3;
  EXPECT_EQ(settings->GetFeatureTextW("noSuchFeature", buffer, &size), E_FAIL);
  EXPECT_EQ(settings->SetFeatureTextW("noSuchFeature", bytes, 3), E_FAIL);
  // Text that is not hexadecimal.
  ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, "ndText", "xyz"), S_OK);
  // Setting the text succeeded because the text call does not ask for hexadecimal. The conversion
  // fails only when the value is read as bytes.
  EXPECT_EQ(settings->GetFeatureTextW("ndText", buffer, &size), E_FAIL);
}

TEST_F(PrinterDriverSettingsTest, TheDevmodeScopeUsesTheDataAreaInsideAGivenDevmode) {
  auto settings = Make();
  const DWORD dataSize = settings->GetScope(kScopeDevmode)->GetDataSize();
  FullDevmode devmode = MakeFullDevmode(dataSize, kPrivateDevmodeHeadSize + dataSize);
  BYTE* area = nullptr;
  // With a full devmode at hand, the data area starts right behind the private head. The head
  // itself is not part of it.
  ASSERT_TRUE(settings->GetPrivateDataArea(devmode.Get(), devmode.Size(), kScopeDevmode, &area));
  EXPECT_EQ(area, devmode.Private() + kPrivateDevmodeHeadSize);
  // Success with a null area means "nothing to use in this devmode", and the scope's own block
  // serves instead. A devmode that cannot be used gives FALSE, as the test of too small devmodes
  // shows.
  ASSERT_TRUE(settings->GetPrivateDataArea(devmode.Get(), devmode.Size(), kScopePrinterData, &area));
  EXPECT_EQ(area, nullptr);
  // No devmode at all is no error either: the null area leads back to the attached private
  // devmode.
  ASSERT_TRUE(settings->GetPrivateDataArea(nullptr, 0, kScopeDevmode, &area));
  EXPECT_EQ(area, nullptr);

  // The value goes into the devmode handed in, and reading it back needs the same devmode.
  ASSERT_EQ(settings->SetFeatureTextInDevmode(devmode.Get(), devmode.Size(), "dmTen", "4242"), S_OK);
  std::string text;
  ASSERT_EQ(settings->GetFeatureTextFromDevmode(devmode.Get(), devmode.Size(), "dmTen", text), S_OK);
  EXPECT_EQ(text, "4242");
  // The attached private devmode is untouched.
  EXPECT_EQ(std::vector<BYTE>(m_private.begin() + kPrivateDevmodeHeadSize, m_private.end()),
            std::vector<BYTE>(dataSize, 0));
  // The other scopes answer from their own blocks whatever the devmode.
  ASSERT_EQ(settings->SetFeatureTextInDevmode(devmode.Get(), devmode.Size(), "pdValue", "12"), S_OK);
  // Written with a devmode and read without one: for printer data both calls end at the same
  // block.
  EXPECT_EQ(Get(*settings, "pdValue"), "12");
}

// Whether the bytes hold the text as UTF-16.
bool HoldsWide(const BYTE* bytes, size_t count, const WString& text) {
  // Compares byte by byte, so a match at an odd address counts as well. "7319" is looked for as 37
  // 00 33 00 31 00 39 00. An empty text would be found in any block that is not empty, so it
  // proves nothing.
  const auto* needle = reinterpret_cast<const BYTE*>(text.data());
  return std::search(bytes, bytes + count, needle, needle + text.size() * sizeof(WCHAR)) != bytes + count;
}

// Puts `text` plain into the devmode slot of `feature`, as an older build
// did, in a block of the current layout (the head's mark left as it is).
void PutPlain(CPrinterDriverSettings& settings, BYTE* privateDevmode, const char* feature, const WString& text) {
  // The ASSERT macros in this helper leave only the helper. The calling test goes on after such a
  // failure, though it is marked as failed.
  const CFeatureOnDevmode* entry = settings.GetScope(kScopeDevmode)->FindEntry(feature);
  ASSERT_NE(entry, nullptr);
  // Strictly less, so that zero bytes remain behind the text and end it.
  ASSERT_LT(text.size() * sizeof(WCHAR), entry->GetSize());
  BYTE* slot = privateDevmode + kPrivateDevmodeHeadSize + entry->GetOffset();
  // Clears the whole slot first, or the tail of a longer value stored there earlier would follow
  // the new text.
  std::fill(slot, slot + entry->GetSize(), BYTE{0});
  std::memcpy(slot, text.data(), text.size() * sizeof(WCHAR));
}

TEST_F(PrinterDriverSettingsTest, DevmodeSecretsLieScrambledAndReadPlain) {
  auto settings = Make();
  const size_t count = m_private.size();
  // Setting a secret scrambles it on the way into the slot and sets the mark in the head. The mark
  // tells a later reader that the slot has to be unscrambled.
  ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, "dmSecret", "7319"), S_OK);
  EXPECT_EQ(Get(*settings, "dmSecret"), "7319");
  EXPECT_EQ(m_private[kSecretsScrambledOffset], kSecretsScrambled);
  EXPECT_FALSE(HoldsWide(m_private.data(), count, W("7319")));
  // Looks for the scrambled form as well. Missing plain text alone would also be true if the value
  // had never been written.
  EXPECT_TRUE(HoldsWide(m_private.data(), count, Utf8ToWide(EncodeScrambledText("7319"))));
  // The slot (STR(16)) takes 15 scrambled characters: nine bytes of text.
  // A longer value would be cut into another one: refused, the value stays.
  EXPECT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, "dmSecret", "0123456789"), E_FAIL);
  // The refusal has to come before the slot is touched. Had the ten characters been written first,
  // the old value would be lost.
  EXPECT_EQ(Get(*settings, "dmSecret"), "7319");
  // Nine characters are exactly the limit, so this and the ten refused above pin it from both
  // sides.
  ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, "dmSecret", "012345678"), S_OK);
  EXPECT_EQ(Get(*settings, "dmSecret"), "012345678");
  // An empty text is a valid secret and replaces the stored one. It is not mistaken for a failure
  // or for "leave it as it is".
  ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, "dmSecret", ""), S_OK);
  EXPECT_EQ(Get(*settings, "dmSecret"), "");
  // Other values stay as the slots store them.
  ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, "dmTen", "4242"), S_OK);
  // Reads a number set after the secrets, to show that scrambling is confined to the secret's
  // slot.
  EXPECT_EQ(Get(*settings, "dmTen"), "4242");
}

TEST_F(PrinterDriverSettingsTest, AnOlderDevmodesPlainSecretIsReadOnceAndThenLiesScrambled) {
  auto settings = Make();
  const DWORD dataSize = settings->GetScope(kScopeDevmode)->GetDataSize();
  // A devmode handed in with a request.
  FullDevmode devmode = MakeFullDevmode(dataSize, kPrivateDevmodeHeadSize + dataSize);
  // The devmode's mark is still zero at this point, so the settings object has to take the slot as
  // plain text.
  PutPlain(*settings, devmode.Private(), "dmSecret", W("7319"));
  // The first read also rewrites the caller's devmode: the slot becomes scrambled and the mark is
  // set. The second round would give garbage or fail if the slot were scrambled again or still
  // taken as plain.
  for (int round = 0; round < 2; ++round) {
    std::string text;
    ASSERT_EQ(settings->GetFeatureTextFromDevmode(devmode.Get(), devmode.Size(), "dmSecret", text), S_OK);
    EXPECT_EQ(text, "7319");
    EXPECT_EQ(devmode.Private()[kSecretsScrambledOffset], kSecretsScrambled);
    EXPECT_FALSE(HoldsWide(devmode.bytes.data(), devmode.bytes.size(), W("7319")));
  }

  // The attached devmode. A plain value too long to lie scrambled in its
  // slot is dropped rather than kept in clear.
  std::vector<BYTE> older = m_private;
  // The copy comes from a block that was already attached, so the mark is cleared explicitly to
  // make it look like an older one.
  older[kSecretsScrambledOffset] = 0;
  PutPlain(*settings, older.data(), "dmSecret", W("7319"));
  settings->AttachPrivateDevmode(older.data());
  EXPECT_EQ(Get(*settings, "dmSecret"), "7319");
  // Checked after the read above, so by then the conversion must have happened in the attached
  // bytes themselves and not only in the returned text.
  EXPECT_FALSE(HoldsWide(older.data(), older.size(), W("7319")));
  older[kSecretsScrambledOffset] = 0;
  // Thirteen characters fit the slot as plain text but exceed the nine that fit scrambled, so
  // there is no form in which this value could stay.
  PutPlain(*settings, older.data(), "dmSecret", W("abcdefghijklm"));
  settings->AttachPrivateDevmode(older.data());
  EXPECT_EQ(Get(*settings, "dmSecret"), "");
  EXPECT_FALSE(HoldsWide(older.data(), older.size(), W("abcdefghijklm")));
  // `older` is destroyed before `settings`, as it was declared later. Attaching the fixture's
  // bytes again keeps the settings object from holding a pointer to freed memory.
  settings->AttachPrivateDevmode(m_private.data());
}

TEST_F(PrinterDriverSettingsTest, ACopyForOutsideCarriesNoSecretAndItsZeroSlotKeepsTheStoredOne) {
  auto settings = Make();
  // GetScope returns the general scope type. ZeroSecrets and KeepSecrets are called through the
  // devmode's own class, so the cast must succeed before anything else makes sense.
  auto* scope = dynamic_cast<CPreservation_Devmode*>(settings->GetScope(kScopeDevmode));
  ASSERT_NE(scope, nullptr);
  ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, "dmSecret", "7319"), S_OK);
  // A value that is no secret, so that the comparisons below would show it if zeroing or keeping
  // touched more than the secret's slot.
  ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, "dmChar", "xyz"), S_OK);
  const CFeatureOnDevmode* entry = scope->FindEntry("dmSecret");
  // Counted from the start of the private devmode, head included. ZeroSecrets and KeepSecrets take
  // that whole block, while SetFeatureText and GetFeatureText take the data area behind the head.
  const size_t slot = kPrivateDevmodeHeadSize + entry->GetOffset();

  std::vector<BYTE> copy = m_private;
  scope->ZeroSecrets(copy.data(), static_cast<DWORD>(copy.size()));
  std::vector<BYTE> expected = m_private;
  std::fill(expected.begin() + static_cast<std::ptrdiff_t>(slot),
            expected.begin() + static_cast<std::ptrdiff_t>(slot + entry->GetSize()), BYTE{0});
  // Compares the whole block: the slot is zero over its full size, and everything else, the
  // scrambled mark in the head included, is as before.
  EXPECT_EQ(copy, expected);

  // Written back unchanged: the secret stays.
  std::vector<BYTE> back = copy;
  // The first block is completed from the second. An all-zero slot counts as "not given", so the
  // stored scrambled bytes are copied into it.
  scope->KeepSecrets(back.data(), m_private.data(), static_cast<DWORD>(back.size()));
  EXPECT_EQ(back, m_private);
  // A slot the caller filled is the caller's.
  back = copy;
  // Fills the slot through the scope directly, so it is no longer zero when KeepSecrets looks at
  // it and must not be replaced by "7319".
  ASSERT_EQ(scope->SetFeatureText(back.data() + kPrivateDevmodeHeadSize, "dmSecret", "1111"), S_OK);
  scope->KeepSecrets(back.data(), m_private.data(), static_cast<DWORD>(back.size()));
  std::string text;
  ASSERT_EQ(scope->GetFeatureText(back.data() + kPrivateDevmodeHeadSize, "dmSecret", text), S_OK);
  EXPECT_EQ(text, "1111");
}

// Three sizes must cover the data area: the one in the head, the one in dmDriverExtra and the one
// the caller passes. Being short in a single one is enough to refuse the devmode.
TEST_F(PrinterDriverSettingsTest, ADevmodeTooSmallForTheDataAreaIsSkipped) {
  auto settings = Make();
  const DWORD dataSize = settings->GetScope(kScopeDevmode)->GetDataSize();
  struct Case {
    const char* what;
    DWORD carried;   // data bytes present after the head
    DWORD declared;  // the head's Size
    DWORD cut;       // bytes cut off the given size
  };
  // The second row lowers the carried and the declared size together by 4, so that devmode is
  // consistent in itself and just too small. The other two rows are short by a single byte, in the
  // head's size and in the caller's size.
  const Case cases[] = {
      {"the head states less than the data area", dataSize, kPrivateDevmodeHeadSize + dataSize - 1, 0},
      {"dmDriverExtra ends inside the data area", dataSize - 4, kPrivateDevmodeHeadSize + dataSize - 4, 0},
      {"the buffer is shorter than the devmode says", dataSize, kPrivateDevmodeHeadSize + dataSize, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FullDevmode devmode = MakeFullDevmode(c.carried, c.declared);
    // Only the stated size shrinks. The buffer keeps its full length, so the refusal has to follow
    // from the number passed in.
    const DWORD size = devmode.Size() - c.cut;
    BYTE* area = nullptr;
    EXPECT_FALSE(settings->GetPrivateDataArea(devmode.Get(), size, kScopeDevmode, &area));
    // On refusal the area stays null, so a caller that overlooks the result has no pointer into
    // the devmode.
    EXPECT_EQ(area, nullptr);
    std::string text;
    // Reading and writing fail outright and do not fall back to the attached private devmode.
    // Otherwise a caller would get values that are not those of its own devmode.
    EXPECT_EQ(settings->GetFeatureTextFromDevmode(devmode.Get(), size, "dmTen", text), E_FAIL);
    EXPECT_EQ(settings->SetFeatureTextInDevmode(devmode.Get(), size, "dmTen", "1"), E_FAIL);
    // The other scopes still answer.
    EXPECT_EQ(settings->GetFeatureTextFromDevmode(devmode.Get(), size, "tmpValue", text), S_OK);
  }
}

TEST(PreservingMemory, OwnsOnlyWhatItAllocated) {
  CPreservingMemory block;
  // An allocated block starts zero-filled, which the scopes depend on: a feature nobody has set
  // reads as zero bytes and not as leftovers.
  block.Allocate(5);
  ASSERT_NE(block.Get(), nullptr);
  EXPECT_TRUE(block.IsOwned());
  EXPECT_EQ(std::vector<BYTE>(block.Get(), block.Get() + 5), std::vector<BYTE>(5, 0));
  BYTE outside[4] = {};
  // Borrowing over an owned block replaces it, and the ownership flag has to change along with the
  // pointer.
  block.Borrow(outside, 4);
  EXPECT_EQ(block.Get(), outside);
  EXPECT_FALSE(block.IsOwned());
  // The borrowed bytes are an array on the stack, so Release may only forget the pointer. Freeing
  // it would break the heap.
  block.Release();
  EXPECT_EQ(block.Get(), nullptr);
  EXPECT_EQ(block.Size(), 0u);
  // Size zero gives a null pointer and no block of length zero. Scopes without any feature end up
  // in this state.
  block.Allocate(0);
  EXPECT_EQ(block.Get(), nullptr);
}

// Each kind selects a row that holds one mode per scope, and the last row of each table is the one
// that changes nothing.
TEST(PrinterDriverSettingsModes, KindsWithoutARowOfTheirOwnChangeNothing) {
  EXPECT_EQ(SaveModesOf(kLoadNone), kSaveModes.back());
  // A number far beyond the table has to be caught before it is used as an index, and it gets the
  // same last row.
  EXPECT_EQ(SaveModesOf(0xFFFFFFFF), kSaveModes.back());
  // The device query is one-sided: it has no row for loading, yet the last check here shows that
  // it saves the device options to printer data.
  EXPECT_EQ(LoadModesOf(kLoadDeviceQuery), kLoadModes.back());
  EXPECT_EQ(LoadModesOf(kLoadUpgrade)[kScopePrinterData], kLoadModePrinterData);
  EXPECT_EQ(SaveModesOf(kLoadDeviceQuery)[kScopeDeviceOptions], kLoadModePrinterData);
}

// The sample family's printer: every scope saved and loaded by event kind.

std::string SettingsHost(const WString& path) { return pal::MapPath(path.c_str()); }

// Opened as binary so the bytes arrive unchanged. A file that is missing gives an empty string and
// no error, so a search in the result simply finds nothing.
std::string ReadSettingsFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Installs the sample printer for each test and keeps an open handle to it. The description
// belongs to the singleton, so the fixture holds just a plain pointer and does not delete it.
class SampleSettingsTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(ottest::InstallSamplePrinter(W("MF")), ERROR_SUCCESS);
    // Opened after the installation, and before the description is fetched, since the lookup goes
    // through this handle.
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("MF"));
    m_description = CDXDSingleton::GetInstance()->GetDescription(Printer());
    ASSERT_NE(m_description, nullptr);
  }

  HANDLE Printer() const { return m_printer->Get(); }

  std::unique_ptr<CPrinterDriverSettings> Make() { return MakeSettings(m_description, Printer(), m_private); }

  // What a second process reads through its own settings after loading with
  // the kind: feature -> text ("!" when it cannot read one).
  static std::map<std::string, std::string> Peer(DWORD kind, const std::vector<std::string>& args) {
    // The other process starts with nothing this one holds in memory, so what it reports comes
    // from the stores or from defaults. The arguments are "name=value" for values it should be
    // given and bare names for those to be read.
    std::vector<std::string> all = {"MF", "settings", std::to_string(kind)};
    all.insert(all.end(), args.begin(), args.end());
    return ottest::RunValuePeer(all);
  }

  WString DocPropFile() const { return pal::TempDirectory() + W("\\settings.ini"); }

  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  CDeviceDescription_PlugIn* m_description = nullptr;
  std::vector<BYTE> m_private;
};

using KindSet = std::initializer_list<DWORD>;

// Turns a list of kinds into the expected truth value. Comparing a check with it tests both
// directions: the value is there for the listed kinds and absent for the others.
bool In(KindSet kinds, DWORD kind) { return std::find(kinds.begin(), kinds.end(), kind) != kinds.end(); }

// One probe feature per scope, set away from its default.
struct Probe {
  DWORD scope;
  const char* feature;
  const char* value;
};
// Keep the rows in the order of the scope numbers: the read-back at the end of the test uses a
// scope as the index into this array.
constexpr Probe kProbes[] = {
    {kScopeDevmode, "RetrieveDocName", "report"},
    {kScopePrinterData, "BannerSheet", "StartPage"},
    {kScopeDocProperty, "MailNotify", "On"},
    {kScopePrinterProperty, "AccountPopup_Admin", "On"},
    {kScopePopup, "AccountPopupAlways", "Off"},
    {kScopeNonDevmode, "SpecialPagesSummary", "0a0b"},  // a byte array: the rest of its slot follows
    {kScopeTemporary, "DecimalComma", ","},
    {kScopeDeviceOptions, "HardDisk", "False"},
    {kScopeDeviceCommunication, "CommunityName", "hidden"},
};

// Searching backwards from position 0 can match at position 0 only, so this does not scan the rest
// of the text.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

class SampleEventKindTest : public SampleSettingsTest, public ::testing::WithParamInterface<DWORD> {};

// Saves all probes once with the given kind, checks each store for presence and absence, and then
// loads in a second process. A kind that is missing from every list, such as 10, must leave no
// trace and load nothing.
TEST_P(SampleEventKindTest, EachScopeSavesToAndLoadsFromTheStoresOfItsMode) {
  const DWORD kind = GetParam();
  // Creates the file empty, or empties one that is there, so anything found in it later was
  // written by this save.
  std::ofstream(SettingsHost(DocPropFile())).close();
  const std::string docProp = WideToUtf8(DocPropFile());
  {
    auto settings = Make();
    for (const Probe& probe : kProbes) {
      SCOPED_TRACE(probe.feature);
      // Guards the table itself: if the sample description moved a probe to another scope, the
      // expectations below would be about the wrong stores.
      ASSERT_EQ(settings->FindScopeOf(probe.feature), probe.scope);
      ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, probe.feature, probe.value), S_OK);
    }
    // Names the setting to save under. The favorite key read below is built from the same "Mine",
    // and without a name nothing would be saved there.
    ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, "SettingName", "Mine"), S_OK);
    ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, "DocPropFileName", docProp.c_str()), S_OK);
    EXPECT_TRUE(settings->SaveScopes(Printer(), kind));
  }

  // The stores, read directly.
  const WString favorite = GetFavoriteKeyPath(W("Mine"));
  auto user = [&](const WString& subKey, const WCHAR* name) {
    WString text;
    return ReadPrinterUserString(Printer(), subKey, name, text) ? WideToUtf8(text) : std::string("<none>");
  };
  auto printerData = [&](const WCHAR* subKey, const WCHAR* name) {
    WString text;
    return ReadPrinterDataString(Printer(), subKey, name, text) ? WideToUtf8(text) : std::string("<none>");
  };
  // Here a missing value and an empty one look alike, which is enough because the checks ask for
  // packages that have content.
  auto printerBinary = [&](const WCHAR* subKey, const WCHAR* name) {
    std::vector<BYTE> bytes;
    return ReadPrinterDataBinary(Printer(), subKey, name, bytes) ? bytes : std::vector<BYTE>();
  };
  auto userBinary = [&](const WCHAR* subKey, const WCHAR* name) {
    std::vector<BYTE> bytes;
    return ReadPrinterUserBinary(Printer(), subKey, name, bytes) ? bytes : std::vector<BYTE>();
  };
  const std::string file = ReadSettingsFile(SettingsHost(DocPropFile()));

  EXPECT_EQ(user(favorite, W("RetrieveDocName")) == "report", In({5}, kind));
  EXPECT_EQ(!printerBinary(W("DriverSettings"), W("PackageData_DriverSettings_Ex")).empty(), In({0, 7, 8}, kind));
  EXPECT_EQ(printerData(W("UserInfo"), W("MailNotify")) == "On", In({1, 7, 8}, kind));
  EXPECT_EQ(user(W("UserInfo"), W("MailNotify")) == "On", In({2, 3}, kind));
  EXPECT_EQ(user(W("UserInfo"), W("AccountPopup_Admin")) == "On", In({0}, kind));
  EXPECT_EQ(printerData(W("UserInfo"), W("AccountPopup_Admin")) == "On", In({7, 8}, kind));
  EXPECT_EQ(user(W("UserInfo"), W("AccountPopupAlways")) == "Off", In({4}, kind));
  EXPECT_EQ(printerData(W("UserInfo"), W("AccountPopupAlways")) == "Off", In({7, 8}, kind));
  // The size is tested first, because for most kinds the vector is empty and reading its first two
  // bytes would be out of range.
  const std::vector<BYTE> special = printerBinary(W("NonDev"), W("SpecialPagesSummary_Ex"));
  EXPECT_EQ(special.size() > 2 && special[0] == 0x0a && special[1] == 0x0b, In({1, 7, 8}, kind));
  EXPECT_EQ(StartsWith(user(W("NonDev"), W("SpecialPagesSummary")), "0a0b"), In({2}, kind));
  EXPECT_EQ(StartsWith(user(favorite, W("SpecialPagesSummary")), "0a0b"), In({5}, kind));
  // In the file the name itself is written in hexadecimal, followed by "=" and the value. The
  // search stops after the first two bytes because the rest of the slot follows them.
  EXPECT_EQ(file.find(WideToUtf8(WideToHex(W("SpecialPagesSummary"))) + "=0a0b") != std::string::npos,
            In({3, 6}, kind));
  // A situation value never goes into a setting; the temporary scope keeps
  // nothing anywhere.
  EXPECT_EQ(user(favorite, W("DocPropFileName")), "<none>");
  EXPECT_EQ(user(favorite, W("DecimalComma")), "<none>");
  for (const WCHAR* subKey : {W("DriverSettings\\DeviceOptions"), W("DriverSettings\\DeviceCommunication")}) {
    SCOPED_TRACE(WideToUtf8(subKey));
    // "DeviceOptions" contains "Options" and "DeviceCommunication" does not, so the key's name is
    // enough to choose the package's name.
    const bool options = WString(subKey).find(W("Options")) != WString::npos;
    const WCHAR* package = options ? W("PackageData_DeviceOptions_Ex") : W("PackageData_DeviceCommunication_Ex");
    // Printer data gets the package for kinds 0, 7, 8 and 9 and the user's key for 0 to 4. Kind 0
    // is the one that writes both copies.
    EXPECT_EQ(!printerBinary(subKey, package).empty(), In({0, 7, 8, 9}, kind));
    EXPECT_EQ(!userBinary(subKey, package).empty(), In({0, 1, 2, 3, 4}, kind));
    // The update time goes with every printer-data package, and with the
    // user's copy of printing through the printer-properties sheet.
    EXPECT_EQ(printerBinary(subKey, W("UpdateTime")).size() == 16, In({0, 7, 8, 9}, kind));
    // Equality alone would not do: for kind 5 neither store has the time, two empty vectors are
    // equal, and the check would wrongly see a match. The second condition rules that out.
    EXPECT_EQ(userBinary(subKey, W("UpdateTime")) == printerBinary(subKey, W("UpdateTime")) &&
                  !userBinary(subKey, W("UpdateTime")).empty(),
              In({0}, kind));
  }
  // The secret lies scrambled beside the packages, never in them.
  const WString communication = W("DriverSettings\\DeviceCommunication");
  const std::string scrambled = printerData(communication.c_str(), W("CommunityName"));
  EXPECT_EQ(scrambled != "<none>" && DecodeScrambledText(scrambled) == "hidden", In({0, 7, 8, 9}, kind));
  const std::string userScrambled = user(communication, W("CommunityName"));
  EXPECT_EQ(userScrambled != "<none>" && DecodeScrambledText(userScrambled) == "hidden", In({0, 1, 2, 3, 4}, kind));
  for (const std::vector<BYTE>& package :
       {printerBinary(communication.c_str(), W("PackageData_DeviceCommunication_Ex")),
        userBinary(communication.c_str(), W("PackageData_DeviceCommunication_Ex"))}) {
    std::vector<BYTE> plain = package;
    // Takes the mask off a copy of the package. All bytes must then be zero, because the secret's
    // slot is left blank and no other value of this scope was set. For kinds without a package the
    // vector is empty and the check holds by itself.
    CPreservation::MaskBytes(plain.data(), static_cast<DWORD>(plain.size()));
    EXPECT_EQ(plain, std::vector<BYTE>(plain.size(), 0));
  }

  // A second process loads with the same kind and reads back what its stores
  // hold; the other scopes show their defaults or nothing.
  struct Back {
    DWORD scope;
    KindSet kinds;
  };
  // Saving and loading do not mirror each other. Kinds 7 and 9 write packages above, yet they
  // appear in no row here, so the second process must not get the values back with them.
  const Back back[] = {
      {kScopeDevmode, {5}},
      {kScopePrinterData, {0, 8}},
      {kScopeDocProperty, {1, 2, 3, 8}},
      {kScopePrinterProperty, {0}},
      {kScopePopup, {4}},
      {kScopeNonDevmode, {1, 2, 3, 5, 6, 8}},
      {kScopeTemporary, {}},
      {kScopeDeviceOptions, {0, 8}},
      {kScopeDeviceCommunication, {0, 8}},
  };
  // The other process has to be told the setting's name and the file's path, or it would not know
  // which favorite key and which file to load from.
  std::vector<std::string> args = {"SettingName=Mine", "DocPropFileName=" + docProp, "PrinterPreference=True"};
  for (const Probe& probe : kProbes) args.emplace_back(probe.feature);
  const std::map<std::string, std::string> loaded = Peer(kind, args);
  for (const Back& expected : back) {
    const Probe& probe = kProbes[expected.scope];
    SCOPED_TRACE(probe.feature);
    // Without an entry, at() below would throw and end the test with an exception in place of a
    // plain message.
    ASSERT_EQ(loaded.count(probe.feature), 1u);
    // Compared by prefix because the byte array comes back with the rest of its slot: "0a0b" is
    // followed by further digits.
    EXPECT_EQ(StartsWith(loaded.at(probe.feature), probe.value), In(expected.kinds, kind)) << loaded.at(probe.feature);
  }
}

// The upper end is not included, so the kinds run from 0 to 10.
INSTANTIATE_TEST_SUITE_P(Kinds, SampleEventKindTest, ::testing::Range<DWORD>(0, 11));


TEST_F(SampleSettingsTest, ASavedSettingIsUsedOnlyWhenItIsNamed) {
  {
    auto settings = Make();
    ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, "RetrieveDocName", "unnamed"), S_OK);
    // Kind 5 saves the devmode's values to the user's saved settings, and at this moment
    // "SettingName" is empty.
    settings->SaveScopes(Printer(), 5);
    // No name: nothing under "Favorite" at all.
    CFavoriteRegInfo favorites(Printer());
    EXPECT_EQ(favorites.GetCount(), 0u);
    ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, "SettingName", "Mine"), S_OK);
    ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, "RetrieveDocName", "report"), S_OK);
    settings->SaveScopes(Printer(), 5);
  }
  // A new object over a private devmode that Make() has zeroed again, so neither the name nor the
  // document setting is left from the block above.
  auto settings = Make();
  ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, "RetrieveDocName", "local"), S_OK);
  // No name is set yet, so loading must leave the local value alone, although a setting called
  // "Mine" exists.
  settings->LoadScopes(Printer(), 5);
  EXPECT_EQ(Get(*settings, "RetrieveDocName"), "local");
  ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, "SettingName", "Mine"), S_OK);
  // The same kind as before but now with a name, which is the only difference that makes the
  // stored "report" replace "local".
  settings->LoadScopes(Printer(), 5);
  EXPECT_EQ(Get(*settings, "RetrieveDocName"), "report");
  // Loading the setting again refetches it, though the mode stays.
  ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, "RetrieveDocName", "edited"), S_OK);
  settings->LoadScopes(Printer(), 5);
  EXPECT_EQ(Get(*settings, "RetrieveDocName"), "report");
}

TEST_F(SampleSettingsTest, ADriverUpgradeRewritesPrinterDataInTheCurrentLayout) {
  // What an older driver left: single string values, no packages.
  ASSERT_TRUE(WritePrinterDataString(Printer(), W("DriverSettings"), W("BannerSheet"), W("None")));
  ASSERT_TRUE(WritePrinterDataString(Printer(), W("DriverSettings"), W("JobOwnerName_Admin"), W("carol")));
  ASSERT_TRUE(WritePrinterDataString(Printer(), W("DriverSettings\\DeviceOptions"), W("HardDisk"), W("False")));
  ASSERT_TRUE(WritePrinterDataString(Printer(), W("DriverSettings"), W("InstalledMemory"), W("2048MB")));
  {
    auto settings = Make();
    // Finding no packages, the load falls back to the single string values written above.
    settings->LoadScopes(Printer(), 8);
    EXPECT_EQ(Get(*settings, "BannerSheet"), "None");
    // The save turns them into packages. The three scopes below must all get one, the device
    // communication included, for which the older driver left nothing.
    settings->SaveScopes(Printer(), 8);
    for (DWORD scope : {kScopePrinterData, kScopeDeviceOptions, kScopeDeviceCommunication}) {
      const WCHAR* subKey = scope == kScopePrinterData     ? W("DriverSettings")
                            : scope == kScopeDeviceOptions ? W("DriverSettings\\DeviceOptions")
                                                           : W("DriverSettings\\DeviceCommunication");
      const WCHAR* name = scope == kScopePrinterData     ? W("PackageData_DriverSettings_Ex")
                          : scope == kScopeDeviceOptions ? W("PackageData_DeviceOptions_Ex")
                                                         : W("PackageData_DeviceCommunication_Ex");
      std::vector<BYTE> package;
      ASSERT_TRUE(ReadPrinterDataBinary(Printer(), subKey, name, package)) << scope;
      // The size must be that of the current layout, since a package is read back by the offsets
      // of that layout.
      EXPECT_EQ(package.size(), settings->GetScope(scope)->GetDataSize());
    }
  }
  // The packages alone now carry the values.
  ASSERT_TRUE(DeletePrinterDataValue(Printer(), W("DriverSettings"), W("BannerSheet")));
  // With their string values deleted, "BannerSheet" and "HardDisk" can reach the second process
  // only through the packages.
  ASSERT_TRUE(DeletePrinterDataValue(Printer(), W("DriverSettings\\DeviceOptions"), W("HardDisk")));
  // "CommunityName" was not written anywhere in this test, so "public" shows that a value nobody
  // set still comes through the package as the default and not as blank.
  EXPECT_EQ(Peer(0, {"BannerSheet", "JobOwnerName_Admin", "HardDisk", "InstalledMemory", "CommunityName"}),
            (std::map<std::string, std::string>{{"BannerSheet", "None"},
                                                {"JobOwnerName_Admin", "carol"},
                                                {"HardDisk", "False"},
                                                {"InstalledMemory", "2048MB"},
                                                {"CommunityName", "public"}}));
}

TEST_F(SampleSettingsTest, AccountingValuesAreWrittenForThePrintPathAndReadBackWithoutAPackage) {
  {
    auto settings = Make();
    const std::pair<const char*, const char*> values[] = {
        {"SpecifyJobOwnerName_Admin", "EnterName"}, {"HideAccountID_Admin", "True"},
        {"JobOwnerName_Admin", "alice"},           {"JobOwnerNamePassword_Admin", "pw"},
        {"BillingID_Admin", "B-7"},
    };
    for (const auto& [feature, text] : values)
      ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, feature, text), S_OK) << feature;
    settings->SaveScopes(Printer(), 0);
  }
  // Starts at a value that is not expected, so the zero below has to come from the store.
  DWORD mode = 9;
  ASSERT_TRUE(ReadPrinterDataDword(Printer(), nullptr, W("OEMJobAccountMode"), mode));
  EXPECT_EQ(mode, 0u);  // the sample's account mode is the user's own setting
  std::vector<WString> info;
  ASSERT_TRUE(ReadPrinterDataMultiSz(Printer(), nullptr, W("OEMJobAccountInfo"), info));
  ASSERT_EQ(info.size(), 6u);
  // One number stands for all the flag features together. Here it results from "EnterName" and
  // "HideAccountID_Admin" being set.
  EXPECT_EQ(info[0], W("Flags=17"));
  EXPECT_EQ(info[1], W("UserId=alice"));
  // A field without a value is still written with its name, so the entries keep their positions in
  // the list.
  EXPECT_EQ(info[2], W("AccountId="));
  ASSERT_EQ(info[3].rfind(W("Password="), 0), 0u);
  // "Password=" is nine characters long, so the scrambled text starts at position 9.
  EXPECT_EQ(DecodeScrambledText(WideToUtf8(info[3].substr(9))), "pw");  // kept scrambled
  // The list uses names of its own: the value set as "BillingID_Admin" appears here as
  // "ChargeUserId".
  EXPECT_EQ(info[4], W("ChargeUserId=B-7"));

  // Without the package the values come through the accounting values.
  ASSERT_TRUE(DeletePrinterDataValue(Printer(), W("DriverSettings"), W("PackageData_DriverSettings_Ex")));
  const std::vector<std::string> features = {"SpecifyJobOwnerName_Admin", "HideAccountID_Admin",
                                             "HideJobOwnerName_Admin", "JobOwnerName_Admin",
                                             "JobOwnerNamePassword_Admin"};
  // With the package gone, the load takes the flags apart again and unscrambles the password from
  // the list.
  EXPECT_EQ(Peer(0, features), (std::map<std::string, std::string>{{"SpecifyJobOwnerName_Admin", "EnterName"},
                                                                   {"HideAccountID_Admin", "True"},
                                                                   {"HideJobOwnerName_Admin", "False"},
                                                                   {"JobOwnerName_Admin", "alice"},
                                                                   {"JobOwnerNamePassword_Admin", "pw"}}));

  // A list without "Flags" leaves the flag features to the other stores; the
  // password lies scrambled beside the package, where the fallback finds it.
  ASSERT_TRUE(WritePrinterDataMultiSz(Printer(), nullptr, W("OEMJobAccountInfo"), {W("UserId=bob")}));
  // The new list has neither flags nor a password. This single string value gives
  // "HideAccountID_Admin" a second source, so the fallback has something to find.
  ASSERT_TRUE(WritePrinterDataString(Printer(), W("DriverSettings"), W("HideAccountID_Admin"), W("True")));
  // Every value shows its source: "bob" comes from the list, "True" from the string value, and
  // "LoginName" appears because nothing supplies "SpecifyJobOwnerName_Admin" any longer.
  EXPECT_EQ(Peer(0, features), (std::map<std::string, std::string>{{"SpecifyJobOwnerName_Admin", "LoginName"},
                                                                   {"HideAccountID_Admin", "True"},
                                                                   {"HideJobOwnerName_Admin", "False"},
                                                                   {"JobOwnerName_Admin", "bob"},
                                                                   {"JobOwnerNamePassword_Admin", "pw"}}));
}

// Changes to the installed copy of the sample driver's files; a printer
// handle opened afterwards gets the changed description.
class SampleChangeTest : public SampleSettingsTest {
 protected:
  // Maps the Windows-style path of the driver's copy to one that the standard file streams can
  // open.
  static std::string DriverFile(const WString& name) {
    return pal::MapPath((pal::DriverDirectory() + W("\\") + name).c_str());
  }
  // Changes the file only. The description already loaded stays as it is until Reopen() is called.
  static void Append(const WString& name, const std::string& text) {
    std::ofstream(DriverFile(name), std::ios::app) << text;
  }
  // Moves a feature out of its scope into the temporary one.
  static void MakeTemporary(const std::string& feature) {
    const std::string path = DriverFile(W("otbase.dxdi"));
    std::string content = ReadSettingsFile(path);
    // The line break belongs to the search text, so a feature whose name merely begins with this
    // one is not matched.
    const size_t at = content.find("*Feature: " + feature + "\n");
    ASSERT_NE(at, std::string::npos);
    // Takes the first data type line behind the heading. The feature must have such a line of its
    // own, or the one of the next feature would be changed.
    const size_t type = content.find("*OEMDataType: ", at);
    const size_t end = content.find('\n', type);
    content.replace(type, end - type, "*OEMDataType: TEMPORARY");
    std::ofstream(path, std::ios::trunc) << content;
  }
  // Call this after changing the files. Settings made before it still point to the old
  // description, so the tests let them go out of scope first.
  void Reopen() {
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("MF"));
    m_description = CDXDSingleton::GetInstance()->GetDescription(Printer());
    ASSERT_NE(m_description, nullptr);
  }
};

TEST_F(SampleChangeTest, OnModelsOfTheListTraySettingsOfOlderDriversAreRenumbered) {
  // Adds the third tray's paper size as a device option, so that there is a feature to receive the
  // renumbered value.
  Append(W("otmf4500.dxd"),
         "\n*Feature: PaperSize_Tray3\n{\n    *InputType: Text\n    *OEMDataType: EXTERNAL_PRINTERDATA\n"
         "    *FeatureProperty: DEVICE_OPTIONS\n    *DataType: STR(16)\n    *DefaultOption: \"\"\n}\n");
  Reopen();
  // The renumbering applies to listed models only. If the sample's number changed, the
  // expectations below would fail for a reason that has nothing to do with trays.
  ASSERT_EQ(GetModelId(m_description), 1984);
  ASSERT_TRUE(WritePrinterDataString(Printer(), W("DriverSettings"), W("PaperSize_Tray3"), W("A3")));
  ASSERT_TRUE(WritePrinterDataString(Printer(), W("DriverSettings"), W("PaperSize_Tray5"), W("A5")));
  // "" leaves the description's default, "1Tray".
  for (const char* composition : {"4TrayHC", "4Tray", ""}) {
    SCOPED_TRACE(composition);
    if (*composition != '\0') {
      ASSERT_TRUE(WritePrinterDataString(Printer(), W("DriverSettings\\DeviceOptions"), W("TrayComposition"),
                                         Utf8ToWide(composition)));
    } else {
      // Removes what the round before has written, so that the description's default really
      // applies.
      ASSERT_TRUE(DeletePrinterDataValue(Printer(), W("DriverSettings\\DeviceOptions"), W("TrayComposition")));
    }
    auto settings = Make();
    settings->LoadScopes(Printer(), 8);
    // With "4TrayHC" the older driver's fifth tray is the present third one, so its "A5" is taken.
    // With the other two compositions the numbers agree and "A3" stays.
    EXPECT_EQ(Get(*settings, "PaperSize_Tray3"), std::string(composition) == "4TrayHC" ? "A5" : "A3");
  }
}


// Saves with one description, changes it, and constructs settings again: construction alone must
// move both the printer's and the user's packages to the new layout and remove the older values.
TEST_F(SampleChangeTest, ValuesAreCarriedOverToANewDescriptionInBothCopies) {
  const DWORD oldStamp = m_description->GetStamp();
  {
    auto settings = Make();
    const std::pair<const char*, const char*> values[] = {
        {"BannerSheet", "StartPage"},  {"JobOwnerName_Admin", "alice"}, {"JobOwnerNamePassword_Admin", "pw"},
        {"DisplayPreviousAccountSettings_Admin", "True"}, {"AccountingSystem", "UseTool"},
        {"HardDisk", "False"},         {"FaxKit2", "True"},             {"CommunityName", "hidden"},
    };
    for (const auto& [feature, text] : values)
      ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, feature, text), S_OK) << feature;
    // Kind 0 writes the packages to printer data and to the user's key alike, which gives the two
    // copies that have to be carried over.
    settings->SaveScopes(Printer(), 0);
  }
  // Values of the older forms, in printer data and in the user's key.
  const WString options = W("DriverSettings\\DeviceOptions");
  // The content does not matter here or in the next lines. These values exist only so that their
  // removal can be checked at the end.
  ASSERT_TRUE(WritePrinterDataBinary(Printer(), W("DriverSettings"), W("PackageData_DriverSettings"), {1}));
  ASSERT_TRUE(WritePrinterDataBinary(Printer(), nullptr, W("FeatureDataCache_PrinterData"), {1}));
  ASSERT_TRUE(WritePrinterDataMultiSz(Printer(), nullptr, W("DriverSettingsFeatureKeywordCache"), {W("x")}));
  ASSERT_TRUE(WritePrinterDataBinary(Printer(), options.c_str(), W("PackageData_DeviceOptions"), {1}));
  ASSERT_TRUE(WritePrinterDataMultiSz(Printer(), nullptr, W("DeviceOptionsFeatureKeywordCache"), {W("x")}));
  ASSERT_TRUE(WritePrinterDataBinary(Printer(), nullptr, W("FeatureDataCache_UserDeviceOptions"), {1}));
  for (const WCHAR* name : {W("PackageData_DeviceOptions"), W("FeatureDataCache_UserDeviceOptions")})
    ASSERT_TRUE(WritePrinterUserBinary(Printer(), options, name, {1}));

  // The new description: one device option and one driver setting gone, a
  // device option added.
  MakeTemporary("AccountingSystem");
  MakeTemporary("DisplayPreviousAccountSettings_Admin");
  Append(W("otmf4500.dxd"),
         "\n*Feature: AddedOption\n{\n    *InputType: PickOne\n    *OEMDataType: EXTERNAL_PRINTERDATA\n"
         "    *FeatureProperty: DEVICE_OPTIONS\n    *DataType: BYTE\n    *DefaultOption: Yes\n"
         "    *Option: No\n    *Option: Yes\n}\n");
  Reopen();
  const DWORD newStamp = m_description->GetStamp();
  // Without a new stamp nothing would be carried over, and the rest of the test would pass or fail
  // for the wrong reason.
  ASSERT_NE(newStamp, oldStamp);
  // Kept before any settings object sees the new description, as the reference for "nothing has
  // changed yet". EXPECT is used because ASSERT cannot leave a function that returns a value.
  const std::vector<BYTE> oldPackage = [&] {
    std::vector<BYTE> bytes;
    EXPECT_TRUE(ReadPrinterDataBinary(Printer(), options.c_str(), W("PackageData_DeviceOptions_Ex"), bytes));
    return bytes;
  }();
  {
    // Through a handle that cannot write printer data the new stamp is not
    // written: nothing is carried yet, in either copy.
    const ottest::ScopedPrinter user(W("MF"), PRINTER_ACCESS_USE);
    std::vector<BYTE> privateDevmode;
    // The object is dropped at once: the constructor is what would carry the values. It gets a
    // vector of its own so that the fixture's private devmode is not involved.
    MakeSettings(CDXDSingleton::GetInstance()->GetDescription(user.Get()), user.Get(), privateDevmode);
    DWORD stamp = 0;
    // Read through the fixture's own handle, so a failure here cannot come from the limited rights
    // of the other one.
    ASSERT_TRUE(ReadPrinterDataDword(Printer(), nullptr, W("FeatureDataCache_ID"), stamp));
    EXPECT_EQ(stamp, oldStamp);
    std::vector<BYTE> bytes;
    ASSERT_TRUE(ReadPrinterDataBinary(Printer(), options.c_str(), W("PackageData_DeviceOptions_Ex"), bytes));
    EXPECT_EQ(bytes, oldPackage);
    bytes.clear();
    // The user's key keeps the stamp as four raw bytes, whereas printer data has it as a DWORD
    // value, hence the size check and the copy.
    ASSERT_TRUE(ReadPrinterUserBinary(Printer(), options, W("FeatureDataCache_ID"), bytes));
    ASSERT_EQ(bytes.size(), 4u);
    std::memcpy(&stamp, bytes.data(), 4);
    EXPECT_EQ(stamp, oldStamp);
  }
  // The same construction through the fixture's handle, which did write printer data above: now
  // the values are carried over.
  auto settings = Make();
  DWORD id = 0;
  DWORD check = 0;
  // Printer data holds the stamp twice, and both must have reached the new value once the carrying
  // over is complete.
  ASSERT_TRUE(ReadPrinterDataDword(Printer(), nullptr, W("FeatureDataCache_ID_Check"), check));
  ASSERT_TRUE(ReadPrinterDataDword(Printer(), nullptr, W("FeatureDataCache_ID"), id));
  EXPECT_EQ(check, newStamp);
  EXPECT_EQ(id, newStamp);
  // Shows that the edited files are in use: one feature has left its scope and another has joined
  // the device options.
  EXPECT_EQ(settings->FindScopeOf("AccountingSystem"), kScopeTemporary);
  EXPECT_EQ(settings->FindScopeOf("AddedOption"), kScopeDeviceOptions);

  // Both copies are in the new layout and hold the values that remain.
  std::vector<BYTE> bytes;
  ASSERT_TRUE(ReadPrinterDataBinary(Printer(), options.c_str(), W("PackageData_DeviceOptions_Ex"), bytes));
  // A package that was merely left in place would keep its old size, because one option has left
  // the layout and another has been added.
  EXPECT_EQ(bytes.size(), settings->GetScope(kScopeDeviceOptions)->GetDataSize());
  bytes.clear();
  ASSERT_TRUE(ReadPrinterUserBinary(Printer(), options, W("PackageData_DeviceOptions_Ex"), bytes));
  EXPECT_EQ(bytes.size(), settings->GetScope(kScopeDeviceOptions)->GetDataSize());
  std::vector<BYTE> userId;
  ASSERT_TRUE(ReadPrinterUserBinary(Printer(), options, W("FeatureDataCache_ID"), userId));
  ASSERT_EQ(userId.size(), 4u);
  DWORD userStamp = 0;
  std::memcpy(&userStamp, userId.data(), 4);
  EXPECT_EQ(userStamp, newStamp);
  // Everything saved above except the two features that moved to the temporary scope, plus the
  // added option, which nobody set and which therefore has its default.
  const std::map<std::string, std::string> expected = {
      {"BannerSheet", "StartPage"}, {"JobOwnerName_Admin", "alice"}, {"JobOwnerNamePassword_Admin", "pw"},
      {"HardDisk", "False"},        {"FaxKit2", "True"},             {"CommunityName", "hidden"},
      {"AddedOption", "Yes"},
  };
  std::vector<std::string> features;
  // The names come from the expected map itself, so the two cannot drift apart and whole maps can
  // be compared.
  for (const auto& [feature, text] : expected) features.push_back(feature);
  // Printer data (a driver upgrade reads it), then the user's copy, which
  // printer-properties loads while it matches printer data.
  EXPECT_EQ(Peer(8, features), expected);
  // Both loads must give the same result. A copy carried over by the wrong offsets would show up
  // as a difference in one of them.
  EXPECT_EQ(Peer(0, features), expected);
  // Takes away the printer's package, so that the values in the next check have to come from the
  // user's package.
  ASSERT_TRUE(DeletePrinterDataValue(Printer(), options.c_str(), W("PackageData_DeviceOptions_Ex")));
  EXPECT_EQ(Peer(0, {"HardDisk", "FaxKit2"}),
            (std::map<std::string, std::string>{{"HardDisk", "False"}, {"FaxKit2", "True"}}));

  // The older forms are gone.
  EXPECT_FALSE(ReadPrinterDataBinary(Printer(), W("DriverSettings"), W("PackageData_DriverSettings"), bytes));
  EXPECT_FALSE(ReadPrinterDataBinary(Printer(), nullptr, W("FeatureDataCache_PrinterData"), bytes));
  std::vector<WString> list;
  EXPECT_FALSE(ReadPrinterDataMultiSz(Printer(), nullptr, W("DriverSettingsFeatureKeywordCache"), list));
  EXPECT_FALSE(ReadPrinterDataBinary(Printer(), options.c_str(), W("PackageData_DeviceOptions"), bytes));
  EXPECT_FALSE(ReadPrinterDataMultiSz(Printer(), nullptr, W("DeviceOptionsFeatureKeywordCache"), list));
  EXPECT_FALSE(ReadPrinterDataBinary(Printer(), nullptr, W("FeatureDataCache_UserDeviceOptions"), bytes));
  for (const WCHAR* name : {W("PackageData_DeviceOptions"), W("FeatureDataCache_UserDeviceOptions")})
    EXPECT_FALSE(ReadPrinterUserBinary(Printer(), options, name, bytes)) << WideToUtf8(name);

  // A later construction carries nothing again: the values stay as set.
  ASSERT_EQ(settings->SetFeatureTextInDevmode(nullptr, 0, "HardDisk", "True"), S_OK);
  // Kind 0 writes both copies, so this also puts back the printer's package deleted above.
  settings->SaveScopes(Printer(), 0);
  // Constructed just for its effect on the stores. The stamps already match, so there must be
  // none.
  Make();
  EXPECT_EQ(Peer(0, {"HardDisk"}), (std::map<std::string, std::string>{{"HardDisk", "True"}}));
}

}  // namespace
}  // namespace Otpf
