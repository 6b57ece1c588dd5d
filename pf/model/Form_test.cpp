/*
 * Exercises CForm as one front over two stores: local forms in per-user registry keys and common
 * forms in the spooler's database. The fixture installs a sample printer, allows 3 common and 2
 * local forms, and gives CForm a fake manager whose printer handle Front opens on first use. The
 * front holds its lists, so keys planted behind its back must exist before Front is called, or be
 * followed by Reload. The access level belongs to the process, which is why the fixture forgets it
 * around each test.
 */
#include "pf/model/Form.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/TextHelpers.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/PalPeer.h"
#include "tests/support/SamplePrinter.h"

namespace {

using Otpf::CForm;
using Otpf::PaperFormRecord;
using Forms = std::vector<PaperFormRecord>;

// Each local form is one subkey below this per-user key, named by the hexadecimal form of its
// name, so a backslash in a name cannot split the path.
const WString kCustomForms = W("Software\\OT Office\\MultiOffice 4500\\CustomForms");

class FormTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    // The level outlives a front, so one left by an earlier test would hide what this test's probe
    // finds.
    CForm::ForgetAccessLevel();
    ASSERT_EQ(ottest::InstallSamplePrinter(W("MF")), ERROR_SUCCESS);
    m_manager.attributes.globals["*MaxCommonForm:"] = "3";
    m_manager.attributes.globals["*MaxLocalForm:"] = "2";
    m_manager.wideOptions["DecimalComma"] = W(",");
  }
  // Undoes what outlives the fixture: the process's access level, the printer handle and the
  // plain-user setting, which a test may leave switched on.
  void TearDown() override {
    CForm::ForgetAccessLevel();
    if (m_handle != nullptr) ClosePrinter(m_handle);
    pal::SetPlainUserSetting(FALSE);
  }

  // The manager's printer, opened as the plug-ins open it.
  CForm* Front(DWORD access = PRINTER_ACCESS_USE) {
    // The handle is opened once per test; a later call ignores its access argument and returns the
    // front for the same manager.
    if (m_handle == nullptr) {
      WString name = W("MF");
      PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
      EXPECT_TRUE(OpenPrinterW(name.data(), &m_handle, &defaults));
      m_manager.printer = m_handle;
    }
    return CForm::Of(&m_manager);
  }

  // Writes the registry values directly instead of going through AddForm, which lets a test plant
  // a form without its width. The front does not learn of the key by this.
  static void LocalKey(const WString& name, DWORD width, DWORD length, bool withWidth = true) {
    Otpf::CCurrentUserRegAccess key(kCustomForms + W("\\") + Otpf::WideToHex(name));
    ASSERT_TRUE(key.SetDword(W("FormLength"), length));
    if (withWidth) {
      ASSERT_TRUE(key.SetDword(W("FormWidth"), width));
    }
  }

  // Builds a common form whose printable area is the whole sheet: right equals the width and top
  // equals the length, while left and bottom keep the record's defaults.
  static PaperFormRecord Common(const WString& name, DWORD flags, DWORD width = 100000, DWORD length = 150000) {
    PaperFormRecord record;
    record.kind = Otpf::kCommonFormKind;
    record.name = name;
    record.flags = flags;
    record.width = width;
    record.length = length;
    record.right = width;
    record.top = length;
    return record;
  }

  static std::vector<WString> Names(const Forms& forms) {
    std::vector<WString> names;
    for (const PaperFormRecord& form : forms) names.push_back(form.name);
    return names;
  }

  static Forms Enum(CForm* front, DWORD flags, bool other = false) {
    Forms forms;
    EXPECT_TRUE(front->EnumForms(forms, flags, other));
    return forms;
  }

  ottest::FakeDeviceModelMgr m_manager;
  HANDLE m_handle = nullptr;
};

