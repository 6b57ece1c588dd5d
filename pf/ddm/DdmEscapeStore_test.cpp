/*
 * Checks the escape store against a real manager of the sample printer, with doubles standing in
 * for the font table, the capability refresh and the configuration query. A test makes a store
 * through NewStore, which attaches it before any load, then loads the copies, changes them and
 * saves. What a save reached is read from the stores behind the copies, or from a second store
 * that loads afresh. Stores made by one fixture share a single user watermark store, so a save
 * through one is seen by the next load of another. The model's own watermark features are read
 * before and after, since the list walks pass through them.
 */
#include "pf/ddm/DdmEscapeStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>
#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DXDSingleton.h"
#include "pf/manager/DataMgrImpl.h"
#include "pf/model/ModelQueries.h"
#include "tests/support/DeviceSettingDoubles.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SampleManager.h"

namespace {

using Otpf::CDdmEscapeStore;

// A store over a manager of the sample printer, with watermark stores of its
// own (the process-wide ones outlive a machine root) and print-time doubles.
class EscapeStoreTest : public ottest::MachineRootTest, protected ottest::SampleManager {
 protected:
  // The manager is opened after the machine root is in place, and TearDown undoes the two in
  // reverse. A fatal failure while opening ends the set-up, so the test body does not run without
  // a manager.
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleDriver, false));
  }
  void TearDown() override {
    // The stores keep an unowned manager pointer and the printer handle, so they are destroyed
    // before CloseManager.
    m_stores.clear();
    CloseManager();
    ottest::MachineRootTest::TearDown();
  }

  // A store as an escape object makes one when it opens.
  CDdmEscapeStore& NewStore(DWORD scope = 0) {
    Otpf::EscapeStoreSources sources;
    // The object is made from the data manager of the first call, and later calls return the same
    // one. Capturing this is enough because TearDown destroys the stores while the fixture still
    // lives.
    sources.predefined = [this](Otpf::IDataMgr& data) {
      if (!m_predefined) m_predefined = std::make_shared<Otpf::CWaterMarkPreDef>(data);
      return m_predefined;
    };
    sources.user = [this](Otpf::IDataMgr& data) {
      if (!m_user) m_user = std::make_shared<Otpf::CWaterMarkUserDef>(data);
      return m_user;
    };
    sources.services = m_doubles.Services();
    // The vector holds pointers, so a reference returned earlier stays valid when a test makes
    // more stores and the vector grows.
    m_stores.push_back(std::make_unique<CDdmEscapeStore>(sources));
    m_stores.back()->Attach(&Mgr(), Printer(), scope);
    return *m_stores.back();
  }
  // Gives the object that the stores under test use. When no store has asked for it yet, it is
  // made here from a data manager with the manager and printer set, so a test can save watermarks
  // before it makes its first store.
  Otpf::CWaterMarkUserDef& UserStore() {
    if (!m_user) {
      Otpf::CDataMgr data;
      data.SetDeviceModelMgr(&Mgr());
      data.SetPrinter(Printer());
      m_user = std::make_shared<Otpf::CWaterMarkUserDef>(data);
    }
    return *m_user;
  }
  // Asks the watermark store itself rather than a copy, so the answer shows what saves have
  // reached.
  std::vector<WString> StoredNames() {
    std::vector<WString> names;
    UserStore().GetNames(names);
    return names;
  }
  WString Wide(const std::string& feature) {
    WString text;
    Otpf::GetOptionWide(Mgr(), feature, text);
    return text;
  }
  // An ASSERT in a helper returns only from the helper. The calling test is marked failed but goes
  // on.
  void SetWide(const std::string& feature, const WString& text) {
    ASSERT_EQ(Otpf::SetOptionWide(Mgr(), feature, text), S_OK) << feature;
  }
  // The map iterates in key order, so expected name lists are written sorted, whatever order the
  // watermarks were stored in.
  static std::vector<std::string> Names(const Otpf::EscapeWatermarkList& list) {
    std::vector<std::string> names;
    for (const auto& entry : list) names.push_back(entry.first);
    return names;
  }

  ottest::DeviceSettingDoubles m_doubles;
  std::shared_ptr<Otpf::CWaterMarkPreDef> m_predefined;
  std::shared_ptr<Otpf::CWaterMarkUserDef> m_user;
  std::vector<std::unique_ptr<CDdmEscapeStore>> m_stores;
};

