// The devmode handler over the fixture driver (testdata/devmode: a devmode
// scope of 1,001 bytes, two drivers with and without emulation rules) and a
// test-time copy of the sample family with a ".dxdm" default.

#include "pf/devmode/DevmodeHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pf/common/DriverInfo.h"
#include "pf/common/OtFile.h"
#include "pf/common/PrinterData.h"
#include "pf/description/DXDSingleton.h"
#include "tests/support/DevmodeBuilder.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SamplePrinter.h"

namespace Otpf {
namespace {

// Drives the devmode handler end to end against printers installed under a test machine root, and
// compares the bytes it leaves in output buffers, printer data and the default file. The light
// access and the emulation model are replaced by doubles that answer from tables and record what
// was asked of them, so a test fills the tables before the handler call that first needs them.
// Merge tests build an input and an output devmode, hand the handler one parameter block that
// points into both, and check what came over. Marker fills such as 0xCC, 0xEE and 0xAB show which
// bytes were left alone. Handlers are often built anew after stored data changes, so that an
// answer does not rest on what an earlier one had read.
constexpr WCHAR kTestDriver[] = W("OT Devmode Test");
constexpr WCHAR kPlainDriver[] = W("OT Devmode Plain");
constexpr DWORD kFixtureSize = 1036;  // 32 + 1,001 rounded up to 4
constexpr DWORD kFixtureModelId = 0x4B1;

std::string FixtureFolder() { return ottest::SourceDir() + "/testdata/devmode"; }

// The emulation's view of the description model: options, defaults and
// "*DdmMap:" texts from tables, and a record of the options set.
class FakeSyncModel : public CDevmodeSyncModel {
 public:
  // Hands out an array of pointers into the strings of optionLists. The array lives in m_pointers,
  // so it stays valid until the next EnumOptions call, and the texts until the table is changed.
  // An unknown feature fails and leaves both outputs untouched.
  HRESULT EnumOptions(const char* feature, DxdValueArray* names, DWORD* count) override {
    const auto it = optionLists.find(feature);
    if (it == optionLists.end()) return E_FAIL;
    m_pointers.clear();
    for (const std::string& option : it->second) m_pointers.push_back(option.c_str());
    *names = m_pointers.data();
    *count = static_cast<DWORD>(m_pointers.size());
    return S_OK;
  }
  // The returned text belongs to the options table, so the caller must not free it or keep it past
  // a change of that entry. The lookup uses find, so asking for a missing feature does not add an
  // empty entry to the table.
  HRESULT GetOption(const char* feature, const char** option) override {
    const auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
  HRESULT SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) override {
    // Recorded before the refusal is decided, so a refused set still shows up in the list. The
    // failure test relies on this: one recorded pair together with E_FAIL means the handler
    // stopped after the first attempt.
    sets.emplace_back(pair->pszFeature, pair->pszOption);
    if (result != nullptr) *result = 0;
    return refuseSets ? E_FAIL : S_OK;
  }
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                              DWORD* size) override {
    const auto it = defaults.find(feature);
    // Any attribute other than "DefaultOption" fails, even for a feature that has a default in the
    // table.
    if (std::string(attribute) != "DefaultOption" || it == defaults.end()) return E_FAIL;
    return Text(it->second, type, data, size);
  }
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size) override {
    // The key is the pair of feature and option, so two features may use the same option name with
    // different numbers.
    const auto it = ddmMaps.find({feature, option});
    if (std::string(attribute) != "*DdmMap:" || it == ddmMaps.end()) return E_FAIL;
    return Text(it->second, type, data, size);
  }

  std::map<std::string, std::string> options;
  std::map<std::string, std::string> defaults;
  std::map<std::string, std::vector<std::string>> optionLists;
  std::map<std::pair<std::string, std::string>, std::string> ddmMaps;
  std::vector<std::pair<std::string, std::string>> sets;
  // When true, SetOption reports E_FAIL for each pair, though the pair is still recorded.
  bool refuseSets = false;

 private:
  // Gives the text as ASCII attribute data without copying it. The size counts the terminating
  // null: "0x1" is reported as 4 bytes.
  static HRESULT Text(const std::string& text, DWORD* type, const BYTE** data, DWORD* size) {
    *type = kADT_ASCII;
    *data = reinterpret_cast<const BYTE*>(text.c_str());
    *size = static_cast<DWORD>(text.size() + 1);
    return S_OK;
  }
  // Backing store for the array EnumOptions returns. It has to be a member, because a local vector
  // would be gone when the caller reads the names.
  std::vector<const char*> m_pointers;
};

// The handler with doubles at its creation points.
class HandlerUnderTest : public CDevmodeHandler {
 public:
  using CDevmodeHandler::CDevmodeHandler;

  // Copied into the light access when that is created, so a test sets it before the first call
  // that needs the access. Later changes do not reach an access already made.
  std::map<std::string, std::string> liteOptions;
  // Borrowed: the handler owns the access, and this pointer is good for as long as the handler
  // keeps it. Null until the first creation.
  ottest::FakeLiteAccess* lite = nullptr;
  // Lets tests prove that one access serves several merges, or that none was made because the
  // paper check was skipped.
  int liteCreations = 0;
  FakeSyncModel model;
  int modelCreations = 0;
  // The private devmode the handler gave the emulation model, kept so that a test can tell whether
  // it was the merge's input or its output block.
  BYTE* modelPrivateDevmode = nullptr;

 protected:
  std::unique_ptr<CDMLiteAccess> CreateLiteAccess(CDeviceDescription_PlugIn*, DEVMODEW*, BYTE*) override {
    ++liteCreations;
    auto access = std::make_unique<ottest::FakeLiteAccess>();
    access->options = liteOptions;
    lite = access.get();
    return access;
  }
  // Counts the call and notes the private devmode before looking at the description, so a creation
  // that yields null is counted as well. The handler owns what is returned, while the tables stay
  // in `model`, where the test can fill them beforehand and read the recorded sets afterwards.
  std::unique_ptr<CDevmodeSyncModel> CreateSyncModel(CDeviceDescription_PlugIn* description, BYTE* privateDevmode,
                                                     HANDLE) override {
    ++modelCreations;
    modelPrivateDevmode = privateDevmode;
    if (description == nullptr) return nullptr;
    // The test keeps the tables: the handler gets a copy that shares them.
    class Forward : public CDevmodeSyncModel {
     public:
      explicit Forward(FakeSyncModel& model) : m_model(model) {}
      HRESULT EnumOptions(const char* f, DxdValueArray* n, DWORD* c) override { return m_model.EnumOptions(f, n, c); }
      HRESULT GetOption(const char* f, const char** o) override { return m_model.GetOption(f, o); }
      HRESULT SetOption(const PRINT_FEATURE_OPTION* p, DWORD* r) override { return m_model.SetOption(p, r); }
      HRESULT GetFeatureAttribute(const char* f, const char* a, DWORD* t, const BYTE** d, DWORD* s) override {
        return m_model.GetFeatureAttribute(f, a, t, d, s);
      }
      HRESULT GetOptionAttribute(const char* f, const char* o, const char* a, DWORD* t, const BYTE** d,
                                 DWORD* s) override {
        return m_model.GetOptionAttribute(f, o, a, t, d, s);
      }

     private:
      FakeSyncModel& m_model;
    };
    return std::make_unique<Forward>(model);
  }
};