// Five keys are planted, four of them with a size, and the limit of 2 cuts the list. The key
// without a width must not use up one of the two places.
TEST_F(FormTest, LocalFormsLoadWithinTheirLimitAndSkipKeysWithoutASize) {
  LocalKey(W("Bad"), 100000, 50000, false);  // no width: skipped, the later ones load
  LocalKey(W("Card"), 90000, 50000);
  LocalKey(W("back\\slash"), 120000, 80000);
  LocalKey(W("Third"), 1000, 1000);
  LocalKey(W("Fourth"), 1000, 1000);
  // Card alone gets a paper type, so the other loaded form shows that a key without one still
  // loads.
  ASSERT_TRUE(Otpf::CCurrentUserRegAccess(kCustomForms + W("\\") + Otpf::WideToHex(W("Card")))
                  .SetDword(W("FormPaperType"), 7));
  CForm* front = Front();
  const Forms local = Enum(front, CForm::kEnumLocal);
  // The first two subkeys in enumeration order that have a size.
  std::vector<WString> subKeys;
  // The expected names are worked out from the registry's own enumeration, so the test does not
  // depend on the order in which the keys were planted.
  ASSERT_TRUE(Otpf::CCurrentUserRegAccess(kCustomForms).EnumSubKeys(subKeys));
  std::vector<WString> expected;
  for (const WString& subKey : subKeys)
    if (Otpf::HexToWide(subKey) != W("Bad") && expected.size() < 2) expected.push_back(Otpf::HexToWide(subKey));
  EXPECT_EQ(Names(local), expected);
  EXPECT_EQ(front->CountLocalForms(), 2u);
  for (const PaperFormRecord& form : local) {
    EXPECT_EQ(form.number, 256u);
    EXPECT_EQ(form.kind, 2u);
    EXPECT_EQ(form.flags, 0u);
    EXPECT_EQ(form.left, 0u);
    EXPECT_EQ(form.bottom, 0u);
    EXPECT_EQ(form.right, form.width);
    EXPECT_EQ(form.top, form.length);
    EXPECT_NE(form.displayText.find(form.name), WString::npos);
  }
  // Local keys are numbered from 1 in list order, after skipped subkeys have been dropped.
  EXPECT_EQ(local[0].key, "OTL_1");
  EXPECT_EQ(local[1].key, "OTL_2");
  PaperFormRecord card;
  ASSERT_TRUE(front->FindFormByName(W("Card"), 2, card));
  EXPECT_EQ(card.width, 90000u);
  EXPECT_EQ(card.paperType, 7u);
  PaperFormRecord byKey;
  ASSERT_TRUE(front->FindFormByKey(local[1].key, byKey));
  EXPECT_EQ(byKey, local[1]);

  // Starting from 9 shows that the call itself writes the 0 expected below.
  DWORD flags = 9;
  EXPECT_TRUE(front->IsFormNameUsed(W("Card"), 2, flags));
  EXPECT_EQ(flags, 0u);
  EXPECT_FALSE(front->IsFormNameUsed(W("CARD"), 2, flags)) << "local names compare exactly";
  // The kind picks the store to search, so a local name is not found among the common forms.
  EXPECT_FALSE(front->IsFormNameUsed(W("Card"), 1, flags));
}

// A key the store cannot take as a form is passed over and counted, never
// the forms after it: a name past the registry's limit, a key that is no
// name's hexadecimal form or holds a control character, a form without its
// size.
TEST_F(FormTest, LocalFormsPassOverAndCountKeysTheyCannotRead) {
  // Raised well above the two good forms, so that a missing form cannot be put down to the limit.
  m_manager.attributes.globals["*MaxLocalForm:"] = "10";
  LocalKey(W("Good"), 90000, 50000);
  LocalKey(W("No width"), 100000, 50000, false);
  LocalKey(W("Esc\x1b[2J"), 90000, 50000);
  ASSERT_TRUE(Otpf::CCurrentUserRegAccess(kCustomForms + W("\\00zz")).SetDword(W("FormLength"), 1000));
  ASSERT_TRUE(Otpf::CCurrentUserRegAccess(kCustomForms + W("\\00zz")).SetDword(W("FormWidth"), 1000));
  // At four hexadecimal digits a character, 80 letters need 320, past the registry's 255 for a key
  // name, so a test helper places this key instead of LocalKey.
  ASSERT_TRUE(ottest::PlantUserKey(kCustomForms + W("\\") + Otpf::WideToHex(WString(80, u'q'))));
  LocalKey(W("Last"), 90000, 50000);
  CForm* front = Front();
  EXPECT_EQ(Names(Enum(front, CForm::kEnumLocal)), (std::vector<WString>{W("Good"), W("Last")}));
  // The four are the form without a width, the name with an escape character, the 00zz key and the
  // overlong one.
  EXPECT_EQ(front->CountUnreadableLocalForms(), 4u);
}