// --- Watermark lists ------------------------------------------------------------------

TEST_F(EscapeStoreTest, LoadingTheListsReadsEveryWatermarkAndPutsTheCurrentOneBack) {
  SetWide("wmText", W("CURRENT"));
  SetWide("wmName", W("Current"));
  ASSERT_EQ(Otpf::SetOptionInt(Mgr(), "wmAngle", 10), S_OK);
  // Save keeps the model's present watermark features under the given name. The text is therefore
  // changed to STORED for the save and set back to CURRENT afterwards, which makes the two records
  // distinguishable.
  SetWide("wmText", W("STORED"));
  {
    Otpf::CDataMgr data;
    data.SetDeviceModelMgr(&Mgr());
    ASSERT_EQ(UserStore().Save(data, W("Stored")), S_OK);
  }
  SetWide("wmText", W("CURRENT"));

  CDdmEscapeStore& store = NewStore();
  ASSERT_TRUE(store.LoadWatermarkLists());
  EXPECT_EQ(Names(store.DefaultWatermarks()),
            (std::vector<std::string>{"Confidential", "Copy", "Draft", "Received"}));
  EXPECT_EQ(WString(store.DefaultWatermarks().at("Copy").text), W("COPY"));
  // The model's angle is 10 at this point, so 0 for Copy and 45 for Draft show that the angles
  // come from the watermarks' own records and not from what was current.
  EXPECT_EQ(store.DefaultWatermarks().at("Copy").angle, 0);
  EXPECT_EQ(store.DefaultWatermarks().at("Draft").angle, 45);
  EXPECT_EQ(Names(store.UserWatermarks()), (std::vector<std::string>{"Stored"}));
  EXPECT_EQ(WString(store.UserWatermarks().at("Stored").text), W("STORED"));
  // The walk selected each of them; the model is as before.
  EXPECT_EQ(Wide("wmText"), W("CURRENT"));
  EXPECT_EQ(Wide("wmName"), W("Current"));
  EXPECT_EQ(Current("wmAngle"), "10");
}

// The watermark's colour is a colour value of its own, beside the stamp
// colour that the device-data item names.
TEST_F(EscapeStoreTest, TheWatermarkColourIsAColourValue) {
  // A value with three different bytes would reveal a swap of colour components on the way into
  // the record.
  ASSERT_EQ(Otpf::SetOptionInt(Mgr(), "wmColor", 0xC08040), S_OK);
  Otpf::CWatermarkInfo info(Mgr());
  Otpf::WatermarkRecord record{};
  ASSERT_TRUE(info.GetWatermark(record));
  EXPECT_EQ(record.color, 0xC08040u);
  record.color = 0x0000FF;
  // Save writes the object's m_record to the model, so the changed record has to be put there
  // first. The option reads back as decimal text, 0x0000FF as "255", while StampColor keeps its
  // own value.
  info.m_record = record;
  ASSERT_TRUE(info.Save());
  EXPECT_EQ(Current("wmColor"), "255");
  EXPECT_EQ(Current("StampColor"), "Black");
}