// Copies the four bytes instead of casting the pointer, so the offset needs no alignment. The
// caller must make sure that at + 4 bytes lie inside the block.
DWORD Dword(const BYTE* block, size_t at) {
  DWORD value = 0;
  std::memcpy(&value, block + at, sizeof value);
  return value;
}

// Used to forge head fields by offset. In these tests 0 is Size, 4 Signature, 12 SizeCopy, 16
// SignatureCopy and 24 ModelId. The four bytes must already exist, because the vector is not
// grown.
void SetDword(std::vector<BYTE>& block, size_t at, DWORD value) { std::memcpy(block.data() + at, &value, sizeof value); }

// The buffers and their size start as null and zero, so a test that forgets to set one exercises
// the handler's refusal instead of reading a stray pointer.
OEMDMPARAM Param(HANDLE printer) {
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  return param;
}

class DevmodeHandlerTest : public ottest::MachineRootTest {
 protected:
  // The printer is installed before it is opened, since the handle is looked up by name. If the
  // installation fails, the assertion ends SetUp and the test body does not run, so Printer() is
  // not reached with an empty m_printer.
  void SetUp() override {
    ASSERT_EQ(ottest::InstallSamplePrinter(W("D"), kTestDriver, FixtureFolder()), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("D"));
  }

  HANDLE Printer() const { return m_printer->Get(); }

  // Writes under the write name, whereas the tests read back under kStoredDefaultReadName. A
  // failed assertion here returns from this helper only; the calling test goes on with its failure
  // recorded.
  void StoreDefault(const std::vector<BYTE>& bytes) {
    ASSERT_TRUE(WritePrinterDataBinary(Printer(), nullptr, kStoredDefaultWriteName, bytes));
  }

  std::unique_ptr<ottest::ScopedPrinter> m_printer;
};

// Shows the order of the sources for the size: without a stored default the layout of the
// description gives 1,036 bytes, and a stored default of 200 bytes takes precedence over it.
// Knowing the size does not mean a default exists, so GetDefaultDevmode still fails in the first
// state.
TEST_F(DevmodeHandlerTest, SizeFromTheScopeOrTheStoredDefault) {
  HandlerUnderTest handler(Printer(), kPlugInKindUi, kCoreKindUnidrv);
  EXPECT_EQ(handler.GetPrivateDevmodeSize(), kFixtureSize);
  OEMDMPARAM param = Param(Printer());
  std::vector<BYTE> out(kFixtureSize);
  param.pOEMDMOut = out.data();
  param.cbBufSize = kFixtureSize;
  EXPECT_EQ(handler.GetDefaultDevmode(&param, false), E_FAIL);  // no default stored anywhere

  StoreDefault(ottest::MakePrivateDevmode(200));
  HandlerUnderTest stored(Printer(), kPlugInKindUi, kCoreKindUnidrv);
  EXPECT_EQ(stored.GetPrivateDevmodeSize(), 200u);
  // No printer: nothing to lay out.
  HandlerUnderTest none(nullptr, kPlugInKindRender, kCoreKindUnidrv);
  // Without a printer the size is 0, not a failure code, so callers have to treat 0 as no private
  // devmode.
  EXPECT_EQ(none.GetPrivateDevmodeSize(), 0u);
}

TEST_F(DevmodeHandlerTest, TheBuilderLaysOutAPrivateDevmodeForTheDescription) {
  CDeviceDescription_PlugIn* description = CDXDSingleton::GetInstance()->GetDescription(Printer());
  ASSERT_NE(description, nullptr);
  const std::vector<BYTE> block = ottest::MakePrivateDevmodeFor(description, Printer(), kCoreKindUnidrv, kFixtureModelId);
  ASSERT_EQ(block.size(), kFixtureSize);
  // "dmText" (1,000 bytes of wide text) first, then "dmFlag".
  EXPECT_EQ(block[32], 't');
  // The text fills data bytes 0 to 999, so the flag sits at 1,032. The three bytes from 1,033 to
  // 1,035 are the padding that brings 1,033 up to 1,036.
  EXPECT_EQ(block[32 + 1000], 7);
  // The plug-in's block follows the core's own part, which depends on the core kind, so the lookup
  // has to land on the builder's position for both kinds.
  for (const DWORD core : {kCoreKindUnidrv, kCoreKindPostScript}) {
    SCOPED_TRACE(core);
    ottest::BuiltDevmode devmode = ottest::DevmodeBuilder(core).PrivateBlock(block).Build();
    EXPECT_EQ(FindOemPrivateDevmode(devmode.Public(), devmode.bytes.size(), core), devmode.Private());
    EXPECT_EQ(ReadPrivateDevmodeHead(devmode.Private()).ModelId, kFixtureModelId);
  }
}

// Runs one stored block per row through both ReadStoredDefault and GetDefaultDevmode, which must
// agree. The version rows show that the low word may differ, as in 0x6904FFFF, while a high word
// of 0x6905 is refused. A block of exactly 32 bytes is refused too, because it has a head and no
// data.
TEST_F(DevmodeHandlerTest, StoredDefaultsAcceptedOnlyWhenWholeAndOfThisRelease) {
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    bool accepted;
  };
  std::vector<BYTE> otherCopy = ottest::MakePrivateDevmode(64);
  SetDword(otherCopy, 16, 0);  // SignatureCopy: counts as 5.0.0.0
  std::vector<BYTE> longClaim = ottest::MakePrivateDevmode(64);
  // Claims 128 bytes where 64 are stored. Accepting it would make a later copy of Size bytes run
  // past the stored value.
  SetDword(longClaim, 0, 128);
  std::vector<BYTE> shortClaim = ottest::MakePrivateDevmode(64);
  // A Size of 16 lies below the 32 bytes of the head, so the block could not even hold its own
  // fields.
  SetDword(shortClaim, 0, 16);
  const Case cases[] = {
      {"current", ottest::MakePrivateDevmode(64), true},
      {"another build of this release", ottest::MakePrivateDevmode(64, 0x6904FFFF), true},
      {"another release", ottest::MakePrivateDevmode(64, 0x69050001), false},
      {"the head alone", ottest::MakePrivateDevmode(32), false},
      {"no signature copy", otherCopy, false},
      {"Size beyond the bytes stored", longClaim, false},
      {"Size below the head", shortClaim, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreDefault(c.bytes);
    HandlerUnderTest handler(Printer(), kPlugInKindUi, kCoreKindUnidrv);
    EXPECT_EQ(handler.ReadStoredDefault() != nullptr, c.accepted);
    OEMDMPARAM param = Param(Printer());
    // The buffer is larger than the stored default and filled with a marker, so bytes written
    // beyond the default's Size become visible.
    std::vector<BYTE> out(kFixtureSize, 0xCC);
    param.pOEMDMOut = out.data();
    param.cbBufSize = kFixtureSize;
    EXPECT_EQ(handler.GetDefaultDevmode(&param, false), c.accepted ? S_OK : E_FAIL);
    if (c.accepted) {
      EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), out.begin()));
      EXPECT_EQ(out[c.bytes.size()], 0xCC);  // no more than Size bytes
      // One byte too few: 63 for a default of 64. The handler must refuse before it copies, which
      // the untouched marker in the first byte confirms.
      param.cbBufSize = static_cast<DWORD>(c.bytes.size() - 1);
      std::fill(out.begin(), out.end(), 0xCC);
      EXPECT_EQ(handler.GetDefaultDevmode(&param, false), E_OUTOFMEMORY);
      EXPECT_EQ(out[0], 0xCC);
    }
  }
  HandlerUnderTest handler(Printer(), kPlugInKindUi, kCoreKindUnidrv);
  // A null parameter block gives E_FAIL, whereas a buffer that is too small gives E_OUTOFMEMORY,
  // so callers can tell the two apart.
  EXPECT_EQ(handler.GetDefaultDevmode(nullptr, false), E_FAIL);
}

