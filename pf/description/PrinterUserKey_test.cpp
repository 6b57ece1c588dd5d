/*
 * Checks the per-user printer keys against the registry contents they leave, using sample printers
 * installed for each test. The fixture installs the printer "MF"; tests that need a second one add
 * "MF2". Helpers read and write keys directly through CCurrentUserRegAccess, so leftovers can be
 * planted and results seen without the code under test. Order matters in many tests, because the
 * first write for a printer both makes its key and sweeps out stale ones.
 */
#include "pf/description/PrinterUserKey.h"

#include <gtest/gtest.h>

#include <vector>

#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/PrinterId.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

using Otpf::CCurrentUserRegAccess;

// The base key expected from the sample printer's description; the tests build their full paths
// from it.
const WString kBase = W("Software\\OT Office\\MultiOffice 4500");

class PrinterUserKeyTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override { ASSERT_EQ(ottest::InstallSamplePrinter(W("MF")), ERROR_SUCCESS); }

  // Has a side effect: GetPrinterId gives the printer an identity when it has none yet.
  static WString IdOf(HANDLE printer) {
    WString id;
    EXPECT_TRUE(Otpf::GetPrinterId(printer, &id));
    return id;
  }
  // A per-printer key as a former printer left it: its attributes as the
  // default value, and a saved setting below it.
  static void LeaveKey(const WString& name, DWORD attributes) {
    // Written straight to the registry, so planting a leftover does not itself start the sweep
    // that would remove it.
    CCurrentUserRegAccess key(kBase + W("\\") + name);
    ASSERT_TRUE(key.SetBinary(nullptr, reinterpret_cast<const BYTE*>(&attributes), sizeof attributes));
    // The subkey gives the leftover some depth, so its removal shows that the whole subtree goes.
    // 0061 is the encoded form of "a".
    ASSERT_TRUE(CCurrentUserRegAccess(kBase + W("\\") + name + W("\\Favorite\\0061")).SetString(W("Order"), W("0")));
  }
  static bool Exists(const WString& path) { return CCurrentUserRegAccess(path).KeyExists(); }
  static std::vector<BYTE> DefaultValue(const WString& path) {
    // A null value name means the key's default value. The first call gets the size, the second
    // the bytes; a missing value gives an empty vector.
    CCurrentUserRegAccess key(path);
    DWORD size = 0;
    if (!key.GetBinary(nullptr, nullptr, size)) return {};
    std::vector<BYTE> bytes(size);
    key.GetBinary(nullptr, bytes.data(), size);
    return bytes;
  }
};

TEST_F(PrinterUserKeyTest, TheKeyPathIsTheDescriptionsBaseKeyAndThePrinterIdentity) {
  const ottest::ScopedPrinter printer(W("MF"));
  WString path;
  ASSERT_TRUE(Otpf::GetPrinterUserKeyPath(printer.Get(), path));
  const WString id = IdOf(printer.Get());
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(id.rfind(W("OT MultiOffice 4500:"), 0), 0u);
  EXPECT_EQ(path, kBase + W("\\") + id);
  EXPECT_FALSE(Exists(path)) << "finding the path creates nothing";
  // Four digits a unit: "A" is 0041, "/" is 002f and "B" is 0042.
  EXPECT_EQ(Otpf::GetFavoriteKeyPath(W("A/B")), W("Favorite\\0041002f0042"));
}