TEST_F(EscapeStoreTest, ListRequestsChangeOnlyTheCopiesUntilSave) {
  CDdmEscapeStore& store = NewStore();
  ASSERT_TRUE(store.LoadWatermarkLists());
  // AddUserWatermark takes its record from the model as it stands, so text and angle are set
  // before the call. The copy of "Mine" then holds MINE and 20.
  SetWide("wmText", W("MINE"));
  ASSERT_EQ(Otpf::SetOptionInt(Mgr(), "wmAngle", 20), S_OK);
  EXPECT_EQ(store.AddUserWatermark("Mine"), CDdmEscapeStore::kDone);
  EXPECT_EQ(store.AddUserWatermark("Copy"), CDdmEscapeStore::kFailure);  // a predefined name
  EXPECT_EQ(store.AddUserWatermark(""), CDdmEscapeStore::kFailure);
  // The accepted add has changed only the copy, so the store behind it still has no names.
  EXPECT_TRUE(StoredNames().empty());

  EXPECT_EQ(store.SelectWatermark("Copy"), CDdmEscapeStore::kDone);
  EXPECT_EQ(Wide("wmText"), W("COPY"));
  EXPECT_EQ(Wide("wmName"), W("Copy"));
  // Selecting Copy has replaced the text and angle in the model. Getting MINE and 20 back proves
  // that they come from the list entry.
  EXPECT_EQ(store.SelectWatermark("Mine"), CDdmEscapeStore::kDone);
  EXPECT_EQ(Wide("wmText"), W("MINE"));
  EXPECT_EQ(Current("wmAngle"), "20");
  EXPECT_EQ(store.SelectWatermark("Absent"), CDdmEscapeStore::kNameNotInList);
  EXPECT_EQ(store.DeleteUserWatermark("Absent"), CDdmEscapeStore::kNameNotInList);
  // Deletion looks only in the user list, so a predefined name counts as not found (-22) and not
  // as a refusal (-10).
  EXPECT_EQ(store.DeleteUserWatermark("Copy"), CDdmEscapeStore::kNameNotInList);

  // A text that belongs to no list entry is set before the save. If the walk left its last record
  // in the model, MINE would be read below instead of ELSE.
  SetWide("wmText", W("ELSE"));
  ASSERT_TRUE(store.SaveUserWatermarks());
  EXPECT_EQ(StoredNames(), (std::vector<WString>{W("Mine")}));
  EXPECT_EQ(Wide("wmText"), W("ELSE"));  // the save walk put it back too

  // A new object sees what was saved.
  CDdmEscapeStore& second = NewStore();
  ASSERT_TRUE(second.LoadWatermarkLists());
  ASSERT_EQ(second.UserWatermarks().count("Mine"), 1u);
  EXPECT_EQ(WString(second.UserWatermarks().at("Mine").text), W("MINE"));
  EXPECT_EQ(second.UserWatermarks().at("Mine").angle, 20);

  // Deleting reaches the store only at save; an object dropped without
  // saving leaves it alone.
  EXPECT_EQ(second.DeleteUserWatermark("Mine"), CDdmEscapeStore::kDone);
  EXPECT_EQ(StoredNames(), (std::vector<WString>{W("Mine")}));
  CDdmEscapeStore& third = NewStore();
  ASSERT_TRUE(third.LoadWatermarkLists());
  // The third store has loaded its own copy, so it still finds the name that the second deleted
  // from its copy without saving.
  EXPECT_EQ(third.DeleteUserWatermark("Mine"), CDdmEscapeStore::kDone);
  ASSERT_TRUE(third.SaveUserWatermarks());
  // A save also removes stored watermarks that the copy no longer has. It does not just add and
  // update.
  EXPECT_TRUE(StoredNames().empty());
}

TEST_F(EscapeStoreTest, ASaveBeyondTheStoresLimitStoresWhatFitsAndSaysSo) {
  CDdmEscapeStore& store = NewStore();
  ASSERT_TRUE(store.LoadWatermarkLists());
  Otpf::CDataMgr data;
  data.SetDeviceModelMgr(&Mgr());
  const DWORD limit = UserStore().GetMaxCount(data);
  // With a limit below 100 the numbers 100 + i stay at three digits, so the names are distinct and
  // their text order is their numeric order.
  ASSERT_LT(limit, 100u);
  // The bound is inclusive and adds one name too many: a limit of 20 would give w100 to w120,
  // which is 21 names. Each add succeeds because the limit is not applied to the copy.
  for (DWORD i = 0; i <= limit; ++i) {
    ASSERT_EQ(store.AddUserWatermark("w" + std::to_string(100 + i)), CDdmEscapeStore::kDone);
  }
  // False reports the name that did not fit, but the save is not all or nothing: the store ends up
  // holding exactly its limit.
  EXPECT_FALSE(store.SaveUserWatermarks());
  EXPECT_EQ(StoredNames().size(), limit);
}