TEST_F(DevmodeHandlerTest, AFreshDefaultOfAnotherLocalePaperIsRefusedToAnAdministrator) {
  std::vector<BYTE> fresh = ottest::MakePrivateDevmode(64);
  fresh[28] = 1;  // FreshDefault
  // Set to the opposite of what this machine answers, so the locale differs wherever the test
  // runs. A fixed 0 or 1 would match on some machines and prove nothing there.
  fresh[29] = CDevmodeHandler::IsLetterPaperLocale() ? 0 : 1;
  StoreDefault(fresh);
  HandlerUnderTest handler(Printer(), kPlugInKindUi, kCoreKindUnidrv);
  OEMDMPARAM param = Param(Printer());
  std::vector<BYTE> out(64);
  param.pOEMDMOut = out.data();
  param.cbBufSize = 64;
  EXPECT_TRUE(handler.IsLocaleChangedForAdmin(fresh.data()));
  // The same stored block is refused or taken depending on the second argument alone: the locale
  // check counts for an administrator and is skipped for others.
  EXPECT_EQ(handler.GetDefaultDevmode(&param, true), E_FAIL);
  EXPECT_EQ(handler.GetDefaultDevmode(&param, false), S_OK);
  // The same locale paper, or a default already used: taken.
  fresh[29] ^= 1;
  EXPECT_FALSE(handler.IsLocaleChangedForAdmin(fresh.data()));
  // Back to the differing paper, so that the cleared FreshDefault below is the one reason why the
  // default is now taken.
  fresh[29] ^= 1;
  fresh[28] = 0;
  StoreDefault(fresh);
  HandlerUnderTest used(Printer(), kPlugInKindUi, kCoreKindUnidrv);
  EXPECT_EQ(used.GetDefaultDevmode(&param, true), S_OK);
}

// Follows a default from the features' attributes into the output block. Of the five features two
// are written: "Alpha", which names no data type, and "Single", a plain BYTE. "Bytes" is an array,
// the default of "Count" is a DWORD and not text, and "NoDefault" has nothing to write.
TEST_F(DevmodeHandlerTest, CreateDefaultDevmodeWritesEachFeaturesDefault) {
  ottest::FakeDeviceModelMgr manager;
  for (const char* feature : {"Alpha", "Bytes", "Single", "Count", "NoDefault"}) manager.features.push_back(feature);
  manager.attributes.features[{"Alpha", "DefaultOption"}] = {"On"};
  manager.attributes.features[{"Bytes", "*DataType:"}] = {"BYTE(4)"};
  manager.attributes.features[{"Bytes", "DefaultOption"}] = {"00ff00ff"};
  manager.attributes.features[{"Single", "*DataType:"}] = {"BYTE"};
  manager.attributes.features[{"Single", "DefaultOption"}] = {"3"};
  const DWORD number = 5;
  manager.typedAttributes[{"Count", "DefaultOption"}] = {
      kADT_DWORD, std::vector<BYTE>(reinterpret_cast<const BYTE*>(&number), reinterpret_cast<const BYTE*>(&number + 1))};
  manager.attributes.globals["*ModelID:"] = "0x4B1";

  ottest::BuiltDevmode input = ottest::DevmodeBuilder().Build();
  // Taken before the call as the length of the public and driver parts together. In the working
  // devmode the private block begins at exactly this offset.
  const size_t publicExtent = input.bytes.size();
  // Runs inside the handler at each feature write and checks the working devmode there. The driver
  // part has grown by 1,036 against the input, which also shows that the input itself was not
  // enlarged. The head must already be laid out at this point, because the signature is checked
  // before a value is stored.
  manager.onDevmodeWrite = [&](DEVMODEW* devmode, DWORD size, const std::pair<std::string, std::string>& pair) {
    // The private devmode follows the input's driver part.
    EXPECT_EQ(size, publicExtent + kFixtureSize);
    EXPECT_EQ(devmode->dmDriverExtra, input.Public()->dmDriverExtra + kFixtureSize);
    BYTE* block = reinterpret_cast<BYTE*>(devmode) + publicExtent;
    EXPECT_EQ(Dword(block, 4), kPrivateDevmodeSignature);
    // Puts a mark into the last byte of the block. Finding it in the output later proves that the
    // block was copied back after the writes, and to its full length.
    if (pair.first == "Alpha") block[kFixtureSize - 1] = 0x5A;
    return S_OK;
  };

  HandlerUnderTest handler(Printer(), kPlugInKindUi, kCoreKindUnidrv);
  OEMDMPARAM param = Param(Printer());
  std::vector<BYTE> out(kFixtureSize, 0xCC);
  param.pPublicDMIn = input.Public();
  param.pOEMDMOut = out.data();
  // 100 bytes cannot hold the 1,036 needed. The refusal comes before the output is touched and
  // before a feature is written, as the marker and the empty write list below show.
  param.cbBufSize = 100;
  EXPECT_EQ(handler.CreateDefaultDevmode(&param, &manager), E_OUTOFMEMORY);
  EXPECT_EQ(out[0], 0xCC);
  EXPECT_EQ(handler.CreateDefaultDevmode(nullptr, &manager), E_FAIL);
  param.cbBufSize = kFixtureSize;
  param.pPublicDMIn = nullptr;
  EXPECT_EQ(handler.CreateDefaultDevmode(&param, &manager), E_FAIL);
  EXPECT_TRUE(manager.devmodeWrites.empty());

  param.pPublicDMIn = input.Public();
  ASSERT_EQ(handler.CreateDefaultDevmode(&param, &manager), S_OK);
  std::vector<std::pair<std::string, std::string>> written;
  for (const auto& write : manager.devmodeWrites) {
    // The handler writes one pair at a time and asks for no resolving of conflicts, so a default
    // is stored as the description gives it.
    EXPECT_FALSE(write.resolve);
    ASSERT_EQ(write.pairs.size(), 1u);
    written.push_back(write.pairs.front());
  }
  // Byte arrays and defaults that are not text are skipped.
  EXPECT_EQ(written, (std::vector<std::pair<std::string, std::string>>{{"Alpha", "On"}, {"Single", "3"}}));
  const OEM_PRIVATE_DEVMODE_HEAD head = ReadPrivateDevmodeHead(out.data());
  EXPECT_EQ(head.Size, kFixtureSize);
  EXPECT_EQ(head.SizeCopy, kFixtureSize);
  EXPECT_EQ(head.Signature, kPrivateDevmodeSignature);
  EXPECT_EQ(head.VersionCopy, kPrivateDevmodeVersion);
  // Parsed from the global attribute text "0x4B1", so the hexadecimal prefix has to be understood.
  EXPECT_EQ(head.ModelId, kFixtureModelId);
  EXPECT_EQ(head.FreshDefault, 1);
  EXPECT_EQ(head.LetterLocale, CDevmodeHandler::IsLetterPaperLocale() ? 1 : 0);
  EXPECT_EQ(out[kFixtureSize - 1], 0x5A);  // the features' values came back
  EXPECT_EQ(out[40], 0);                     // the rest of the data area starts empty

  // Kept in printer data for the next process, and in memory.
  std::vector<BYTE> stored;
  ASSERT_TRUE(ReadPrinterDataBinary(Printer(), nullptr, kStoredDefaultReadName, stored));
  EXPECT_EQ(stored, out);
  std::vector<BYTE> again(kFixtureSize);
  param.pOEMDMOut = again.data();
  // The same handler answers now without a new object being built, so the default it has just
  // created is at hand for the calls that follow.
  ASSERT_EQ(handler.GetDefaultDevmode(&param, false), S_OK);
  EXPECT_EQ(again, out);
}