TEST_F(PrinterUserKeyTest, TheFirstWriteMakesTheKeyWithThePrintersAttributes) {
  const ottest::ScopedPrinter printer(W("MF"));
  const WString favorite = Otpf::GetFavoriteKeyPath(W("A/B"));
  // Nothing exists below the base key yet, so this one call makes the per-printer key, the
  // favorite key and the value.
  ASSERT_TRUE(Otpf::WritePrinterUserString(printer.Get(), favorite, W("PaperSize"), W("A4")));
  const WString path = kBase + W("\\") + IdOf(printer.Get());
  const std::vector<BYTE> attributes = DefaultValue(path);
  ASSERT_EQ(attributes.size(), 4u);
  // The DWORD is stored low byte first, and the local flag, 0x40, lies in that first byte.
  EXPECT_EQ(attributes[0] & PRINTER_ATTRIBUTE_LOCAL, PRINTER_ATTRIBUTE_LOCAL);
  WString text;
  ASSERT_TRUE(CCurrentUserRegAccess(path + W("\\Favorite\\0041002f0042")).GetString(W("PaperSize"), text));
  EXPECT_EQ(text, W("A4"));
  ASSERT_TRUE(Otpf::ReadPrinterUserString(printer.Get(), favorite, W("PaperSize"), text));
  EXPECT_EQ(text, W("A4"));

  // Later writes find the key and leave its default value alone.
  const DWORD marker = 0x12345678;
  // A value no printer would have as its attributes; if the next write stored them again, the
  // marker would be gone.
  ASSERT_TRUE(CCurrentUserRegAccess(path).SetBinary(nullptr, reinterpret_cast<const BYTE*>(&marker), 4));
  ASSERT_TRUE(Otpf::WritePrinterUserString(printer.Get(), W(""), W("Direct"), W("yes")));
  // 0x12345678 with its low byte first.
  EXPECT_EQ(DefaultValue(path), (std::vector<BYTE>{0x78, 0x56, 0x34, 0x12}));
  ASSERT_TRUE(Otpf::ReadPrinterUserString(printer.Get(), W(""), W("Direct"), text));
  EXPECT_EQ(text, W("yes"));
  // A known text in the output shows that the failed reads below leave it alone.
  text = W("kept");
  EXPECT_FALSE(Otpf::ReadPrinterUserString(printer.Get(), favorite, W("Missing"), text));
  EXPECT_FALSE(Otpf::ReadPrinterUserString(printer.Get(), W("NoSuchKey"), W("PaperSize"), text));
  EXPECT_EQ(text, W("kept"));
}

TEST_F(PrinterUserKeyTest, MakingAKeyRemovesThoseOfLocalPrintersThatAreGone) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("MF2")), ERROR_SUCCESS);
  const ottest::ScopedPrinter printer(W("MF"));
  const ottest::ScopedPrinter other(W("MF2"));
  // Done before the leftovers are planted: making this key runs the sweep too and would remove the
  // local one early.
  ASSERT_TRUE(Otpf::WritePrinterUserString(other.Get(), W(""), W("Mine"), W("1")));
  const WString otherKey = kBase + W("\\") + IdOf(other.Get());
  // Of the two leftovers, only this one has the local flag and may be removed.
  LeaveKey(W("OT MultiOffice 4500:gone"), PRINTER_ATTRIBUTE_LOCAL);
  LeaveKey(W("OT MultiOffice 4500:connection"), PRINTER_ATTRIBUTE_NETWORK);
  // A shared key below the same base that matches no printer's identity and has no default value.
  ASSERT_TRUE(CCurrentUserRegAccess(kBase + W("\\CustomForms")).SetString(W("OTL_1"), W("form")));

  // The first write for this printer, and so the one that starts the sweep.
  ASSERT_TRUE(Otpf::WritePrinterUserString(printer.Get(), W(""), W("Mine"), W("2")));
  EXPECT_FALSE(Exists(kBase + W("\\OT MultiOffice 4500:gone"))) << "removed with its subtree";
  EXPECT_TRUE(Exists(kBase + W("\\OT MultiOffice 4500:connection"))) << "a network connection's key stays";
  EXPECT_TRUE(Exists(kBase + W("\\CustomForms"))) << "a shared key has no attributes and stays";
  EXPECT_TRUE(Exists(otherKey)) << "the key of a printer that exists stays";
  EXPECT_TRUE(Exists(kBase + W("\\") + IdOf(printer.Get())));

  std::vector<WString> names = Otpf::EnumPrinterUserKeys(printer.Get());
  // The keys of the two printers, the connection's key and "CustomForms".
  EXPECT_EQ(names.size(), 4u);
}

TEST_F(PrinterUserKeyTest, OnlyKeysOfLocalPrintersAreDeleted) {
  const ottest::ScopedPrinter printer(W("MF"));
  // A second flag beside the local one shows that the bit is tested, not the whole value.
  LeaveKey(W("local"), PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_SHARED);
  LeaveKey(W("network"), 0);
  // The network key alone makes the answer false; the missing name is passed over, and the local
  // key is deleted all the same.
  EXPECT_FALSE(Otpf::DeleteLocalPrinterUserKeys(printer.Get(), {W("local"), W("network"), W("missing")}));
  EXPECT_FALSE(Exists(kBase + W("\\local")));
  EXPECT_TRUE(Exists(kBase + W("\\network")));

  // An empty name names no printer's key: the base key itself stays, even
  // when it carries attributes of its own.
  const DWORD local = PRINTER_ATTRIBUTE_LOCAL;
  // With the local flag on the base key itself, deleting by an empty name would take everything
  // below it if that name were not skipped.
  ASSERT_TRUE(CCurrentUserRegAccess(kBase).SetBinary(nullptr, reinterpret_cast<const BYTE*>(&local), 4));
  // True, because a skipped name is no network connection.
  EXPECT_TRUE(Otpf::DeleteLocalPrinterUserKeys(printer.Get(), {W("")}));
  EXPECT_TRUE(Exists(kBase + W("\\network")));
}