// No store keeps a name it could not give back whole: a control character,
// or more than its key holds.
TEST_F(FormTest, ANameNoStoreKeepsIsRefused) {
  // Full access rules out missing rights as the reason for the refusals below.
  CForm* front = Front(PRINTER_ALL_ACCESS);
  // The 64 letters sit just past the limit: at four digits each they need 256 characters, one more
  // than a registry key name may have.
  for (const WString& name : {WString(W("Bell\x07")), WString(W("two\r\nlines")), WString(64, u'x')}) {
    for (const DWORD kind : {Otpf::kLocalFormKind, Otpf::kCommonFormKind}) {
      PaperFormRecord form = Common(name, FORM_USER);
      form.kind = kind;
      // Cleared on each round, since the error of the round before would otherwise satisfy the
      // check.
      SetLastError(0);
      EXPECT_FALSE(front->AddForm(form)) << kind;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_NAME));
      EXPECT_FALSE(front->UpdateForm(form)) << kind;
    }
  }
  EXPECT_TRUE(Enum(front, CForm::kEnumLocal | CForm::kEnumCommon).empty());
}

TEST_F(FormTest, LocalFormsAreAddedChangedAndDeleted) {
  CForm* front = Front();
  EXPECT_EQ(front->CountLocalForms(), 0u) << "no CustomForms key yet";
  PaperFormRecord form;
  form.kind = Otpf::kLocalFormKind;
  // Both kinds of slash are in the name, and the backslash would open a further subkey if it
  // reached the registry path unencoded.
  form.name = W("My A/B\\C");
  form.width = 100000;
  form.length = 200000;
  form.paperType = 3;
  ASSERT_TRUE(front->AddForm(form));
  DWORD stored = 0;
  ASSERT_TRUE(CForm::Of(&m_manager) == front);
  // Reads the registry value itself, so the check does not rest on the list the front holds in
  // memory.
  ASSERT_TRUE(Otpf::CFormLocal::ReadFormDword(kCustomForms + W("\\") + Otpf::WideToHex(form.name), W("FormLength"),
                                              stored));
  EXPECT_EQ(stored, 200000u);
  form.width = 110000;
  ASSERT_TRUE(front->UpdateForm(form));
  PaperFormRecord found;
  ASSERT_TRUE(front->FindFormByName(form.name, 2, found));
  EXPECT_EQ(found.width, 110000u);
  EXPECT_EQ(found.paperType, 3u);
  // Level 1 is enough for a local form; common forms need level 3.
  EXPECT_TRUE(front->CanModifyForm(found, 1));
  ASSERT_TRUE(front->DeleteForm(found));
  EXPECT_EQ(front->CountLocalForms(), 0u);
  EXPECT_FALSE(front->DeleteForm(found));
  PaperFormRecord none;
  EXPECT_FALSE(front->AddForm(none)) << "kind 0 has no store";
}