TEST_F(EscapeStoreTest, NamesOfOneAnsiFormLoadAsTheFirstRead) {
  Otpf::CDataMgr data;
  data.SetDeviceModelMgr(&Mgr());
  SetWide("wmText", W("FIRST"));
  ASSERT_EQ(UserStore().Save(data, W("A\u4E00")), S_OK);
  SetWide("wmText", W("SECOND"));
  ASSERT_EQ(UserStore().Save(data, W("A\u4E01")), S_OK);
  const std::string ansi = Otpf::WideToAnsi(W("A\u4E00"));
  // The case depends on both wide names giving the same ANSI bytes. Where the conversion keeps
  // them apart, the test stops here instead of checking something else.
  ASSERT_EQ(ansi, Otpf::WideToAnsi(W("A\u4E01")));

  CDdmEscapeStore& store = NewStore();
  ASSERT_TRUE(store.LoadWatermarkLists());
  // The copy is keyed by ANSI name, so the two stored watermarks share one entry. The record read
  // first stays, and the second does not overwrite it.
  ASSERT_EQ(store.UserWatermarks().size(), 1u);
  EXPECT_EQ(WString(store.UserWatermarks().at(ansi).text), W("FIRST"));
}

TEST_F(EscapeStoreTest, ARepeatedOrderLosesNoWatermark) {
  Otpf::CDataMgr data;
  data.SetDeviceModelMgr(&Mgr());
  SetWide("wmName", W("Before"));
  ASSERT_EQ(UserStore().Save(data, W("a")), S_OK);
  ASSERT_EQ(UserStore().Save(data, W("b")), S_OK);
  WString key;
  Otpf::GetUserRegistryBaseKey(key, Printer());
  // Order is written straight to the registry, past the store, to give one watermark the value 0.
  // The assertion after it confirms that the store still lists both names before the load is
  // tried.
  ASSERT_TRUE(Otpf::CCurrentUserRegAccess(key + W("\\WaterMark\\0062")).SetDword(W("Order"), 0));
  ASSERT_EQ(StoredNames(), (std::vector<WString>{W("a"), W("b")}));

  CDdmEscapeStore& store = NewStore();
  ASSERT_TRUE(store.LoadWatermarkLists());
  EXPECT_EQ(store.UserWatermarks().size(), 2u);
  // A gap in the ordering must not turn into an entry with an empty name, which a later save would
  // write to the store.
  EXPECT_EQ(store.UserWatermarks().count(""), 0u);
  EXPECT_EQ(Wide("wmName"), W("Before"));

  ASSERT_TRUE(store.SaveUserWatermarks());
  EXPECT_EQ(UserStore().GetCount(), 2u);
  // Deleting the empty name fails and the count stays at two, so the save wrote no nameless
  // watermark either.
  EXPECT_EQ(UserStore().Delete(W("")), E_FAIL);
  EXPECT_EQ(UserStore().GetCount(), 2u);
}

TEST_F(EscapeStoreTest, WithoutReadableWatermarkFeaturesTheListsStayEmpty) {
  // Without Attach the manager pointer stays null. Selecting then finds an empty list and answers
  // -22, while adding needs the current record from the manager and answers -10.
  CDdmEscapeStore store;
  EXPECT_FALSE(store.LoadWatermarkLists());  // no manager attached
  EXPECT_EQ(store.SelectWatermark("Copy"), CDdmEscapeStore::kNameNotInList);
  EXPECT_EQ(store.AddUserWatermark("Mine"), CDdmEscapeStore::kFailure);
  EXPECT_FALSE(store.SaveUserWatermarks());
}

// --- Font substitution list ------------------------------------------------------------