TEST_F(PrinterUserKeyTest, WithoutAnIdentityNothingIsTouched) {
  // A handle with use access only may not store printer data, so the missing identity cannot be
  // made through it.
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  WString name = W("MF");
  HANDLE user = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &user, &defaults));
  WString path = W("kept");
  EXPECT_FALSE(Otpf::GetPrinterUserKeyPath(user, path));
  EXPECT_EQ(path, W("kept"));
  EXPECT_FALSE(Otpf::WritePrinterUserString(user, W(""), W("Value"), W("x")));
  WString text;
  EXPECT_FALSE(Otpf::ReadPrinterUserString(user, W(""), W("Value"), text));
  // Even the base key is absent, so the failed write stopped before making any key.
  EXPECT_FALSE(Exists(kBase));
  ClosePrinter(user);
  // A null handle fails in the same way and does not throw.
  EXPECT_FALSE(Otpf::GetPrinterUserKeyPath(nullptr, path));
}

// A snapshot answers its printer handle's key path from its first look-up:
// an identity made later through another handle is seen only after it, and
// other handles look it up as before.
TEST_F(PrinterUserKeyTest, ASnapshotAnswersItsHandleFromItsFirstLookUp) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  WString name = W("MF");
  HANDLE user = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &user, &defaults));
  WString path;
  {
    const Otpf::CPrinterUserKeySnapshot snapshot(user);
    // This first look-up fails, and the snapshot keeps that failure.
    EXPECT_FALSE(Otpf::GetPrinterUserKeyPath(user, path));
    const ottest::ScopedPrinter admin(W("MF"));
    // Another handle, so the snapshot does not answer for it; with more rights it can store the
    // identity.
    ASSERT_TRUE(Otpf::GetPrinterUserKeyPath(admin.Get(), path));  // makes the identity
    WString seen = W("kept");
    // The identity exists by now, but the snapshot still gives its first answer and leaves the
    // output alone.
    EXPECT_FALSE(Otpf::GetPrinterUserKeyPath(user, seen));
    EXPECT_EQ(seen, W("kept"));
    {
      // A nested snapshot starts with nothing looked up, so it asks afresh and finds the new
      // identity.
      const Otpf::CPrinterUserKeySnapshot inner(user);
      EXPECT_TRUE(Otpf::GetPrinterUserKeyPath(user, seen));
      EXPECT_EQ(seen, path);
    }
    // With the inner one gone, the outer one is current again and still holds its failure.
    EXPECT_FALSE(Otpf::GetPrinterUserKeyPath(user, seen));
  }
  WString after;
  // No snapshot is left, so the same handle now finds the path directly.
  EXPECT_TRUE(Otpf::GetPrinterUserKeyPath(user, after));
  EXPECT_EQ(after, path);
  ClosePrinter(user);
}

TEST_F(PrinterUserKeyTest, TypedValuesGoUnderThePrintersKey) {
  const ottest::ScopedPrinter printer(W("MF"));
  ASSERT_TRUE(Otpf::WritePrinterUserDword(printer.Get(), W("SWBInfo"), W("Size"), 3));
  ASSERT_TRUE(Otpf::WritePrinterUserBinary(printer.Get(), W("SWBInfo"), W("Data"), {1, 2, 3}));
  ASSERT_TRUE(Otpf::WritePrinterUserMultiString(printer.Get(), W("Printer Bidi"), W("List"), {W("a"), W("bc")}));
  DWORD size = 0;
  ASSERT_TRUE(Otpf::ReadPrinterUserDword(printer.Get(), W("SWBInfo"), W("Size"), size));
  EXPECT_EQ(size, 3u);
  std::vector<BYTE> bytes;
  ASSERT_TRUE(Otpf::ReadPrinterUserBinary(printer.Get(), W("SWBInfo"), W("Data"), bytes));
  EXPECT_EQ(bytes, (std::vector<BYTE>{1, 2, 3}));
  DWORD got = 0;
  const auto buffer = Otpf::ReadPrinterUserBinaryEx(printer.Get(), W("SWBInfo"), W("Data"), got);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(got, 3u);
  // The last of the three bytes, showing that the copy reaches the end of the buffer.
  EXPECT_EQ(buffer[2], 3);
  std::vector<WString> list;
  ASSERT_TRUE(Otpf::ReadPrinterUserMultiString(printer.Get(), W("Printer Bidi"), W("List"), list));
  EXPECT_EQ(list, (std::vector<WString>{W("a"), W("bc")}));

  // An empty binary value reads as missing; a DWORD is no binary value.
  ASSERT_TRUE(Otpf::WritePrinterUserBinaryEx(printer.Get(), W("SWBInfo"), W("Empty"), nullptr, 0));
  // Emptied of the earlier {1, 2, 3}, so that the check below proves the two failed reads added
  // nothing.
  bytes.clear();
  EXPECT_FALSE(Otpf::ReadPrinterUserBinary(printer.Get(), W("SWBInfo"), W("Empty"), bytes));
  EXPECT_FALSE(Otpf::ReadPrinterUserBinary(printer.Get(), W("SWBInfo"), W("Size"), bytes));
  EXPECT_TRUE(bytes.empty());

  EXPECT_TRUE(Otpf::DeletePrinterUserValue(printer.Get(), W("SWBInfo"), W("Size")));
  EXPECT_FALSE(Otpf::ReadPrinterUserDword(printer.Get(), W("SWBInfo"), W("Size"), size));
  // Neither the subkey nor the value exists, so there is nothing to delete and the answer is
  // false.
  EXPECT_FALSE(Otpf::DeletePrinterUserValue(printer.Get(), W("NoSuchKey"), W("Size")));
  EXPECT_FALSE(Exists(kBase + W("\\") + IdOf(printer.Get()) + W("\\NoSuchKey"))) << "deleting makes no key";
}