TEST_F(FormTest, CommonFormsShowTheDriversCustomFormsWithinTheLimit) {
  CForm* front = Front();
  ASSERT_EQ(front->CanAccessFormDatabase(), 3u);
  // With 118 forms already present, these four become numbers 119 to 122. A user form is shown
  // unless its name starts with a backslash, and of the two printer forms the one with the OT name
  // is shown.
  for (PaperFormRecord form : {Common(W("Shelf"), FORM_USER), Common(W("\\Hidden"), FORM_USER),
                               Common(W("OT Banner 210 x 900"), FORM_PRINTER), Common(W("Foreign"), FORM_PRINTER)})
    ASSERT_TRUE(front->AddForm(form)) << GetLastError();
  const Forms shown = Enum(front, CForm::kEnumCommon);
  EXPECT_EQ(Names(shown), (std::vector<WString>{W("Shelf"), W("OT Banner 210 x 900")}));
  EXPECT_EQ(shown[0].number, 119u);
  EXPECT_EQ(shown[0].key, "OTC_119");
  // The key carries the form's number in the spooler's list, not its place among those shown: the
  // hidden form took 120, so the second one shown is 121.
  EXPECT_EQ(shown[1].key, "OTC_121");
  EXPECT_EQ(shown[0].kind, 1u);
  EXPECT_EQ(shown[0].paperType, 0u);
  EXPECT_NE(shown[0].displayText.find(W("Shelf")), WString::npos);
  const Forms other = Enum(front, CForm::kEnumCommon, true);
  // The other list is what the shown one leaves out: the 118 forms of the sample printer plus the
  // two rejected here. The limit of 3 does not cut it.
  ASSERT_EQ(other.size(), 120u);
  EXPECT_EQ(other[8].name, W("A4"));
  // Numbers count from 1, so index 8 is form 9.
  EXPECT_EQ(other[8].number, 9u);
  EXPECT_EQ(Names(Forms(other.end() - 2, other.end())), (std::vector<WString>{W("\\Hidden"), W("Foreign")}));

  // Both lists, the common forms first.
  PaperFormRecord local;
  local.kind = Otpf::kLocalFormKind;
  local.name = W("Mine");
  local.width = local.length = 1000;
  ASSERT_TRUE(front->AddForm(local));
  EXPECT_EQ(Names(Enum(front, CForm::kEnumCommon | CForm::kEnumLocal)),
            (std::vector<WString>{W("Shelf"), W("OT Banner 210 x 900"), W("Mine")}));

  DWORD flags = 9;
  // Common names compare without regard to case, unlike local ones, and the search also covers
  // forms that are not shown. The flags of the match tell which sort of form holds the name.
  EXPECT_TRUE(front->IsFormNameUsed(W("a4"), 1, flags));
  EXPECT_EQ(flags, static_cast<DWORD>(FORM_BUILTIN));
  EXPECT_TRUE(front->IsFormNameUsed(W("foreign"), 1, flags));
  EXPECT_EQ(flags, static_cast<DWORD>(FORM_PRINTER));

  EXPECT_TRUE(front->CanModifyForm(shown[0], 3));
  EXPECT_FALSE(front->CanModifyForm(shown[0], 2));
  EXPECT_TRUE(front->CanModifyForm(shown[1], 3));
  EXPECT_FALSE(front->CanModifyForm(other.back(), 3)) << "another driver's printer form";
  EXPECT_FALSE(front->CanModifyForm(other[8], 3)) << "a built-in form";

  PaperFormRecord shelf = shown[0];
  shelf.width = 105000;
  shelf.right = 105000;
  ASSERT_TRUE(front->UpdateForm(shelf));
  PaperFormRecord found;
  // A change keeps the form's place in the spooler's list, so the key taken before it still finds
  // the form.
  ASSERT_TRUE(front->FindFormByKey("OTC_119", found));
  EXPECT_EQ(found.width, 105000u);
  ASSERT_TRUE(front->DeleteForm(found));
  EXPECT_FALSE(front->FindFormByName(W("Shelf"), 1, found));
  EXPECT_FALSE(front->DeleteForm(found));
  // The banner form is what remains once Shelf is gone.
  EXPECT_EQ(front->CountCommonForms(), 1u);
}

TEST_F(FormTest, TheProbeFindsTheUsersRightsAndLeavesNoForm) {
  CForm* front = Front();
  // The user already owns a form with this name. The probe must still report level 3 and must not
  // remove that form, and the same name with 0 appended has to be free afterwards.
  PaperFormRecord taken = Common(W("FormForTryDBAccess"), FORM_USER);
  ASSERT_TRUE(front->AddForm(taken));
  EXPECT_EQ(front->CanAccessFormDatabase(), 3u);
  const Forms all = Enum(front, CForm::kEnumCommon);
  EXPECT_EQ(Names(all), (std::vector<WString>{W("FormForTryDBAccess")})) << "the probe form is gone";
  DWORD flags = 0;
  EXPECT_FALSE(front->IsFormNameUsed(W("FormForTryDBAccess0"), 1, flags));
}

TEST_F(FormTest, APlainUserChangesOnlyLocalForms) {
  // Set before the front exists, so the first probe already runs with a plain user's rights.
  ASSERT_TRUE(pal::SetPlainUserSetting(TRUE));
  CForm* front = Front();
  EXPECT_EQ(front->CanAccessFormDatabase(), 1u);
  PaperFormRecord common = Common(W("Shelf"), FORM_USER);
  EXPECT_FALSE(front->AddForm(common));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(front->CanModifyForm(common, front->CanAccessFormDatabase()));
  PaperFormRecord local;
  local.kind = Otpf::kLocalFormKind;
  local.name = W("Mine");
  local.width = local.length = 1000;
  EXPECT_TRUE(front->CanModifyForm(local, front->CanAccessFormDatabase()));
  EXPECT_TRUE(front->AddForm(local));
  EXPECT_EQ(front->CountLocalForms(), 1u);

  // The level is kept for the process, whoever asks later.
  ASSERT_TRUE(pal::SetPlainUserSetting(FALSE));
  EXPECT_EQ(CForm::Of(&m_manager)->CanAccessFormDatabase(), 1u);
}