TEST_F(EscapeStoreTest, FontPairsRoundTripThroughASaveAndANewLoad) {
  m_doubles.fonts.defaults = {{W("Arial"), W("Helvetica")}};
  // Arial is in both tables with different device fonts, so the merged result tells which side
  // wins: Helvetica from the defaults, not Ignored.
  m_doubles.fonts.stored[Printer()] = {{W("Arial"), W("Ignored")}, {W("Courier New"), W("Courier")}};
  CDdmEscapeStore& store = NewStore();
  ASSERT_TRUE(store.LoadFontSubstitutionList());
  EXPECT_EQ(m_doubles.fonts.calls, (std::vector<std::string>{"SetDefaultTable", "LoadTable", "GetTable"}));
  // The defaults first; stored entries merge in without replacing them.
  EXPECT_EQ(store.FontSubstitutions(),
            (Otpf::EscapeFontList{{"Arial", "Helvetica"}, {"Courier New", "Courier"}}));

  store.FontSubstitutions()["Times New Roman"] = "Times";
  // The save hands over the whole table, so erasing the pair from the copy also removes Arial from
  // what is stored.
  store.FontSubstitutions().erase("Arial");
  m_doubles.fonts.calls.clear();
  ASSERT_TRUE(store.SaveFontSubstitutionList(Printer()));
  EXPECT_EQ(m_doubles.fonts.calls, (std::vector<std::string>{"SetTable", "SaveTable"}));
  EXPECT_EQ(m_doubles.fonts.stored[Printer()],
            (Otpf::FontSubstitutionTable{{W("Courier New"), W("Courier")}, {W("Times New Roman"), W("Times")}}));

  // The save's printer is the one the object saves with, not its own.
  const HANDLE other = reinterpret_cast<HANDLE>(0x5A5A);
  ASSERT_TRUE(store.SaveFontSubstitutionList(other));
  EXPECT_EQ(m_doubles.fonts.madeFor.back(), other);
  EXPECT_EQ(m_doubles.fonts.stored[other].size(), 2u);

  // With the defaults gone, the second load can only show stored pairs. Otherwise Arial would come
  // back from the default table.
  m_doubles.fonts.defaults.clear();
  CDdmEscapeStore& second = NewStore();
  ASSERT_TRUE(second.LoadFontSubstitutionList());
  EXPECT_EQ(second.FontSubstitutions(),
            (Otpf::EscapeFontList{{"Courier New", "Courier"}, {"Times New Roman", "Times"}}));
}

TEST_F(EscapeStoreTest, FontListWithoutATableOrUnderThePostScriptCore) {
  m_doubles.fonts.postScript = true;
  m_doubles.fonts.stored[Printer()] = {{W("Arial"), W("Helvetica")}};
  CDdmEscapeStore& store = NewStore();
  // Under the PostScript core the load succeeds but leaves the list empty, although a pair is
  // stored for this printer. That differs from the refused table below, where load and save both
  // return false.
  EXPECT_TRUE(store.LoadFontSubstitutionList());
  EXPECT_TRUE(store.FontSubstitutions().empty());

  m_doubles.fonts.refuse = true;
  EXPECT_FALSE(store.LoadFontSubstitutionList());
  EXPECT_FALSE(store.SaveFontSubstitutionList(Printer()));

  // Nothing registered: the table cannot be made.
  CDdmEscapeStore unregistered;
  unregistered.Attach(&Mgr(), Printer(), 0);
  EXPECT_FALSE(unregistered.LoadFontSubstitutionList());
}

TEST_F(EscapeStoreTest, RegisteredServicesServeStoresWithoutTheirOwn) {
  ottest::DeviceSettingDoubles registered;
  registered.fonts.defaults = {{W("Arial"), W("Helvetica")}};
  Otpf::SetDeviceSettingServices(registered.Services());
  // Default sources leave the service members empty, which makes the store fall back to the
  // registered ones.
  CDdmEscapeStore store;
  store.Attach(&Mgr(), Printer(), 0);
  const bool loaded = store.LoadFontSubstitutionList();
  store.RefreshDeviceCapsFor(Printer(), false, 0);
  // The registration is global and the double is local to this test, so it is cleared before the
  // double goes out of scope and before another test could find it.
  Otpf::SetDeviceSettingServices({});
  EXPECT_TRUE(loaded);
  EXPECT_EQ(store.FontSubstitutions(), (Otpf::EscapeFontList{{"Arial", "Helvetica"}}));
  EXPECT_EQ(registered.refreshes.size(), 1u);
}

// --- Security-marking copy ---------------------------------------------------------------