// A merge's parameter block: the input devmode from the builder with its
// private devmode, the output private devmode and public devmode apart.
struct Merge {
  ottest::BuiltDevmode input;
  ottest::BuiltDevmode output;
  std::vector<BYTE> privateOut;
  OEMDMPARAM param{};

  // The parameter block points into this object's own buffers, so a Merge has to be used in place:
  // a copy would still point at the first object's bytes. The output block is kept apart from the
  // output devmode, and cbBufSize describes that block alone.
  Merge(HANDLE printer, std::vector<BYTE> privateIn, std::vector<BYTE> outputDefault, DWORD core = kCoreKindUnidrv)
      : input(ottest::DevmodeBuilder(core).PrivateBlock(std::move(privateIn)).Build()),
        output(ottest::DevmodeBuilder(core).Build()),
        privateOut(std::move(outputDefault)) {
    param = Param(printer);
    param.pPublicDMIn = input.Public();
    param.pPublicDMOut = output.Public();
    param.pOEMDMIn = input.Private();
    param.pOEMDMOut = privateOut.data();
    param.cbBufSize = static_cast<DWORD>(privateOut.size());
  }
};

// The output's default: the fixture's size and model, data bytes 0xEE.
std::vector<BYTE> OutputDefault() {
  std::vector<BYTE> block = ottest::MakePrivateDevmode(kFixtureSize, kPrivateDevmodeVersion, kFixtureModelId);
  // The head keeps its real values and the data gets a marker, so a conversion that carries
  // nothing leaves 0xEE, and one that does shows exactly how far it reached.
  std::fill(block.begin() + kPrivateDevmodeHeadSize, block.end(), 0xEE);
  return block;
}

// A private devmode whose bytes from 24 (after the head's copies) carry
// `fill`, its ModelId (from 6.5.0.0) at 24.
std::vector<BYTE> Older(DWORD version, DWORD size, BYTE fill, DWORD modelId = kFixtureModelId) {
  std::vector<BYTE> block = ottest::MakePrivateDevmode(size, version);
  // Starts at 24 and not at the head's end of 32, because older layouts keep flags or data there.
  // The fields before 24, with the copies the conversion checks, stay valid.
  std::fill(block.begin() + 24, block.end(), fill);
  if (version >= kPrivateDevmodeVersion65) SetDword(block, 24, modelId);
  return block;
}

// Each row gives the one range of the output that may change; the whole block is compared, so the
// output's own head must survive as well. A 6.4 block of 64 bytes has 64 - 24 = 40 bytes after its
// copies, which move four bytes up to [28, 68). A 6.5 block already has its ModelId at 24, so its
// bytes keep their places and [28, 64) changes. An empty range [0, 0) means that nothing comes
// over.
TEST_F(DevmodeHandlerTest, ConversionOfOlderVersionsAndOtherDrivers) {
  struct Case {
    const char* what;
    std::vector<BYTE> input;
    // The output bytes that change: [from, to) takes `fill`.
    size_t from;
    size_t to;
    BYTE fill;
  };
  std::vector<BYTE> otherDriver = Older(kPrivateDevmodeVersion, 64, 0x33);
  // A foreign signature at 4 marks the block as another driver's. It is left out of the table
  // because this path rebuilds the head, so a comparison with the plain output default would not
  // fit.
  SetDword(otherDriver, 4, 0x12345678);
  std::vector<BYTE> noCopy = Older(kPrivateDevmodeVersion65, 64, 0x44);
  SetDword(noCopy, 16, 0);  // SignatureCopy differs: 5.0.0.0, nothing carried
  std::vector<BYTE> forgedCopy = Older(kPrivateDevmodeVersion65, 64, 0x55);
  SetDword(forgedCopy, 12, 5000);  // SizeCopy beyond the block
  std::vector<BYTE> forgedSize = Older(kPrivateDevmodeVersion65, 64, 0x56);
  SetDword(forgedSize, 0, 4000);  // Size and SizeCopy beyond the driver part
  SetDword(forgedSize, 12, 4000);
  std::vector<BYTE> shortCopy = Older(kPrivateDevmodeVersion65, 64, 0x57);
  SetDword(shortCopy, 12, 20);  // SizeCopy below 24
  // Older than the 0x5F000000 row, yet this one carries something: the two bytes at 28 and 29. The
  // version ranges are therefore not a simple matter of newer blocks carrying more.
  std::vector<BYTE> flagsOnly = Older(0x01000000, 64, 0x66);
  const Case cases[] = {
      // 6.4: its flags at 24 and data at 28 land at 28 and 32.
      {"6.4", Older(0x64010000, 64, 0x11), 28, 28 + 40, 0x11},
      {"6.5, same model", Older(kPrivateDevmodeVersion65, 64, 0x22), 28, 64, 0x22},
      {"6.5, another model", Older(kPrivateDevmodeVersion65, 64, 0x23, 0x999), 0, 0, 0},
      {"below 6.0", Older(0x5F000000, 64, 0x24), 0, 0, 0},
      {"no signature copy", noCopy, 0, 0, 0},
      {"SizeCopy beyond the block", forgedCopy, 0, 0, 0},
      {"Size beyond the driver part", forgedSize, 0, 0, 0},
      {"SizeCopy below the head", shortCopy, 0, 0, 0},
      // Below 1.0.0.0 only the two flags.
      {"flags only", flagsOnly, 28, 30, 0x66},
  };
  HandlerUnderTest handler(Printer(), kPlugInKindUi, kCoreKindUnidrv);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> input = c.input;
    if (std::string(c.what) == "Size beyond the driver part") input.resize(64);
    Merge merge(Printer(), input, OutputDefault());
    // Exact buffers: a read or write past them is caught.
    ASSERT_EQ(handler.ConvertDevmode(&merge.param), S_OK);
    std::vector<BYTE> expected = OutputDefault();
    std::fill(expected.begin() + static_cast<std::ptrdiff_t>(c.from), expected.begin() + static_cast<std::ptrdiff_t>(c.to),
              c.fill);
    // Whatever came over, the output's secrets are scrambled afterwards.
    expected[kSecretsScrambledOffset] = kSecretsScrambled;
    EXPECT_EQ(merge.privateOut, expected);
  }

  // Another driver's block: a new head, the core's data area stays.
  Merge merge(Printer(), otherDriver, OutputDefault());
  // The current version number does not help a block with a foreign signature: no byte of its 0x33
  // data may reach the output.
  ASSERT_EQ(handler.ConvertDevmode(&merge.param), S_OK);
  const OEM_PRIVATE_DEVMODE_HEAD head = ReadPrivateDevmodeHead(merge.privateOut.data());
  EXPECT_EQ(head.Signature, kPrivateDevmodeSignature);
  EXPECT_EQ(head.Size, kFixtureSize);
  EXPECT_EQ(head.FreshDefault, 1);
  EXPECT_EQ(head.ModelId, kFixtureModelId);  // not read without a manager
  EXPECT_EQ(merge.privateOut[32], 0xEE);

  // A negative print quality takes the vertical resolution.
  Merge quality(Printer(), Older(kPrivateDevmodeVersion, 64, 0), OutputDefault());
  // Negative values of dmPrintQuality are the Windows quality levels, not dots per inch. Here -3
  // is replaced by the 600 of dmYResolution.
  quality.output.Public()->dmPrintQuality = -3;
  quality.output.Public()->dmYResolution = 600;
  ASSERT_EQ(handler.ConvertDevmode(&quality.param), S_OK);
  EXPECT_EQ(quality.output.Public()->dmPrintQuality, 600);

  EXPECT_EQ(handler.ConvertDevmode(nullptr), E_FAIL);
  // 16 bytes cannot hold the 32-byte head, so the conversion refuses the output buffer.
  quality.param.cbBufSize = 16;
  EXPECT_EQ(handler.ConvertDevmode(&quality.param), E_FAIL);
}