TEST_F(FormTest, TheFrontKeepsAHandleOfItsOwnAndSeesOtherProcessesForms) {
  CForm* front = Front();
  ASSERT_EQ(front->CanAccessFormDatabase(), 3u);
  // The form is added by another process, so this front gets no word of it and its list stays
  // empty until Reload.
  ottest::RunPalPeer({"form-add", "MF", "Peer Form", "90000", "40000"});
  EXPECT_TRUE(Enum(front, CForm::kEnumCommon).empty()) << "the lists change on reload only";

  // The manager's handle may go: the front has its own.
  ClosePrinter(m_handle);
  // Set to null so that TearDown does not close the handle a second time.
  m_handle = nullptr;
  // The two stores reload independently: a false answer for the local one does not keep the common
  // list from being refreshed.
  EXPECT_FALSE(front->Reload()) << "the local store has no key yet; the common one reloads";
  EXPECT_EQ(Names(Enum(front, CForm::kEnumCommon)), (std::vector<WString>{W("Peer Form")}));
  PaperFormRecord mine = Common(W("Own Form"), FORM_USER, 50000, 30000);
  ASSERT_TRUE(front->AddForm(mine)) << GetLastError();
  // Asking from the other process, in lower case, shows that the form reached the spooler and not
  // just this front's list.
  EXPECT_EQ(ottest::RunPalPeer({"form-get", "MF", "own form"}), "50000x30000 0");
}

// Two printers' managers in one process: each has a front of its own, bound
// to it and showing as many forms as its own description allows; the access
// level is the process's, probed once.
TEST_F(FormTest, EachManagerHasAFrontOfItsOwn) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("MF2")), ERROR_SUCCESS);
  CForm* front = Front();
  ASSERT_EQ(front->CanAccessFormDatabase(), 3u);
  // The copy starts with the first manager's settings and handle; its limit and printer are then
  // replaced, and it must still get a front of its own.
  ottest::FakeDeviceModelMgr second = m_manager;
  second.attributes.globals["*MaxCommonForm:"] = "1";
  WString name = W("MF2");
  HANDLE other = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &other, nullptr));
  second.printer = other;
  CForm* secondFront = CForm::Of(&second);
  ASSERT_NE(secondFront, nullptr);
  EXPECT_NE(secondFront, front);
  EXPECT_EQ(CForm::Of(&m_manager), front) << "the first manager keeps its front";

  for (const WCHAR* form : {W("One"), W("Two")}) {
    PaperFormRecord record = Common(form, FORM_USER);
    ASSERT_TRUE(front->AddForm(record)) << GetLastError();
  }
  // The answers are not checked, because Reload is false as long as the local store has no key.
  front->Reload();
  secondFront->Reload();
  EXPECT_EQ(front->CountCommonForms(), 2u);
  // Both fronts see the two new forms although one of them added both; the second manager's limit
  // of 1 makes the difference in the counts.
  EXPECT_EQ(secondFront->CountCommonForms(), 1u);

  ASSERT_TRUE(pal::SetPlainUserSetting(TRUE));
  // Still 3 although the user is now a plain one: the second front takes the level the first one
  // probed.
  EXPECT_EQ(secondFront->CanAccessFormDatabase(), 3u);
  ClosePrinter(other);
}

TEST_F(FormTest, TheLimitsComeFromTheDescription) {
  ottest::FakeDataMgr data(&m_manager);
  CForm* front = Front();
  EXPECT_EQ(front->GetMaxCommonForms(&data), 3u);
  EXPECT_EQ(front->GetMaxLocalForms(&data), 2u);
  // A limit must be a number as a whole, so 12x gives 0 and not 12. A missing entry gives 0 as
  // well, and the front sees both changes at its next call.
  m_manager.attributes.globals["*MaxLocalForm:"] = "12x";
  m_manager.attributes.globals.erase("*MaxCommonForm:");
  EXPECT_EQ(front->GetMaxCommonForms(&data), 0u);
  EXPECT_EQ(front->GetMaxLocalForms(&data), 0u);
}

TEST_F(FormTest, WithoutALimitNoFormIsShown) {
  m_manager.attributes.globals.clear();
  LocalKey(W("Card"), 90000, 50000);
  CForm* front = Front();
  PaperFormRecord form = Common(W("Shelf"), FORM_USER);
  // The limit governs what is shown, not what may be stored, so the form is added all the same.
  ASSERT_TRUE(front->AddForm(form));
  EXPECT_EQ(front->CountCommonForms(), 0u);
  EXPECT_EQ(front->CountLocalForms(), 0u);
  // With no room among the shown forms, Shelf falls into the other list and makes 119 with the 118
  // already there.
  EXPECT_EQ(Enum(front, CForm::kEnumCommon, true).size(), 119u);
}

}  // namespace