TEST_F(EscapeStoreTest, SecurityMarkingCopyRoundTripsByScope) {
  const std::vector<BYTE> blob = {0, 1, 2, 0xFF, 0, 0x42, 0};  // opaque, zeros included
  for (const DWORD scope : {0u, 1u}) {
    CDdmEscapeStore& store = NewStore(scope);
    EXPECT_FALSE(store.SaveSecurityMarkingCopy()) << scope;  // an empty copy writes nothing
    std::vector<BYTE> mine = blob;
    // The last byte carries the scope, so the two blobs differ and a load from the wrong place
    // would show.
    mine.push_back(static_cast<BYTE>(scope));
    store.SecurityMarkingCopy() = mine;
    ASSERT_TRUE(store.SaveSecurityMarkingCopy()) << scope;
    CDdmEscapeStore& second = NewStore(scope);
    ASSERT_TRUE(second.LoadSecurityMarkingCopy()) << scope;
    EXPECT_EQ(second.SecurityMarkingCopy(), mine) << scope;
  }
  // The user's copy (scope 0) is apart from the printer's (scope 1).
  CDdmEscapeStore& user = NewStore(0);
  // The loop wrote the printer's copy last, ending in 1. Reading 0 here proves that it did not
  // overwrite the user's.
  ASSERT_TRUE(user.LoadSecurityMarkingCopy());
  EXPECT_EQ(user.SecurityMarkingCopy().back(), 0);

  // Scope 2 is neither the user's nor the printer's, so both directions fail even though the copy
  // has data to write.
  CDdmEscapeStore& other = NewStore(2);
  other.SecurityMarkingCopy() = blob;
  EXPECT_FALSE(other.SaveSecurityMarkingCopy());
  EXPECT_FALSE(other.LoadSecurityMarkingCopy());
}

// --- Temporary document-property file --------------------------------------------------