// Covers how a merge settles the paper of the output. With "On" the input's paper replaces the
// output's. With "Off" the output's sides are compared with the input's form, unless the output
// names a size itself, in which case it stays. A value that cannot be read is treated like "Off"
// in the row that tests it.
TEST_F(DevmodeHandlerTest, TheUnidrvPaperCheckOfAMerge) {
  HandlerUnderTest probe(Printer(), kPlugInKindUi, kCoreKindUnidrv);
  DWORD a4Short = 0;
  DWORD a4Long = 0;
  // Sizes are in tenths of a millimetre, the unit of dmPaperWidth and dmPaperLength, so A4 comes
  // out as 2100 by 2970.
  ASSERT_TRUE(probe.GetFormSizeTenthMm(DMPAPER_A4, &a4Short, &a4Long));
  ASSERT_EQ(a4Short, 2100u);
  ASSERT_EQ(a4Long, 2970u);
  EXPECT_FALSE(probe.GetFormSizeTenthMm(5000, &a4Short, &a4Long));
  EXPECT_FALSE(probe.GetFormSizeTenthMm(0, &a4Short, &a4Long));

  constexpr DWORD kSides = DM_PAPERLENGTH | DM_PAPERWIDTH;
  struct Case {
    const char* what;
    const char* handling;  // "ChangePaperInfoHandling"; null: unreadable
    DWORD plugIn;
    DWORD inFields;
    SHORT inSize, inWidth, inLength;
    DWORD outFields;
    SHORT outSize, outWidth, outLength;
    // expected
    DWORD fields;
    SHORT size, width, length, orientation;
  };
  // The sides may be off by a small amount: 2109 by 2960 differs from A4 by 9 and 10 and is
  // snapped to 2100 by 2970, while 2111 differs by 11 and becomes a user size. Sides given as 2970
  // by 2100 match as well. In the rendering row the 2000 by 1000 paper is turned upright to 1000
  // by 2000, and the orientation becomes 2 to make up for it.
  const Case cases[] = {
      {"on: a form", "On", kPlugInKindUi, DM_PAPERSIZE, DMPAPER_A4, 0, 0, DM_PAPERSIZE, 1, 2159, 2794,
       DM_PAPERSIZE | kSides, DMPAPER_A4, 2100, 2970, 1},
      {"on: a user size", "On", kPlugInKindUi, DM_PAPERSIZE, DMPAPER_USER, 1000, 2000, DM_PAPERSIZE, 1, 0, 0,
       DM_PAPERSIZE | kSides, DMPAPER_USER, 1000, 2000, 1},
      {"off: sides near the input's form", "Off", kPlugInKindUi, DM_PAPERSIZE, DMPAPER_A4, 0, 0, kSides, 0, 2109,
       2960, DM_PAPERSIZE, DMPAPER_A4, 2100, 2970, 1},
      {"unreadable: sides the other way round", nullptr, kPlugInKindUi, DM_PAPERSIZE, DMPAPER_A4, 0, 0, kSides, 0,
       2970, 2100, DM_PAPERSIZE, DMPAPER_A4, 2100, 2970, 1},
      {"off: sides of no form", "Off", kPlugInKindUi, DM_PAPERSIZE, DMPAPER_A4, 0, 0, kSides, 0, 2111, 2970,
       DM_PAPERSIZE | kSides, DMPAPER_USER, 2111, 2970, 1},
      {"off: the output names its size", "Off", kPlugInKindUi, DM_PAPERSIZE, DMPAPER_A4, 0, 0, DM_PAPERSIZE | kSides,
       1, 2159, 2794, DM_PAPERSIZE | kSides, 1, 2159, 2794, 1},
      {"rendering: a user size lying down", "On", kPlugInKindRender, DM_PAPERSIZE, DMPAPER_USER, 2000, 1000,
       DM_PAPERSIZE, 1, 0, 0, DM_PAPERSIZE | kSides, DMPAPER_USER, 1000, 2000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HandlerUnderTest handler(Printer(), c.plugIn, kCoreKindUnidrv);
    // A null entry leaves the option out of the table, which is how the unreadable setting is
    // produced.
    if (c.handling != nullptr) handler.liteOptions["ChangePaperInfoHandling"] = c.handling;
    Merge merge(Printer(), OutputDefault(), OutputDefault());
    DEVMODEW* in = merge.input.Public();
    in->dmFields = c.inFields;
    in->dmPaperSize = c.inSize;
    in->dmPaperWidth = c.inWidth;
    in->dmPaperLength = c.inLength;
    DEVMODEW* out = merge.output.Public();
    // DM_NUP is added to each row's fields but is missing from the expected ones, so the rows also
    // check that it is removed whichever paper branch is taken.
    out->dmFields = c.outFields | DM_NUP;
    out->dmPaperSize = c.outSize;
    out->dmPaperWidth = c.outWidth;
    out->dmPaperLength = c.outLength;
    out->dmOrientation = 1;
    ASSERT_EQ(handler.ValidateDevmode(&merge.param), S_OK);
    EXPECT_EQ(out->dmFields, c.fields);  // DM_NUP always cleared
    EXPECT_EQ(out->dmPaperSize, c.size);
    EXPECT_EQ(out->dmPaperWidth, c.width);
    EXPECT_EQ(out->dmPaperLength, c.length);
    EXPECT_EQ(out->dmOrientation, c.orientation);
  }

  // One light access, its layouts loaded once, pointed at each merge's input.
  HandlerUnderTest handler(Printer(), kPlugInKindUi, kCoreKindUnidrv);
  handler.liteOptions["ChangePaperInfoHandling"] = "On";
  // Two merges with separate buffers go through one handler. An access that kept the first merge's
  // pointers would read the wrong devmode in the second, and would read freed memory once the
  // first was gone.
  Merge first(Printer(), OutputDefault(), OutputDefault());
  Merge second(Printer(), OutputDefault(), OutputDefault());
  ASSERT_EQ(handler.ValidateDevmode(&first.param), S_OK);
  ASSERT_EQ(handler.ValidateDevmode(&second.param), S_OK);
  EXPECT_EQ(handler.liteCreations, 1);
  ASSERT_NE(handler.lite, nullptr);
  EXPECT_EQ(handler.lite->layoutLoads, std::vector<bool>{false});
  ASSERT_EQ(handler.lite->optionReads.size(), 2u);
  EXPECT_EQ(handler.lite->optionReads[0].devmode, first.input.Public());
  EXPECT_EQ(handler.lite->optionReads[1].devmode, second.input.Public());
  EXPECT_EQ(handler.lite->optionReads[1].privateDevmode, second.input.Private());

  // The PostScript core makes no paper check; a public part too short for
  // the paper fields is not checked either.
  HandlerUnderTest postscript(Printer(), kPlugInKindUi, kCoreKindPostScript);
  Merge ps(Printer(), OutputDefault(), OutputDefault(), kCoreKindPostScript);
  // Set so that its survival shows the check did not run; the Unidrv path above clears it.
  ps.output.Public()->dmFields = DM_NUP;
  ASSERT_EQ(postscript.ValidateDevmode(&ps.param), S_OK);
  EXPECT_EQ(postscript.liteCreations, 0);
  EXPECT_EQ(ps.output.Public()->dmFields, DM_NUP);
  HandlerUnderTest shortPublic(Printer(), kPlugInKindUi, kCoreKindUnidrv);
  Merge small(Printer(), OutputDefault(), OutputDefault());
  // In DEVMODEW dmPaperLength starts at byte 80 and dmPaperWidth at 82, so a public part of 80
  // bytes ends just before the sides. The validation still succeeds, without creating a light
  // access.
  small.input.Public()->dmSize = 80;
  ASSERT_EQ(shortPublic.ValidateDevmode(&small.param), S_OK);
  EXPECT_EQ(shortPublic.liteCreations, 0);
}

// Tries 42 combinations of Size and SizeCopy on a block that really has 64 bytes. ValidateDevmode
// converts the private devmode as part of its work, so it is enough to call it and look at the
// output.
TEST_F(DevmodeHandlerTest, ForgedPrivateDevmodesAreReadOnlyInsideTheirBuffer) {
  HandlerUnderTest handler(Printer(), kPlugInKindUi, kCoreKindUnidrv);
  for (DWORD size : {0u, 27u, 28u, 31u, 64u, 65u, 70000u}) {
    for (DWORD sizeCopy : {0u, 23u, 24u, 64u, 65u, 0xFFFFFFFFu}) {
      SCOPED_TRACE(std::to_string(size) + " " + std::to_string(sizeCopy));
      std::vector<BYTE> block = Older(kPrivateDevmodeVersion65, 64, 0x77);
      SetDword(block, 0, size);
      SetDword(block, 12, sizeCopy);
      Merge merge(Printer(), block, OutputDefault());
      EXPECT_EQ(handler.ValidateDevmode(&merge.param), S_OK);
      // A copy happened only from a block that holds it.
      const bool copied = size >= 28 && sizeCopy >= 24 && sizeCopy <= std::min<DWORD>(size, 64);
      // Byte 40 changes only if the copy reaches it. A SizeCopy of 24 is accepted but ends before
      // that byte, so of the 42 combinations just the three with SizeCopy 64 and Size 64, 65 or
      // 70000 show 0x77.
      EXPECT_EQ(merge.privateOut[40] == 0x77, copied && sizeCopy > 40);
    }
  }
  // An output buffer below its head is refused without a write.
  Merge tiny(Printer(), OutputDefault(), std::vector<BYTE>(20, 0xAB));
  EXPECT_EQ(handler.ValidateDevmode(&tiny.param), E_FAIL);
  EXPECT_EQ(tiny.privateOut, std::vector<BYTE>(20, 0xAB));
}

// The sample family copied with a ".dxdm" default for the MultiOffice 4500.
class DefaultFileTest : public ottest::MachineRootTest {
 protected:
  // Works on a copy of the sample family, so the shared test data is not changed. The ini and the
  // default file have to be complete before the printer is installed, because the installation
  // takes its files from this folder.
  void SetUp() override {
    namespace fs = std::filesystem;
    m_folder = m_root.Path() + "/package-copy";
    fs::copy(ottest::SampleFamilyFolder(), m_folder, fs::copy_options::recursive);
    std::ifstream in(m_folder + "/package.ini");
    std::stringstream text;
    text << in.rdbuf();
    std::string ini = text.str();
    const std::string line = "DependentFiles=otmf4500.dxd,";
    const size_t at = ini.find(line);
    ASSERT_NE(at, std::string::npos);
    const size_t end = ini.find('\n', at);
    // Inserted in front of the line break, so the new name becomes the last entry of the same
    // DependentFiles list.
    ini.insert(end, ",otmf4500.dxdm");
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the installation reads it.
    std::ofstream(m_folder + "/package.ini", std::ios::trunc) << ini;
    // 96 bytes with 0x42 as data, unlike the other defaults in these tests, so the bytes found
    // later can be traced to the file.
    m_fileDefault = ottest::MakePrivateDevmode(96, kPrivateDevmodeVersion, 0x45);
    std::fill(m_fileDefault.begin() + 32, m_fileDefault.end(), 0x42);
    std::ofstream(m_folder + "/otmf4500.dxdm", std::ios::binary)
        .write(reinterpret_cast<const char*>(m_fileDefault.data()), static_cast<std::streamsize>(m_fileDefault.size()));
    ASSERT_EQ(ottest::InstallSamplePrinter(W("S"), ottest::kSampleDriver, m_folder), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("S"));
    // The path of the installed file as the driver finds it by its extension, not the one in the
    // package copy. The replacement tests have to watch this one.
    m_path = FindDependentFile(m_printer->Get(), W(".dxdm"));
    ASSERT_FALSE(m_path.empty());
  }

  HANDLE Printer() const { return m_printer->Get(); }

  std::vector<BYTE> FileBytes() const {
    std::vector<BYTE> bytes;
    COtFile file;
    if (!file.Open(m_path.c_str(), COtFile::modeRead)) return bytes;
    bytes.resize(file.GetSize());
    // Shrinks the buffer to the bytes really read, so a short read shows up as a difference in the
    // comparison instead of as trailing zeros.
    bytes.resize(file.Read(bytes.data(), static_cast<DWORD>(bytes.size())));
    return bytes;
  }

  // The names in the file's folder.
  size_t FolderEntries() const {
    const WString pattern = m_path.substr(0, m_path.find_last_of(u'\\') + 1) + W("*");
    WIN32_FIND_DATAW data{};
    const HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    size_t count = 0;
    if (find == INVALID_HANDLE_VALUE) return count;
    // FindFirstFileW has already delivered the first entry, so it is counted before the next one
    // is asked for.
    do ++count;
    while (FindNextFileW(find, &data));
    FindClose(find);
    return count;
  }

  std::string m_folder;
  std::vector<BYTE> m_fileDefault;
  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  WString m_path;
};

TEST_F(DefaultFileTest, TheFileDefaultServesAndRefreshesPrinterData) {
  HandlerUnderTest handler(Printer(), kPlugInKindUi, kCoreKindUnidrv);
  // Printer data holds nothing yet, which makes the file the source of the size and the default
  // that follow.
  EXPECT_EQ(handler.ReadStoredDefault(), nullptr);
  EXPECT_EQ(handler.GetPrivateDevmodeSize(), 96u);
  OEMDMPARAM param = Param(Printer());
  std::vector<BYTE> out(96);
  param.pOEMDMOut = out.data();
  param.cbBufSize = 96;
  ASSERT_EQ(handler.GetDefaultDevmode(&param, false), S_OK);
  EXPECT_EQ(out, m_fileDefault);

  // Printer initialisation: a missing or older stored default is replaced.
  for (const char* what : {"missing", "older"}) {
    SCOPED_TRACE(what);
    if (std::string(what) == "older") {
      ASSERT_TRUE(WritePrinterDataBinary(Printer(), nullptr, kStoredDefaultWriteName,
                                         ottest::MakePrivateDevmode(64, 0x69030000)));
    }
    HandlerUnderTest init(Printer(), kPlugInKindUi, kCoreKindUnidrv);
    EXPECT_TRUE(init.RefreshStoredDefault());
    std::vector<BYTE> stored;
    ASSERT_TRUE(ReadPrinterDataBinary(Printer(), nullptr, kStoredDefaultReadName, stored));
    EXPECT_EQ(stored, m_fileDefault);
  }
  // A current stored default stays as it is.
  const std::vector<BYTE> current = ottest::MakePrivateDevmode(80);
  ASSERT_TRUE(WritePrinterDataBinary(Printer(), nullptr, kStoredDefaultWriteName, current));
  HandlerUnderTest init(Printer(), kPlugInKindUi, kCoreKindUnidrv);
  EXPECT_TRUE(init.RefreshStoredDefault());
  std::vector<BYTE> stored;
  ASSERT_TRUE(ReadPrinterDataBinary(Printer(), nullptr, kStoredDefaultReadName, stored));
  EXPECT_EQ(stored, current);
}

TEST_F(DefaultFileTest, TheFileIsReplacedWholeWithItsLastWriteTime) {
  WIN32_FIND_DATAW before{};
  ASSERT_TRUE(GetFileFindData(m_path.c_str(), &before));
  // Counted before the write, so a temporary file left beside the default would raise the later
  // count.
  const size_t entries = FolderEntries();
  HandlerUnderTest handler(Printer(), kPlugInKindUi, kCoreKindUnidrv);
  // Longer than the 96 bytes it replaces and with a different fill, so leftovers of the old
  // content would show.
  std::vector<BYTE> next = ottest::MakePrivateDevmode(120, kPrivateDevmodeVersion, 0x46);
  std::fill(next.begin() + 32, next.end(), 0x43);
  ASSERT_TRUE(handler.WriteDefaultFile(next.data()));
  EXPECT_EQ(FileBytes(), next);
  WIN32_FIND_DATAW after{};
  ASSERT_TRUE(GetFileFindData(m_path.c_str(), &after));
  // The write time must be the one from before although the content has changed, so the time
  // cannot be used to notice that the default was replaced.
  EXPECT_EQ(after.ftLastWriteTime.dwLowDateTime, before.ftLastWriteTime.dwLowDateTime);
  EXPECT_EQ(after.ftLastWriteTime.dwHighDateTime, before.ftLastWriteTime.dwHighDateTime);
  EXPECT_EQ(FolderEntries(), entries);  // no temporary file left

  // A new default built for the printer goes to the file as well.
  ottest::FakeDeviceModelMgr manager;
  ottest::BuiltDevmode input = ottest::DevmodeBuilder().Build();
  OEMDMPARAM param = Param(Printer());
  std::vector<BYTE> out(120);
  param.pPublicDMIn = input.Public();
  param.pOEMDMOut = out.data();
  // Matches the 120 bytes just written to the file, from which a new handler takes its size. The
  // manager has no features, so the new default is a head with an empty data area.
  param.cbBufSize = 120;
  HandlerUnderTest creator(Printer(), kPlugInKindUi, kCoreKindUnidrv);
  ASSERT_EQ(creator.CreateDefaultDevmode(&param, &manager), S_OK);
  EXPECT_EQ(FileBytes(), out);
}

// Devmode emulation on a merged devmode --------------------------------------------------

class SyncPublicFieldsTest : public DevmodeHandlerTest {
 protected:
  // The emulation model's tables: "DevmodeEmulation" on, the paper types
  // with their device-data numbers.
  static void FillModel(FakeSyncModel& model) {
    model.options["DevmodeEmulation"] = "On";
    model.optionLists["BypassPaperType"] = {"Plain", "Thick", "Film"};
    model.ddmMaps[{"BypassPaperType", "Plain"}] = "0";
    model.ddmMaps[{"BypassPaperType", "Thick"}] = "0x1";
    model.ddmMaps[{"BypassPaperType", "Film"}] = "3";
  }

  // The user's own default devmode (level 9) with a resolution of 1200.
  void SetUserResolution() {
    std::vector<BYTE> mine = ottest::DevmodeBuilder().Build().bytes;
    auto* devmode = reinterpret_cast<DEVMODEW*>(mine.data());
    lstrcpynW(devmode->dmDeviceName, W("D"), CCHDEVICENAME);
    devmode->dmPrintQuality = 1200;
    devmode->dmYResolution = 1200;
    devmode->dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
    PRINTER_INFO_9W info{devmode};
    ASSERT_TRUE(SetPrinterW(Printer(), 9, reinterpret_cast<LPBYTE>(&info), 0)) << GetLastError();
  }

  // Puts the colour on the input and the values to be mapped on the output. dmDefaultSource is
  // filled although DM_DEFAULTSOURCE is not set, so a test can see the rules add that bit.
  static void FillMerged(Merge& merge, SHORT inputColor) {
    merge.input.Public()->dmColor = inputColor;
    DEVMODEW* out = merge.output.Public();
    out->dmFields = DM_ORIENTATION | DM_COLLATE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_MEDIATYPE;
    out->dmCollate = 5;
    out->dmDefaultSource = 14;
    out->dmMediaType = 3;
    out->dmPrintQuality = 300;
    out->dmYResolution = 300;
  }
};

TEST_F(SyncPublicFieldsTest, TheRulesMapValuesAndFieldsOfTheMergedDevmode) {
  SetUserResolution();
  struct Case {
    SHORT inputColor;
    const char* outputColor;
  };
  for (const Case& c : {Case{DMCOLOR_COLOR, "Auto"}, Case{DMCOLOR_MONOCHROME, "Gray"}}) {
    SCOPED_TRACE(c.outputColor);
    HandlerUnderTest handler(Printer(), kPlugInKindRender, kCoreKindUnidrv);
    ASSERT_NE(handler.GetEmulationConfig(), nullptr);
    ASSERT_EQ(handler.GetEmulationConfig()->present, 1u);
    FillModel(handler.model);
    Merge merge(Printer(), OutputDefault(), OutputDefault());
    FillMerged(merge, c.inputColor);
    ASSERT_EQ(handler.SyncPublicFields(&merge.param), S_OK);
    // The model works on the merge's output block, so the options it sets end up in the result and
    // not in the input.
    EXPECT_EQ(handler.modelPrivateDevmode, merge.privateOut.data());
    const DEVMODEW* out = merge.output.Public();
    EXPECT_EQ(out->dmCollate, 1);         // collate 5 stands for 1
    EXPECT_EQ(out->dmDefaultSource, 1);   // 14 is tray 1
    EXPECT_EQ(out->dmMediaType, 514u);    // 3 is thick paper
    // Orientation removed, duplex added; collate, bin and media merged;
    // the resolution is the user's.
    EXPECT_EQ(out->dmFields, DM_DUPLEX | DM_COLLATE | DM_DEFAULTSOURCE | DM_MEDIATYPE);
    EXPECT_EQ(out->dmPrintQuality, 1200);
    EXPECT_EQ(out->dmYResolution, 1200);
    // The order counts as well: the colour is set first, and the paper type after it. The colour
    // comes from the input's dmColor, the paper type from the mapped media type of the output.
    EXPECT_EQ(handler.model.sets, (std::vector<std::pair<std::string, std::string>>{
                                      {"OutputColor", c.outputColor}, {"BypassPaperType", "Thick"}}));
  }
}

// Settles when emulation applies. An option that can be read decides alone, so "Off" wins over a
// default of "On". The default is asked when the option cannot be read. The word must match
// exactly: "on" does not switch it on.
TEST_F(SyncPublicFieldsTest, WithoutRulesOrWithEmulationOffTheDevmodeStays) {
  struct Case {
    const char* what;
    const char* option;        // "DevmodeEmulation"; null: unreadable
    const char* defaultOption;  // its "DefaultOption"; null: none
    bool applied;
  };
  const Case cases[] = {
      {"on", "On", nullptr, true},
      {"off", "Off", "On", false},
      {"another word", "on", nullptr, false},
      {"unreadable, default on", nullptr, "On", true},
      {"unreadable, no default", nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HandlerUnderTest handler(Printer(), kPlugInKindRender, kCoreKindUnidrv);
    FillModel(handler.model);
    // FillModel switches the emulation on, so the entry is removed first; otherwise the unreadable
    // rows would still find it.
    handler.model.options.erase("DevmodeEmulation");
    if (c.option != nullptr) handler.model.options["DevmodeEmulation"] = c.option;
    if (c.defaultOption != nullptr) handler.model.defaults["DevmodeEmulation"] = c.defaultOption;
    Merge merge(Printer(), OutputDefault(), OutputDefault());
    FillMerged(merge, DMCOLOR_COLOR);
    // A copy of the complete output devmode, so a change in fields that the rules are not expected
    // to touch is noticed too.
    const std::vector<BYTE> before = merge.output.bytes;
    ASSERT_EQ(handler.SyncPublicFields(&merge.param), S_OK);
    EXPECT_EQ(merge.output.bytes != before, c.applied);
    EXPECT_EQ(handler.model.sets.empty(), !c.applied);
  }

  // A driver without the section: no model is even made.
  ASSERT_EQ(ottest::InstallSamplePrinter(W("P"), kPlainDriver, FixtureFolder()), ERROR_SUCCESS);
  ottest::ScopedPrinter plain(W("P"));
  HandlerUnderTest handler(plain.Get(), kPlugInKindRender, kCoreKindUnidrv);
  ASSERT_NE(handler.GetEmulationConfig(), nullptr);
  // The configuration object exists even for a driver without rules; its present flag tells the
  // difference. A null pointer is therefore not the sign to look for.
  EXPECT_EQ(handler.GetEmulationConfig()->present, 0u);
  FillModel(handler.model);
  Merge merge(plain.Get(), OutputDefault(), OutputDefault());
  FillMerged(merge, DMCOLOR_COLOR);
  const std::vector<BYTE> before = merge.output.bytes;
  EXPECT_EQ(handler.SyncPublicFields(&merge.param), S_OK);
  EXPECT_EQ(merge.output.bytes, before);
  EXPECT_EQ(handler.modelCreations, 0);
  EXPECT_EQ(handler.SyncPublicFields(nullptr), E_FAIL);
}

TEST_F(SyncPublicFieldsTest, FailuresOfTheSteps) {
  // The user has no devmode of their own: the resolution stays.
  HandlerUnderTest handler(Printer(), kPlugInKindRender, kCoreKindUnidrv);
  FillModel(handler.model);
  Merge merge(Printer(), OutputDefault(), OutputDefault());
  FillMerged(merge, DMCOLOR_COLOR);
  ASSERT_EQ(handler.SyncPublicFields(&merge.param), S_OK);
  // SetUserResolution was not called here, so there is no user value to take, and its absence does
  // not make the call fail.
  EXPECT_EQ(merge.output.Public()->dmPrintQuality, 300);

  // The model refuses the colour: E_FAIL, the paper type is not tried.
  HandlerUnderTest refusing(Printer(), kPlugInKindRender, kCoreKindUnidrv);
  FillModel(refusing.model);
  refusing.model.refuseSets = true;
  Merge refused(Printer(), OutputDefault(), OutputDefault());
  FillMerged(refused, DMCOLOR_COLOR);
  EXPECT_EQ(refusing.SyncPublicFields(&refused.param), E_FAIL);
  // One recorded pair means the colour was tried and the paper type was not.
  EXPECT_EQ(refusing.model.sets.size(), 1u);

  // A public part too short for the emulated fields.
  HandlerUnderTest shortPart(Printer(), kPlugInKindRender, kCoreKindUnidrv);
  FillModel(shortPart.model);
  Merge small(Printer(), OutputDefault(), OutputDefault());
  // The public part ends right before dmMediaType, which the rules need to read and write, so the
  // call fails instead of reaching past the declared size.
  small.output.Public()->dmSize = offsetof(DEVMODEW, dmMediaType);
  EXPECT_EQ(shortPart.SyncPublicFields(&small.param), E_FAIL);
}

}  // namespace
}  // namespace Otpf