TEST_F(PrinterUserKeyTest, AKeyIsKeptWhileSomePrintersIdentityCannotBeRead) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("MF2")), ERROR_SUCCESS);
  const ottest::ScopedPrinter printer(W("MF"));
  const ottest::ScopedPrinter other(W("MF2"));
  LeaveKey(W("OT MultiOffice 4500:gone"), PRINTER_ATTRIBUTE_LOCAL);
  // The other printer's identity is there but not as text.
  const DWORD odd = 7;
  // The probe finds a value, so the printer cannot be passed over as one without an identity, but
  // reading it as a string fails. The listing of identities then fails as a whole.
  ASSERT_EQ(SetPrinterDataExW(other.Get(), W("PrinterDriverData"), W("PRNID"), REG_DWORD,
                              reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&odd)), 4),
            ERROR_SUCCESS);
  // The sweep gives up silently, while making the key and writing the value still succeed.
  ASSERT_TRUE(Otpf::WritePrinterUserString(printer.Get(), W(""), W("Mine"), W("1")));
  EXPECT_TRUE(Exists(kBase + W("\\OT MultiOffice 4500:gone"))) << "nothing goes on a partial list";

  // A printer that never had an identity owns no key and stops nothing.
  ASSERT_EQ(DeletePrinterDataExW(other.Get(), W("PrinterDriverData"), W("PRNID")), ERROR_SUCCESS);
  // Called directly, because this printer's key already exists and another write would no longer
  // start the sweep.
  Otpf::DeleteStalePrinterUserKeys(printer.Get());
  EXPECT_FALSE(Exists(kBase + W("\\OT MultiOffice 4500:gone")));
  EXPECT_TRUE(Exists(kBase + W("\\") + IdOf(printer.Get())));
}

