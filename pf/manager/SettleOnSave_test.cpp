/*
 * Checks SaveOnOk with doubles that record the event of each store and blob save and can be told
 * to fail at one event. The manager double hands out its own blob, so a CDataMgr bound to it leads
 * SaveOnOk to both records. One test runs event lists with injected failures, the other output
 * bins that disagree.
 */
#include "pf/devmode/SettleOnSave.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/common/LoadEvent.h"
#include "pf/devmode/SwbInfo.h"
#include "pf/manager/DataMgrImpl.h"
#include "pf/model/DataMgr.h"
#include "tests/support/ModelDoubles.h"

namespace {

using Otpf::SaveResult;

// The security-marking blob's saves, by event; the event named fails.
class SaveOnOkBlob : public Otpf::CSwbInfo {
 public:
  explicit SaveOnOkBlob(Otpf::IDeviceModelMgr* manager) : CSwbInfo(manager) {}
  bool Save(HANDLE, DWORD event) override {
    // The event is recorded before the result is decided, so a save that fails still shows in the
    // list.
    saved.push_back(event);
    return event != failing;
  }
  std::vector<DWORD> saved;
  DWORD failing = Otpf::kLoadNone;
};

// A manager that records the stores a save writes; the event named fails.
class SaveOnOkManager : public ottest::FakeDeviceModelMgr {
 public:
  HRESULT SetOption(const char* feature, const char* option, DWORD*) override {
    options[feature] = option;
    return S_OK;
  }
  HRESULT SavePreservedValues(HANDLE, DWORD event) override {
    saved.push_back(event);
    return event == failing ? E_FAIL : S_OK;
  }
  // SaveOnOk gets the recording blob through this override, which is how the blob's saves become
  // visible to the test.
  Otpf::CSwbInfo* GetSwbInfo() override { return &blob; }

  std::vector<DWORD> saved;
  DWORD failing = Otpf::kLoadNone;
  SaveOnOkBlob blob{this};
};

TEST(SaveOnOkTest, EachEventsStoresAreWrittenInOrderUntilOneFails) {
  using Events = std::vector<DWORD>;
  struct Case {
    const char* what;
    Events events;
    DWORD storeFails;
    DWORD blobFails;
    SaveResult result;
    Events stores;  // the preserved values' saves made
    Events blobs;   // the blob's saves made
    const char* preference;  // "PrinterPreference" afterwards ("" unset)
  };
  const DWORD preferences = Otpf::kLoadPrintingPreferences;
  const DWORD defaults = Otpf::kLoadPrintingDefaults;
  const DWORD properties = Otpf::kLoadPrinterProperties;
  const DWORD none = Otpf::kLoadNone;
  // The failing rows fix the order within an event. When the store fails at defaults, the blob
  // list stays empty, so the store is written before the blob. When the blob fails at defaults,
  // the store list already holds defaults, but properties is not reached in either list.
  const Case cases[] = {
      {"a user's preferences", {preferences}, none, none, SaveResult::Saved, {preferences}, {preferences}, "True"},
      {"the printer's defaults and properties", {defaults, properties}, none, none, SaveResult::Saved,
       {defaults, properties}, {defaults, properties}, ""},
      {"a store that fails ends the save", {defaults, properties}, defaults, none, SaveResult::NotStored, {defaults},
       {}, ""},
      {"so does the blob's", {defaults, properties}, none, defaults, SaveResult::NotStored, {defaults}, {defaults},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a fresh manager, or the saves of the case before would still be in the
    // lists. It is declared ahead of dataMgr, which keeps a pointer to it, and so is destroyed
    // after it.
    SaveOnOkManager manager;
    manager.failing = c.storeFails;
    manager.blob.failing = c.blobFails;
    Otpf::CDataMgr dataMgr;
    dataMgr.SetDeviceModelMgr(&manager);
    Otpf::SaveOnOkRequest request;
    request.events = c.events;
    EXPECT_EQ(Otpf::SaveOnOk(dataMgr, request), c.result);
    EXPECT_EQ(manager.saved, c.stores);
    EXPECT_EQ(manager.blob.saved, c.blobs);
    // An option that SetOption did not write reads as an empty string, which is how the table
    // spells unset.
    EXPECT_EQ(manager.options["PrinterPreference"], c.preference);
  }
}

TEST(SaveOnOkTest, BinsInConflictSaveNothingUnlessSettledAlready) {
  // Two bins with different solutions, Tray1 and Tray2, make the conflict; the same pair serves
  // both passes, so only the settled flag can change the outcome.
  Otpf::CFinalSolutionsInfo bins;
  bins.SetSolution("OutputBin", "Tray1");
  bins.SetSolution("OutputBin2", "Tray2");
  for (const bool settled : {false, true}) {
    SCOPED_TRACE(settled);
    SaveOnOkManager manager;
    Otpf::CDataMgr dataMgr;
    dataMgr.SetDeviceModelMgr(&manager);
    Otpf::SaveOnOkRequest request;
    request.events = {Otpf::kLoadPrintingDefaults};
    request.outputBins = &bins;
    request.settled = settled;
    EXPECT_EQ(Otpf::SaveOnOk(dataMgr, request), settled ? SaveResult::Saved : SaveResult::OutputBinConflict);
    // A refused save must not have touched a store. Once settled, the single requested event gives
    // exactly one save.
    EXPECT_EQ(manager.saved.size(), settled ? 1u : 0u);
  }
}

}  // namespace