TEST_F(EscapeStoreTest, TheTemporaryFileIsMadeOnceAndGoesWithTheStore) {
  // The store is held by pointer so that the test can destroy it midway and look for the file
  // afterwards. No Attach is needed for the temporary file.
  auto store = std::make_unique<CDdmEscapeStore>();
  const std::string path = store->GetTemporaryFilePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(store->GetTemporaryFilePath(), path);
  // The path is UTF-8, while the file function takes UTF-16. The attribute check shows that the
  // file exists and is not just a reserved name.
  const WString wide = Otpf::Utf8ToWide(path);
  EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(path.find("ddm"), std::string::npos);
  CDdmEscapeStore other;
  EXPECT_NE(other.GetTemporaryFilePath(), path);
  store.reset();
  EXPECT_EQ(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
}

// --- Capabilities and the configuration query --------------------------------------------

TEST_F(EscapeStoreTest, RefreshAsksForTheSixAnswersWithTheTargetOfTheFlags) {
  CDdmEscapeStore& store = NewStore();
  store.RefreshDeviceCapsFor(Printer(), true, 0x1);
  store.RefreshDeviceCapsFor(Printer(), false, 0x2);
  ASSERT_EQ(m_doubles.refreshes.size(), 2u);
  // The values of DC_PAPERS, DC_BINS, DC_MAXEXTENT, DC_COLLATE, DC_DUPLEX and DC_STAPLE, in the
  // order of the request.
  const std::vector<WORD> indexes = {2, 6, 5, 22, 7, 30};
  EXPECT_EQ(m_doubles.refreshes[0].indexes, indexes);
  // Bit 0 decides the target: flags 0x1 give 1, printer data, and flags 0x2 have the bit clear and
  // give 2, the user's copy.
  EXPECT_EQ(m_doubles.refreshes[0].target, 1u);
  EXPECT_TRUE(m_doubles.refreshes[0].postScript);
  EXPECT_FALSE(m_doubles.refreshes[0].onlyIfChanged);
  EXPECT_EQ(m_doubles.refreshes[0].printer, Printer());
  EXPECT_EQ(m_doubles.refreshes[1].target, 2u);
  EXPECT_FALSE(m_doubles.refreshes[1].postScript);
}

// Zero filling supplies the terminators unless a text fills its room. At the default 600 bytes the
// community has 88, from 512 to 599. At 512 bytes or fewer it is left out, and the copies are cut
// to the block's size.
std::vector<BYTE> QueryData(const std::string& address, const std::string& community, size_t size = 600) {
  std::vector<BYTE> data(size, 0);
  std::memcpy(data.data(), address.data(), std::min(address.size(), size));
  if (size > CDdmEscapeStore::kCommunityOffset) {
    std::memcpy(data.data() + CDdmEscapeStore::kCommunityOffset, community.data(),
                std::min(community.size(), size - CDdmEscapeStore::kCommunityOffset));
  }
  return data;
}

TEST_F(EscapeStoreTest, QueryResultsMapToTheirCodes) {
  CDdmEscapeStore& store = NewStore();
  const std::vector<BYTE> data = QueryData("127.0.0.1", "public");
  struct Case {
    LONG answer;
    LONG code;
  };
  // Answers 1 to 8 become -26 minus the answer, so 3 gives -29. Others except 0 become -10.
  // Success stands last because the checks after the loop read the refresh that it leaves behind.
  const Case cases[] = {{1, -27}, {2, -28}, {3, -29}, {4, -30}, {5, -31}, {6, -32},
                        {7, -33}, {8, -34}, {9, -10}, {-1, -10}, {0, 1}};
  for (const Case& c : cases) {
    m_doubles.queries.answer = c.answer;
    // Cleared on each round so that the count below belongs to this answer alone.
    m_doubles.refreshes.clear();
    EXPECT_EQ(store.QueryDeviceConfigurationRequest(data.data(), static_cast<DWORD>(data.size()), false), c.code)
        << c.answer;
    // Only a successful query saves and refreshes, into printer data.
    EXPECT_EQ(m_doubles.refreshes.size(), c.answer == 0 ? 1u : 0u) << c.answer;
  }
  ASSERT_EQ(m_doubles.refreshes.size(), 1u);
  EXPECT_EQ(m_doubles.refreshes[0].target, 1u);
  EXPECT_NE(m_doubles.refreshes[0].printer, nullptr);
  EXPECT_NE(m_doubles.refreshes[0].printer, Printer());  // opened for the save, then closed
  EXPECT_TRUE(m_doubles.queries.hadConstraints);
  ASSERT_FALSE(m_doubles.queries.asked.empty());
  EXPECT_EQ(m_doubles.queries.asked.back(), std::make_pair(std::string("127.0.0.1"), std::string("public")));
}

TEST_F(EscapeStoreTest, QueryRequestsAreCheckedBeforeAnyQuery) {
  CDdmEscapeStore& store = NewStore();
  struct Case {
    const char* what;
    std::vector<BYTE> data;
    LONG code;
  };
  // 600 letters leave no zero before offset 512, so the address has no end within its own field.
  std::vector<BYTE> unterminatedAddress(600, 'a');
  // 88 letters fill the community's room up to the last byte, leaving no place for its terminator.
  std::vector<BYTE> unterminatedCommunity = QueryData("127.0.0.1", std::string(88, 'c'));
  const Case cases[] = {
      {"empty address", QueryData("", "public"), CDdmEscapeStore::kNoAddress},
      {"address reaching the community", unterminatedAddress, CDdmEscapeStore::kFailure},
      {"community reaching the end", unterminatedCommunity, CDdmEscapeStore::kFailure},
      {"data ending before the community", QueryData("127.0.0.1", "", 400), CDdmEscapeStore::kFailure},
      {"data ending at the community", QueryData("127.0.0.1", "", 512), CDdmEscapeStore::kFailure},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store.QueryDeviceConfigurationRequest(c.data.data(), static_cast<DWORD>(c.data.size()), false), c.code)
        << c.what;
  }
  // No data at all counts as a missing address, -28, and not as a malformed request.
  EXPECT_EQ(store.QueryDeviceConfigurationRequest(nullptr, 0, false), CDdmEscapeStore::kNoAddress);
  EXPECT_TRUE(m_doubles.queries.asked.empty());
  // The shortest request that holds both texts is taken.
  const std::vector<BYTE> shortest = QueryData("h", "", 513);
  EXPECT_EQ(store.QueryDeviceConfigurationRequest(shortest.data(), 513, false), CDdmEscapeStore::kDone);
  ASSERT_EQ(m_doubles.queries.asked.size(), 1u);
  EXPECT_EQ(m_doubles.queries.asked[0].second, "");
}

}  // namespace