TEST_F(PrinterUserKeyTest, RemovingAPrintersDataTakesItsKeyAndItsDialogChoices) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("MF2")), ERROR_SUCCESS);
  const ottest::ScopedPrinter other(W("MF2"));
  const WString otherId = IdOf(other.Get());
  // Gives the second printer a key of its own, which has to survive the removal of the first.
  ASSERT_TRUE(Otpf::WritePrinterUserString(other.Get(), W(""), W("Mine"), W("1")));
  WString id;
  {
    const ottest::ScopedPrinter printer(W("MF"));
    id = IdOf(printer.Get());
    ASSERT_TRUE(Otpf::WritePrinterUserString(printer.Get(), Otpf::GetFavoriteKeyPath(W("x")), W("Order"), W("0")));
    CCurrentUserRegAccess dontShow(Otpf::kDontShowAgainKey);
    // Two choices for each printer, so the clean-up can be seen to take one pair and leave the
    // other.
    for (const WString& name : {id, id + W("IsInitialized"), otherId, otherId + W("IsInitialized")})
      ASSERT_TRUE(dontShow.SetString(name.c_str(), W("On")));
    // Run while the printer still exists, since the identity is read through its handle.
    ASSERT_TRUE(Otpf::RemovePrinterUserData(printer.Get()));
    WString name = W("MF");
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE owner = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &owner, &all));
    EXPECT_TRUE(DeletePrinter(owner));
    ClosePrinter(owner);
  }
  EXPECT_FALSE(Exists(kBase + W("\\") + id));
  std::vector<WString> names;
  ASSERT_TRUE(CCurrentUserRegAccess(Otpf::kDontShowAgainKey).EnumValueNames(names));
  // Only the second printer's pair is left.
  EXPECT_EQ(names, (std::vector<WString>{otherId, otherId + W("IsInitialized")}));
  EXPECT_TRUE(Exists(kBase + W("\\") + otherId));

  // A connection's key stays, and so do its choices.
  const DWORD network = PRINTER_ATTRIBUTE_NETWORK;
  // Replacing the stored attributes turns the second printer's key into that of a connection; the
  // decision rests on them and not on the printer itself.
  ASSERT_TRUE(CCurrentUserRegAccess(kBase + W("\\") + otherId)
                  .SetBinary(nullptr, reinterpret_cast<const BYTE*>(&network), 4));
  // Keeping the key is the expected outcome for a connection, so the answer is still true.
  EXPECT_TRUE(Otpf::RemovePrinterUserData(other.Get()));
  EXPECT_TRUE(Exists(kBase + W("\\") + otherId));
  ASSERT_TRUE(CCurrentUserRegAccess(Otpf::kDontShowAgainKey).EnumValueNames(names));
  EXPECT_EQ(names.size(), 2u);

  // The shared keys go with their subtrees.
  ASSERT_TRUE(CCurrentUserRegAccess(kBase + W("\\WaterMark\\0061")).SetString(W("Order"), W("0")));
  ASSERT_TRUE(CCurrentUserRegAccess(kBase + W("\\CustomForms\\0061")).SetDword(W("FormWidth"), 1));
  EXPECT_TRUE(Otpf::DeleteUserWaterMarkKey(other.Get()));
  EXPECT_TRUE(Otpf::DeleteUserCustomFormsKey(other.Get()));
  EXPECT_FALSE(Exists(kBase + W("\\WaterMark")));
  EXPECT_FALSE(Exists(kBase + W("\\CustomForms")));
}

TEST_F(PrinterUserKeyTest, SavedSettingsWithAnyCharacterAreListedFoundAndDeleted) {
  const ottest::ScopedPrinter printer(W("MF"));
  {
    // Listing only reads the identity and must not make one, so the list of a new printer is
    // empty.
    Otpf::CFavoriteRegInfo none(printer.Get());
    EXPECT_EQ(none.GetCount(), 0u) << "no identity yet, no key";
  }
  // A slash, a backslash that would otherwise split the key path, and letters outside ASCII.
  const std::vector<WString> names = {W("A/B"), W("back\\slash"), W("Caf\u00e9 \u4e2d")};
  for (const WString& name : names)
    ASSERT_TRUE(Otpf::WritePrinterUserString(printer.Get(), Otpf::GetFavoriteKeyPath(name), W("Order"), W("0")));
  const WString favorite = kBase + W("\\") + IdOf(printer.Get()) + W("\\Favorite");
  EXPECT_TRUE(Exists(favorite + W("\\0041002f0042")));

  // Made after the writes, because the names are listed when the object is constructed.
  Otpf::CFavoriteRegInfo info(printer.Get());
  EXPECT_EQ(info.GetKeyPath(), favorite);
  ASSERT_EQ(info.GetCount(), 3u);
  for (const WString& name : names) {
    // Out of range for three names, so a FindIndex that did not set it would show up in GetName.
    size_t index = 99;
    ASSERT_TRUE(info.FindIndex(name, index));
    EXPECT_EQ(info.GetName(index), name);
  }
  size_t index = 0;
  EXPECT_FALSE(info.FindIndex(W("a/b"), index)) << "names compare exactly";
  // Index 3 is one past the last of three names and gives an empty one.
  EXPECT_EQ(info.GetName(3), W(""));

  EXPECT_TRUE(info.DeleteEntry(W("back\\slash")));
  EXPECT_EQ(info.GetCount(), 2u);
  EXPECT_FALSE(info.FindIndex(W("back\\slash"), index));
  // Nothing matches this name, yet the "Favorite" key opens, and that decides the answer.
  EXPECT_TRUE(info.DeleteEntry(W("never saved")));
  // An empty name only checks that the "Favorite" key opens; the two lines after it show that
  // nothing was deleted.
  EXPECT_TRUE(info.DeleteEntry(W("")));
  EXPECT_TRUE(Exists(favorite));
  EXPECT_EQ(info.GetCount(), 2u);
}

}  // namespace
