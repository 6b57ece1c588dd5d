/*
 * Checks the paper size feature, its two core variants and the features that borrow its papers.
 * The unit arithmetic, the records and the stored margins numbers are tested alone; the rest runs
 * over the models of a sample printer. There PaperOwner takes the manager's place: it makes a
 * feature when it is first named and passes calls on, so features that ask for each other's
 * options meet real ones. The fixture's Open must run before a feature is used, and tests that
 * change the forms call ReloadForms before they list them. Expected areas are in micrometres as
 * left, top, right, bottom, with top counted up from the lower edge.
 */
#include "pf/model/Feature_PaperSize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <winspool.h>
#include "pal/base/machine.h"
#include "pal/printcore/printcore.h"
#include "pf/common/CoreKind.h"
#include "pf/common/LoadEvent.h"
#include "pf/common/LocaleHelpers.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DXDSingleton.h"
#include "pf/devmode/DeviceModel_PlugIn.h"
#include "pf/devmode/PrinterDriverSettings.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/manager/DeviceModelMgrImpl.h"
#include "pf/model/DeviceModelContainer.h"
#include "pf/model/DeviceModel_public.h"
#include "pf/model/Feature_PaperSizeBorrowers.h"
#include "pf/model/Feature_PaperSizeCores.h"
#include "pf/model/Form.h"
#include "pf/model/ModelQueries.h"
#include "tests/support/CoreHelperDouble.h"
#include "tests/support/FeatureOwner.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SampleModels.h"
#include "tests/support/SamplePrinter.h"

namespace Otpf {
namespace {

using Strings = std::vector<std::string>;

// The features' owner over real models: it makes each feature by name on
// first use (the paper-size family by the manager's class table, any other
// description feature as a plain one, public fields over the public model),
// resolves names as the manager does, and answers event kind, open mode and
// devmode emulation as a test sets them.
class PaperOwner : public ottest::FeatureOwner {
 public:
  using FeatureOwner::FeatureOwner;

  CFeature* Find(const char* name) override {
    if (name == nullptr) return nullptr;
    // A feature made earlier is returned again, so references from As stay valid and the feature
    // keeps its state. A name that cannot be made gives null and is not remembered.
    if (CFeature* found = FeatureOwner::Find(name)) return found;
    std::unique_ptr<CFeature> made = Make(name);
    CFeature* feature = made.get();
    if (feature != nullptr) features[name] = std::move(made);
    return feature;
  }
  // The reference is good until Forget destroys the features.
  template <class T>
  T& As(const char* name) {
    T* feature = dynamic_cast<T*>(Find(name));
    EXPECT_NE(feature, nullptr) << name;
    return *feature;
  }
  void Forget() { features.clear(); }

  HRESULT SetOptionsInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs,
                              DWORD count, DWORD* written, DWORD* result) override {
    if (pairs == nullptr || count == 0) return E_FAIL;
    // The first pair's feature receives the whole batch, so a caller has to put the addressed
    // feature first.
    CFeature* found = Find(pairs[0].pszFeature);
    return found != nullptr ? found->SetOptionsInDevmode(devmode, size, resolve, pairs, count, written, result)
                            : E_FAIL;
  }
  HRESULT GetOptionList(const char* feature, const char* const** names, DWORD* count, DWORD selection) override {
    CFeature* found = Find(feature);
    // The selection is passed on unchanged, which lets a borrowing feature ask the paper size for
    // single groups of papers.
    return found != nullptr ? found->GetOptionListBySelection(names, count, selection) : E_FAIL;
  }
  // The test's texts first, then the description's.
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override {
    const auto it = globals.find(attribute);
    // The answer points into the map's own string and holds until that entry changes. Its size
    // counts the terminator.
    if (it != globals.end()) {
      *type = kADT_ASCII;
      *data = reinterpret_cast<const BYTE*>(it->second.c_str());
      *size = static_cast<DWORD>(it->second.size() + 1);
      return S_OK;
    }
    CDeviceModel* description = m_container->GetModel(kModelKindDescription);
    return description != nullptr ? description->GetGlobalAttribute(attribute, type, data, size) : E_FAIL;
  }
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    CFeature* found = Find(feature.c_str());
    if (found == nullptr || found->GetAttribute(attribute.c_str(), &type, &data, &size) != S_OK || data == nullptr)
      return E_FAIL;
    // ASCII answers end at their terminator; other types keep all their bytes, zeros included.
    values.emplace_back(reinterpret_cast<const char*>(data), type == kADT_ASCII ? std::strlen(reinterpret_cast<const char*>(data)) : size);
    return S_OK;
  }
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size) override {
    CFeature* found = Find(feature);
    return found != nullptr ? found->GetOptionAttribute(option, attribute, type, data, size) : E_FAIL;
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                   const std::string& attribute, std::vector<std::string>& values) override {
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    // Stricter than the feature attributes above: an answer that is not ASCII fails instead of
    // being handed on as bytes.
    if (GetOptionAttribute(feature.c_str(), option.c_str(), attribute.c_str(), &type, &data, &size) != S_OK ||
        data == nullptr || type != kADT_ASCII)
      return E_FAIL;
    values.emplace_back(reinterpret_cast<const char*>(data));
    return S_OK;
  }
  HRESULT GetOptionDisplayName(const char* feature, const char* option, const WCHAR** text) override {
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (GetOptionAttribute(feature, option, "DisplayName", &type, &data, &size) != S_OK || data == nullptr)
      return E_FAIL;
    // The text is copied into the member, so the returned pointer holds only until the next
    // display name is read.
    m_displayName.assign(reinterpret_cast<const WCHAR*>(data), size / sizeof(WCHAR));
    // The size may count a terminator, which must not stay in the name.
    if (const size_t end = m_displayName.find(u'\0'); end != WString::npos) m_displayName.resize(end);
    *text = m_displayName.c_str();
    return S_OK;
  }
  HANDLE GetPrinter() override { return printer; }
  DWORD GetEventKind() override { return eventKind; }
  DWORD GetOpenMode() override { return openMode; }
  bool IsDevmodeEmulation() override { return emulation; }

  HANDLE printer = nullptr;
  DWORD eventKind = 1;
  // Tests set this to 0 to have custom sizes taken from stored values instead of the options.
  DWORD openMode = 1;
  bool emulation = false;
  std::map<std::string, std::string> globals;  // answered before the description's

 private:
  WString m_displayName;  // the last display name read
  // The manager's classes of the paper-size family by feature name.
  std::unique_ptr<CFeature> Make(const std::string& name) {
    // Tried before the description is searched, so a public field wins over a description feature
    // of the same name.
    for (const char* field : kPublicFeatureNames)
      if (name == field) return std::make_unique<CFeature>(this, m_container, field, kModelKindPublic, 0);
    DxdNodeRef node;
    // An unknown name ends here with null, which the calls above turn into E_FAIL.
    if (description == nullptr || description->FindNodeByValue(nullptr, &node, "*Feature:", name.c_str()) != S_OK)
      return nullptr;
    // A list does not move its strings when others are added, so this pointer stays good while
    // more features are made. A vector could move them.
    const char* kept = m_names.emplace_back(name).c_str();
    if (name == "PaperSize") {
      // The same feature name gives a different class depending on the core beneath.
      if (m_container->IsUniCore()) return std::make_unique<CFeature_PaperSize_Uni>(this, m_container, kept, node);
      return std::make_unique<CFeature_PaperSize_PS>(this, m_container, kept, node);
    }
    if (name == "OutputPaperSize") return std::make_unique<CFeature_OutputPaperSize>(this, m_container, kept, node);
    if (name == "CustomPageWidth" || name == "CustomPageLength")
      return std::make_unique<CFeature_CustomSize>(this, m_container, kept, node);
    if (name == "wmPreviewPaperSize")
      return std::make_unique<CFeature_wmPreviewPaperSize>(this, m_container, kept, node);
    // The suffix "_PaperSize" has ten characters. The length test comes first because the
    // subtraction would wrap for a shorter name. "MarginsEntry2_Left" fails the suffix test and
    // becomes a plain feature.
    if (name.rfind("MarginsEntry", 0) == 0 && name.size() > 10 && name.compare(name.size() - 10, 10, "_PaperSize") == 0)
      return std::make_unique<CFeature_MarginsPaperSize>(this, m_container, kept, node);
    if (name == "BookletOutputPaperSize")
      return std::make_unique<CFeature_PaperSize_Common>(this, m_container, kept, node);
    return std::make_unique<CFeature_PlugIn>(this, m_container, kept, node, 0);
  }

  std::list<std::string> m_names;
};

Strings List(CFeature& feature) {
  const char* const* names = nullptr;
  DWORD count = 0;
  // A failure becomes a one-entry list, so it shows in a comparison and cannot pass for an empty
  // list, which is a valid answer.
  if (feature.GetOptionList(&names, &count) != S_OK) return {"<fail>"};
  return Strings(names, names + count);
}

Strings List(CFeature_PaperSize& feature, DWORD switches) {
  const char* const* names = nullptr;
  DWORD count = 0;
  if (feature.GetOptionListBySelection(&names, &count, switches) != S_OK) return {"<fail>"};
  return Strings(names, names + count);
}

std::string Read(CFeature& feature) {
  const char* option = nullptr;
  // A success that leaves the option null counts as a failure too.
  return feature.GetOption(&option) == S_OK && option != nullptr ? option : "<fail>";
}

// An option attribute of 32-bit values.
std::vector<LONG> Numbers(CFeature& feature, const char* option, const char* attribute, DWORD* type = nullptr) {
  DWORD answered = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  // Empty stands for "no answer"; some tests expect just that for an unknown option.
  if (feature.GetOptionAttribute(option, attribute, &answered, &data, &size) != S_OK || data == nullptr) return {};
  if (type != nullptr) *type = answered;
  // Bytes that do not fill a whole LONG are dropped.
  std::vector<LONG> values(size / sizeof(LONG));
  std::memcpy(values.data(), data, values.size() * sizeof(LONG));
  return values;
}

WString Wide(CFeature& feature, const char* option, const char* attribute) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (feature.GetOptionAttribute(option, attribute, &type, &data, &size) != S_OK || data == nullptr ||
      type != kADT_UNICODE)
    return W("<fail>");
  // The size is used as answered, so a counted terminator would stay in the string and fail the
  // comparison.
  return WString(reinterpret_cast<const WCHAR*>(data), size / sizeof(WCHAR));
}

// "NeedOptionUpdate": one byte.
int UpdateFlag(CFeature& feature) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  // -1 differs from both flag values, so an answer of the wrong type or size cannot pass for
  // "off".
  if (feature.GetAttribute("NeedOptionUpdate", &type, &data, &size) != S_OK || data == nullptr || size != 1 ||
      type != kADT_BOOL)
    return -1;
  return *data;
}

std::string Text(CFeature& feature, const char* attribute) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (feature.GetAttribute(attribute, &type, &data, &size) != S_OK || data == nullptr) return "<fail>";
  // Reads up to the terminator and ignores the size, so the data must end in a zero even where the
  // size does not count it.
  return reinterpret_cast<const char*>(data);
}

// ---------------------------------------------------------------------------

TEST(PaperSizeUnits, PointsBothWays) {
  struct Row {
    LONG value;
    LONG units;
    bool rounded;
    LONG points;
  };
  // The units are counted per millimetre: 210000 / 1000 is 210 mm or 595.28 points, and 297 mm is
  // 841.89 points, which rounds up to 842. The same 210 mm in tenths, 2100 with 10 units, must
  // give the same 595.
  const Row to[] = {{210000, 1000, true, 595}, {297000, 1000, true, 842}, {210000, 1000, false, 595},
                    {-210000, 1000, true, -595}, {2100, 10, true, 595}, {0, 1000, true, 0}};
  for (const Row& row : to)
    EXPECT_EQ(CFeature_PaperSize::ToPoints(row.value, row.units, row.rounded), row.points) << row.value;
  // The way back does not restore 210000: 595 points are 209.903 mm, and the expected values are
  // whole tenths of a millimetre. 842 points, 297.039 mm, come out as 297000 or, in tenths, 2970.
  EXPECT_EQ(CFeature_PaperSize::FromPoints(595, 1000, true), 209900);
  EXPECT_EQ(CFeature_PaperSize::FromPoints(-595, 1000, true), -209900);
  EXPECT_EQ(CFeature_PaperSize::FromPoints(842, 1000, false), 297000);
  EXPECT_EQ(CFeature_PaperSize::FromPoints(842, 10, true), 2970);

  DWORD area[4] = {1, 2, 3, 4};
  CFeature_PaperSize::SwapAreaTopBottom(area);
  EXPECT_EQ(area[1], 4u);
  EXPECT_EQ(area[3], 2u);
}

// The display text is not part of a record's identity.
TEST(PaperFormRecordTest, EqualityLeavesOutTheDisplayText) {
  PaperFormRecord a;
  a.number = 256;
  a.width = 100000;
  a.length = 150000;
  a.key = "OTL_1";
  a.name = W("Card");
  a.displayText = W("Card (100 x 150 mm)");
  PaperFormRecord b = a;
  b.displayText = W("Card");
  EXPECT_TRUE(a == b);
  // Each change is made to a fresh copy, so exactly one field differs and a field left out of the
  // comparison is noticed. The name compares with case here, unlike in the search for a form.
  for (auto change : std::vector<std::function<void(PaperFormRecord&)>>{
           [](PaperFormRecord& r) { r.top = 1; }, [](PaperFormRecord& r) { r.kind = 1; },
           [](PaperFormRecord& r) { r.key = "OTL_2"; }, [](PaperFormRecord& r) { r.name = W("card"); },
           [](PaperFormRecord& r) { r.flags = FORM_PRINTER; }, [](PaperFormRecord& r) { r.paperType = 1; }}) {
    PaperFormRecord c = a;
    change(c);
    EXPECT_FALSE(a == c);
  }
  // The spooler's rectangle is measured down from the upper edge.
  FORM_INFO_1W info{};
  WString name = W("X");
  // The structure only points at the name, so the string must outlive it.
  info.pName = name.data();
  info.Size = {210000, 297000};
  info.ImageableArea = {1000, 2000, 209000, 290000};
  PaperFormRecord record;
  FromFormInfo(info, record);
  // The two edges trade places without being subtracted from the length: the rectangle's bottom
  // 290000 becomes the record's top, and its top 2000 the record's bottom.
  EXPECT_EQ(record.top, 290000u);
  EXPECT_EQ(record.bottom, 2000u);
  // The way back swaps them again, so nothing is lost in a round trip.
  const FORM_INFO_1W back = ToFormInfo(record);
  EXPECT_EQ(back.ImageableArea.top, 2000);
  EXPECT_EQ(back.ImageableArea.bottom, 290000);
}


// A margins entry over the manager double: device codes in either base,
// custom form numbers from the display name.
TEST(MarginsPaperSize, StoredNumbers) {
  CDeviceModelContainer container;
  struct Manager : ottest::FakeDeviceModelMgr {
    // Only names in the map are answered. An option without one fails, as if its display name
    // could not be read.
    HRESULT GetOptionDisplayName(const char*, const char* option, const WCHAR** text) override {
      const auto it = names.find(option);
      if (it == names.end()) return E_FAIL;
      *text = it->second.c_str();
      return S_OK;
    }
    std::map<std::string, WString> names;
  };
  Manager named;
  named.AddFeature("PaperSize", {"A4"});
  // The fixed papers are answered for exactly this selection, the one without the paper size
  // macro.
  named.selections[{"PaperSize", kPaperFixedForms | kPaperNoMacro}] = {"A4", "Legal", "Plain"};
  // One code is hexadecimal and the other decimal, so both notations are parsed.
  named.optionAttributes[{"PaperSize", "A4", "*DdmMap:"}] = {"0x1A"};
  named.optionAttributes[{"PaperSize", "Legal", "*DdmMap:"}] = {"5"};
  named.names["OTC_1"] = W("Shelf (150 x 200 mm)");
  named.names["OTC_2"] = W("(150 x 200 mm)");
  named.names["OTC_3"] = W("No size");
  // An empty node and an empty container are enough, because the stored numbers come from the
  // manager's answers alone.
  CFeature_MarginsPaperSize entry(&named, &container, "MarginsEntry3_PaperSize", DxdNodeRef{});
  EXPECT_EQ(entry.StoredNumber("NotDefined"), "0");
  // 0x1A is 26; the number is stored in decimal whatever the notation of the code.
  EXPECT_EQ(entry.StoredNumber("A4"), "26");
  EXPECT_EQ(entry.StoredNumber("Legal"), "5");
  EXPECT_EQ(entry.StoredNumber("Plain"), "0");  // a paper without a device code

  // The checksum runs over the text before the parenthesis with its trailing blank and a
  // terminating zero: seven characters, 14 bytes.
  WString head = W("Shelf ");
  head.push_back(u'\0');
  DWORD crc = CalcCrc16(reinterpret_cast<const BYTE*>(head.data()), head.size() * sizeof(WCHAR));
  // A 16-bit checksum below 20000 is lifted by 20000, so 1234 would become 21234 and the result
  // lies between 20000 and 65535.
  if (crc < 20000) crc += 20000;
  EXPECT_EQ(entry.StoredNumber("OTC_1"), std::to_string(crc));
  EXPECT_EQ(entry.StoredNumber("OTC_2"), "0");  // the parenthesis opens the name
  EXPECT_EQ(entry.StoredNumber("OTC_3"), "0");
  // This option has no display name at all, and that also gives 0.
  EXPECT_EQ(entry.StoredNumber("OTC_4"), "0");
}

// ---------------------------------------------------------------------------
// Over the real models of a sample printer, with the stand-in spooler's forms.

class PaperSizeOnSample : public ottest::MachineRootTest, protected ottest::SampleModels {
 protected:
  void TearDown() override {
    // The features go first, because they were built on the models that the next call closes.
    m_owner.Forget();
    CloseModels();
  }

  void Open(const WString& driver, bool postScript) {
    // A fatal assertion inside a helper leaves only the helper; this wrapper ends the caller as
    // well, before it works on models that did not open.
    ASSERT_NO_FATAL_FAILURE(SampleModels::Open(driver, postScript));
    m_owner.description = m_description;
    m_owner.printer = m_printer->Get();
    // A fixed country keeps the default paper from depending on the machine's settings. 49 makes
    // it A4.
    ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_ICOUNTRY, u"49"));
  }

  // Both cores list the same papers, forms and groups.
  void CheckOptionLists(bool postScript);
  void CheckManagerClasses(bool postScript);

  CFeature_PaperSize& Paper() { return m_owner.As<CFeature_PaperSize>("PaperSize"); }
  void Set(const char* feature, const std::string& option) {
    // The assertion leaves only this helper: a failed setting marks the test as failed, but the
    // test runs on.
    ASSERT_EQ(Otpf::SetOptionString(m_owner, feature, option), S_OK) << feature << "=" << option;
  }
  std::string Get(const char* feature) {
    std::string option;
    return SUCCEEDED(m_owner.GetOptionString(feature, option)) ? option : "<fail>";
  }

  // A form of the spooler's database, after the predefined ones.
  void AddSpoolerForm(const WString& name, LONG width, LONG length) {
    // The form structure needs a writable name, hence the copy.
    WString copy = name;
    FORM_INFO_1W info{};
    info.Flags = FORM_USER;
    info.pName = copy.data();
    info.Size = {width, length};
    info.ImageableArea = {0, 0, width, length};
    ASSERT_TRUE(AddFormW(m_printer->Get(), 1, reinterpret_cast<BYTE*>(&info))) << WideToUtf8(name);
  }
  // A custom form of the current user.
  void AddLocalForm(const WString& name, DWORD width, DWORD length) {
    PaperFormRecord record;
    // The record goes in without a key; tests look it up afterwards with KeyOf.
    record.kind = kLocalFormKind;
    record.name = name;
    record.width = width;
    record.length = length;
    ASSERT_TRUE(CForm::Of(&m_owner)->AddForm(record)) << WideToUtf8(name);
  }
  void ReloadForms() { CForm::Of(&m_owner)->Reload(); }
  // The key of the custom form with that name.
  std::string KeyOf(const WString& name) {
    List(Paper());  // a list reloads the custom forms
    // Looks among all custom forms, including those too large to be listed as options.
    for (const PaperFormRecord& form : Paper().GetCustomForms())
      if (form.name == name) return form.key;
    return "<none>";
  }

  PaperOwner m_owner{&m_container};
};

// This is the order of the options, not of the form numbers: Letter is form 1 but comes sixth,
// behind A4, which is form 9.
const Strings kSampleFixed = {"A3",        "A4",        "A5",    "B4",    "B5",   "Letter",
                              "Legal",     "Tabloid",   "Statement", "Executive", "Env10", "EnvDL"};

// The options found among the spooler's forms, in option order; the custom
// size; the custom forms within the limits; the switch groups in order.
TEST_F(PaperSizeOnSample, OptionListsUnderUnidrv) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleMonoDriver, false));
  CheckOptionLists(false);
}

TEST_F(PaperSizeOnSample, OptionListsUnderPostScript) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSamplePsDriver, true));
  CheckOptionLists(true);
}

void PaperSizeOnSample::CheckOptionLists(bool postScript) {
  {
    AddSpoolerForm(W("Shelf"), 150000, 200000);
    AddSpoolerForm(W("Wide"), 215901, 200000);  // one micrometre over the width limit
    AddLocalForm(W("Card"), 90000, 139700);     // both minimums
    AddLocalForm(W("Huge"), 300000, 400000);
    ReloadForms();
    // With the switch off, A3, B4 and Tabloid would be missing from the lists checked first.
    Set("DisplayOversizedPaper", "On");
    const std::string shelf = KeyOf(W("Shelf"));
    const std::string card = KeyOf(W("Card"));
    // The prefix tells where a custom form comes from: "OTC_" for the spooler's common forms,
    // "OTL_" for the user's local ones.
    ASSERT_EQ(shelf.rfind("OTC_", 0), 0u);
    ASSERT_EQ(card.rfind("OTL_", 0), 0u);
    // The form is known although it is too wide. The size limits cut the option list below, not
    // the collected forms.
    EXPECT_NE(KeyOf(W("Wide")), "<none>");

    Strings all = kSampleFixed;
    // The full list runs fixed, common, local, custom size. "Wide" and "Huge" are missing because
    // they exceed the limits; "Card" lies exactly on both minimums and stays.
    all.insert(all.end(), {shelf, card, "SpecifySize"});
    EXPECT_EQ(List(Paper()), all);
    EXPECT_EQ(List(Paper(), kPaperFixedForms), kSampleFixed);
    // The groups keep their order whatever the order of the flags: the local form stands before
    // the custom size.
    EXPECT_EQ(List(Paper(), kPaperCustomSize | kPaperLocalForms), (Strings{card, "SpecifySize"}));
    EXPECT_EQ(List(Paper(), kPaperCommonForms), Strings{shelf});

    // Only the common forms hide with the switch.
    Set("pfsst_DisplayUserSize", "Off");
    // The common form was asked for as well, but only the local one is left.
    EXPECT_EQ(List(Paper(), kPaperCommonForms | kPaperLocalForms), Strings{card});
    Set("pfsst_DisplayUserSize", "On");

    // Sizes the device cannot print leave with "DisplayOversizedPaper" off.
    Set("DisplayOversizedPaper", "Off");
    EXPECT_EQ(List(Paper(), kPaperFixedForms),
              (Strings{"A4", "A5", "B5", "Letter", "Legal", "Statement", "Executive", "Env10", "EnvDL"}));

    // The forms as found: the spooler's numbers, the option's own size.
    const PaperFormRecord& a4 = Paper().GetOptionForms()[1];
    // Oversized paper is still off, yet A4 stands at index 1 behind A3: the collected forms stay
    // complete and only the list is cut.
    EXPECT_EQ(a4.key, "A4");
    EXPECT_EQ(a4.number, 9u);
    EXPECT_EQ(a4.name, W("A4"));
    EXPECT_EQ(a4.kind, kFixedFormKind);
    const PaperFormRecord& custom = Paper().GetOptionForms().back();
    EXPECT_EQ(custom.key, "SpecifySize");
    EXPECT_EQ(custom.kind, kCustomSizeKind);
    // The number standing for a custom size depends on the core: 32767 for PostScript and 256 for
    // Unidrv.
    EXPECT_EQ(custom.number, postScript ? 32767u : 256u);

    // The paper size's own macro cuts the fixed forms unless 0x20 is set.
    Set("DisplayOversizedPaper", "On");
    ottest::MacroTable macros;
    macros.macros[{"@CM_PaperSize", ""}] = {"Letter", "A4"};
    // The macro names Letter first, but the answer keeps the option order. A macro chooses papers
    // and does not sort them.
    EXPECT_EQ(List(Paper(), kPaperFixedForms), (Strings{"A4", "Letter"}));
    EXPECT_EQ(List(Paper(), kPaperFixedForms | kPaperNoMacro), kSampleFixed);
    // Hidden oversized paper whose macro does not resolve: no fixed form.
    Set("DisplayOversizedPaper", "Off");
    // The custom size is asked for too, which shows that the failed macro empties the fixed group
    // only.
    EXPECT_EQ(List(Paper(), kPaperFixedForms | kPaperCustomSize), Strings{"SpecifySize"});
  }
}

// Under devmode emulation the spooler's other forms join as emulation forms,
// after every other group; a form that an option stands for is not repeated.
TEST_F(PaperSizeOnSample, EmulationForms) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleMonoDriver, false));
  AddLocalForm(W("Card"), 90000, 139700);
  ReloadForms();
  // The flag is read again for each list, so a feature that already exists follows the change.
  m_owner.emulation = true;
  const Strings emulation = List(Paper(), kPaperEmulationForms);
  // "Letter Small" (the second predefined form) is within the limits.
  EXPECT_NE(std::find(emulation.begin(), emulation.end(), "OTC_2"), emulation.end());
  EXPECT_EQ(std::find(emulation.begin(), emulation.end(), "OTC_9"), emulation.end());  // A4 is an option's
  EXPECT_EQ(std::find(emulation.begin(), emulation.end(), "OTC_8"), emulation.end());  // A3 is too wide
  const Strings all = List(Paper());
  // Fatal, because the next line steps back from the end by the size of the group.
  ASSERT_GT(all.size(), emulation.size());
  // Comparing the tail of the full list checks both the group's place and its order.
  EXPECT_EQ(Strings(all.end() - static_cast<long>(emulation.size()), all.end()), emulation);
  EXPECT_EQ(List(Paper(), kPaperCommonForms), Strings{});  // not among the plain common forms
  EXPECT_EQ(Wide(Paper(), "A4", "DisplayName"), W("A4"));  // the form's name
  EXPECT_EQ(Wide(Paper(), "OTC_2", "DisplayName"), W("Letter Small"));
  Set("pfsst_DisplayUserSize", "Off");
  // The switch that hides the common forms hides the emulation forms as well.
  EXPECT_EQ(List(Paper(), kPaperEmulationForms), Strings{});
  m_owner.emulation = false;
  Set("pfsst_DisplayUserSize", "On");
  // With the switch on again, it is the missing emulation that leaves the group empty.
  EXPECT_EQ(List(Paper(), kPaperEmulationForms), Strings{});
}

// The A3 model does not offer the small American sizes.
TEST_F(PaperSizeOnSample, ModelMacroCutsTheFixedForms) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleA3Driver, false));
  // Only Statement and Executive are gone. A3, B4 and Tabloid stay, unlike in the lists of the
  // mono model.
  EXPECT_EQ(List(Paper(), kPaperFixedForms),
            (Strings{"A3", "A4", "A5", "B4", "B5", "Letter", "Legal", "Tabloid", "Env10", "EnvDL"}));
  EXPECT_EQ(List(Paper(), kPaperFixedForms | kPaperNoMacro), kSampleFixed);
}


TEST_F(PaperSizeOnSample, TheFormOfADescriptionOption) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleMonoDriver, false));
  CFeature_PaperSize& paper = Paper();
  // The buffer owns the forms and their names; the pointers taken from it below are good only
  // while it lives.
  std::vector<BYTE> buffer;
  DWORD count = 0;
  ASSERT_TRUE(CFormDBAccess(m_printer->Get()).EnumFormInfos(buffer, &count));
  // A fresh spooler has 118 predefined forms, so the first form added later gets index 118 and
  // number 119.
  ASSERT_EQ(count, 118u);
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  // "*dmPaperSize:" 9 is the ninth form whatever its name.
  EXPECT_EQ(paper.FindFormIndex("A4", forms, count), 8u);
  // The index is the form number less one: Env10 is form 20.
  EXPECT_EQ(paper.FindFormIndex("Env10", forms, count), 19u);
  EXPECT_EQ(paper.FindFormIndex("NoSuchOption", forms, count), count);

  // By name, a form after the predefined ones wins over a predefined one.
  struct ByName : CFeature_PaperSize_Uni {
    using CFeature_PaperSize_Uni::CFeature_PaperSize_Uni;
    // With 0 in place of the paper number the lookup has nothing to go by but the name, which is
    // the path tested here.
    DWORD GetOptionDmPaperSize(const char*) override { return 0; }
  };
  DxdNodeRef node;
  ASSERT_EQ(m_description->FindNodeByValue(nullptr, &node, "*Feature:", "PaperSize"), S_OK);
  ByName byName(&m_owner, &m_container, "PaperSize", node);
  EXPECT_EQ(byName.FindFormIndex("B4", forms, count), 11u);  // "B4 (JIS)"
  std::vector<FORM_INFO_1W> more(forms, forms + count);
  // Another case than the predefined "B4 (JIS)", so the match must ignore case as well.
  WString own = W("b4 (jis)");
  FORM_INFO_1W user{};
  user.pName = own.data();
  more.push_back(user);
  // Both entries match by name, index 11 and index 118, and the added one is taken.
  EXPECT_EQ(byName.FindFormIndex("B4", more.data(), static_cast<DWORD>(more.size())), 118u);
  // The matching form at index 11 lies outside the first five, so the count comes back as "not
  // found".
  EXPECT_EQ(byName.FindFormIndex("B4", more.data(), 5), 5u);  // only below the count
}

TEST_F(PaperSizeOnSample, CountryDecidesTheDefaultPaper) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleMonoDriver, false));
  for (const auto& [country, paper] : std::vector<std::pair<const char16_t*, std::string>>{
           {u"1", "Letter"}, {u"49", "A4"}, {u"81", "A4"}, {u"52", "Letter"}}) {
    // The same feature objects serve all four countries, so the default has to be worked out anew
    // on each query instead of being kept.
    ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_ICOUNTRY, country));
    EXPECT_EQ(Text(Paper(), "DefaultOption"), paper) << WideToUtf8(country);
    EXPECT_EQ(Text(Paper(), "*FactoryDefault:"), paper);
    // The common base class follows the country too, without a core-specific paper size class.
    EXPECT_EQ(Text(m_owner.As<CFeature_PaperSize_Common>("BookletOutputPaperSize"), "DefaultOption"), paper);
  }
}

// Local and common forms in the public devmode, and back.
TEST_F(PaperSizeOnSample, FormsInTheDevmodeUnderUnidrv) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleMonoDriver, false));
  AddSpoolerForm(W("Shelf"), 150000, 200000);
  AddLocalForm(W("Card"), 90000, 139700);
  AddLocalForm(W("Slip"), 100000, 150000);
  ReloadForms();
  const std::string shelf = KeyOf(W("Shelf"));
  const std::string card = KeyOf(W("Card"));
  DWORD result = 0;

  ASSERT_EQ(Paper().SetOption(card.c_str(), &result), S_OK);
  EXPECT_EQ(Devmode()->dmPaperSize, 256);
  // The devmode holds tenths of a millimetre: 139700 micrometres are 1397.
  EXPECT_EQ(Devmode()->dmPaperLength, 1397);
  EXPECT_EQ(Devmode()->dmPaperWidth, 900);
  // 0xE joins the Win32 flags for paper size, length and width. The form name flag, 0x10000, must
  // be off, so the form is described by its measures.
  EXPECT_EQ(Devmode()->dmFields & 0xEu, 0xEu);
  EXPECT_EQ(Devmode()->dmFields & 0x10000u, 0u);
  EXPECT_EQ(Get("SelectedFormName"), "Card");
  EXPECT_EQ(Get("SelectedFormType"), "Local");
  EXPECT_EQ(Read(Paper()), card);

  // Another devmode with the user size but another length is not the form.
  std::vector<BYTE> other = m_devmode;
  auto* otherDevmode = reinterpret_cast<DEVMODEW*>(other.data());
  // 1400 against the form's 1397: three tenths of a millimetre are enough to make it a plain
  // custom size.
  otherDevmode->dmPaperLength = 1400;
  const char* option = nullptr;
  ASSERT_EQ(Paper().GetOptionFromDevmode(otherDevmode, Size(), &option), S_OK);
  EXPECT_STREQ(option, "SpecifySize");
  otherDevmode->dmPaperLength = 1500;
  otherDevmode->dmPaperWidth = 1000;
  ASSERT_EQ(Paper().GetOptionFromDevmode(otherDevmode, Size(), &option), S_OK);
  // "Slip" is found by its measures alone, although "Card" is still the selected form name.
  EXPECT_EQ(option, KeyOf(W("Slip")));

  ASSERT_EQ(Paper().SetOption(shelf.c_str(), &result), S_OK);
  // The first form behind the 118 predefined ones has number 119.
  EXPECT_EQ(Devmode()->dmPaperSize, 119);
  // The flags for length, width and form name are all clear, since a common form is known by its
  // number alone.
  EXPECT_EQ(Devmode()->dmFields & 0x1000Cu, 0u);
  EXPECT_EQ(Get("SelectedFormType"), "Common");
  EXPECT_EQ(Read(Paper()), shelf);

  ASSERT_EQ(Paper().SetOption("A5", &result), S_OK);
  EXPECT_EQ(Get("SelectedFormType"), "Fixed");
  EXPECT_EQ(Read(Paper()), "A5");
  // An unknown key is refused, and the read below still gives A5, so the failed call changed
  // nothing.
  EXPECT_EQ(Paper().SetOption("OTL_99", &result), E_FAIL);

  // Before any event the description's reading stands.
  m_owner.eventKind = 10;
  EXPECT_EQ(Read(Paper()), "A5");

  const WString letter = W("Letter");
  // One more than the length, so that the terminator is copied too.
  std::copy(letter.c_str(), letter.c_str() + letter.size() + 1, Devmode()->dmFormName);
  WString formName;
  ASSERT_EQ(Paper().GetDevmodeFormName(formName), S_OK);
  EXPECT_EQ(formName, letter);
}

// The free custom size: Unidrv writes the user size, the PostScript core
// gets its custom page size in points.
TEST_F(PaperSizeOnSample, CustomSizeUnderUnidrv) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleMonoDriver, false));
  // The two options are in tenths of a millimetre, so this is 210 by 297 mm. They are set before
  // "SpecifySize" is chosen, which carries them into the devmode.
  Set("CustomPageWidth", "2100");
  Set("CustomPageLength", "2970");
  DWORD result = 0;
  ASSERT_EQ(Paper().SetOption("SpecifySize", &result), S_OK);
  EXPECT_EQ(Devmode()->dmPaperSize, 256);
  EXPECT_EQ(Devmode()->dmPaperWidth, 2100);
  EXPECT_EQ(Get("SelectedFormType"), "Custom");
  EXPECT_EQ(Read(Paper()), "SpecifySize");
  EXPECT_EQ(Numbers(Paper(), "SpecifySize", "PaperDimension"), (std::vector<LONG>{210000, 297000}));
  // Origin 200 and widest print 9800 master units of 1/1200 inch.
  EXPECT_EQ(Numbers(Paper(), "SpecifySize", "ImageableArea"), (std::vector<LONG>{4233, 292767, 205767, 4233}));
  // In open mode 0 the size is the public devmode's.
  m_owner.openMode = 0;
  // Only the width changes here. The length in the answer is the 2970 that choosing "SpecifySize"
  // wrote before.
  Devmode()->dmPaperWidth = 1000;
  EXPECT_EQ(Numbers(Paper(), "SpecifySize", "PaperDimension"), (std::vector<LONG>{100000, 297000}));
}

TEST_F(PaperSizeOnSample, CustomSizeUnderPostScript) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSamplePsDriver, true));
  Set("CustomPageWidth", "2100");
  Set("CustomPageLength", "2970");
  DWORD result = 0;
  ASSERT_EQ(Paper().SetOption("SpecifySize", &result), S_OK);
  CDeviceModel* core = m_container.GetModel(kModelKindCore);
  const char* option = nullptr;
  // Asked of the core model itself, because the size is handed to the core as a text.
  ASSERT_EQ(core->GetOption("%CustomPageSize", &option), S_OK);
  EXPECT_STREQ(option, "595 842 0 0 ShortEdge");
  ASSERT_EQ(core->GetOption("PageSize", &option), S_OK);
  EXPECT_STREQ(option, "CustomPageSize");
  // Twelve points of hardware margin on every edge.
  EXPECT_EQ(Numbers(Paper(), "SpecifySize", "ImageableArea"), (std::vector<LONG>{4233, 292767, 205767, 4233}));
  EXPECT_EQ(Numbers(Paper(), "SpecifySize", "FormID"), std::vector<LONG>{32767});
}

// Per-form attributes of both cores.
TEST_F(PaperSizeOnSample, AttributesUnderUnidrv) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleMonoDriver, false));
  AddLocalForm(W("Card"), 90000, 139700);
  ReloadForms();
  const std::string card = KeyOf(W("Card"));
  CFeature_PaperSize& paper = Paper();
  DWORD type = 0;
  // 1/1200 inch: 9921 x 14031 is 209994 x 296989 micrometres.
  EXPECT_EQ(Numbers(paper, "A4", "PaperDimension", &type), (std::vector<LONG>{209994, 296989}));
  EXPECT_EQ(type, static_cast<DWORD>(kADT_SIZE));
  // Right and top are one micrometre short of the sheet less 4233, which would be 205761 and
  // 292756: origin and extent are each rounded down before they are added.
  EXPECT_EQ(Numbers(paper, "A4", "ImageableArea", &type), (std::vector<LONG>{4233, 292755, 205760, 4233}));
  EXPECT_EQ(type, static_cast<DWORD>(kADT_RECT));
  EXPECT_EQ(Numbers(paper, "A4", "FormID"), std::vector<LONG>{9});
  EXPECT_EQ(Numbers(paper, "A4", "FormType"), std::vector<LONG>{0});
  EXPECT_EQ(Wide(paper, "A4", "FormName"), W("A4"));
  EXPECT_EQ(Wide(paper, "A4", "DisplayName"), Wide(paper, "A4", "DisplayNameBase"));
  EXPECT_EQ(Numbers(paper, card.c_str(), "FormID"), std::vector<LONG>{256});
  // The form type is 2 for a local form; the fixed paper above answers 0.
  EXPECT_EQ(Numbers(paper, card.c_str(), "FormType"), std::vector<LONG>{2});
  EXPECT_NE(Wide(paper, card.c_str(), "DisplayName").find(W("Card")), WString::npos);
  EXPECT_EQ(Numbers(paper, card.c_str(), "PaperDimension"), (std::vector<LONG>{90000, 139700}));
  // A custom form's area follows the custom printable origin.
  EXPECT_EQ(Numbers(paper, card.c_str(), "ImageableArea"), (std::vector<LONG>{4233, 135467, 85767, 4233}));
  EXPECT_EQ(Numbers(paper, card.c_str(), "FormPaperType"), std::vector<LONG>{0});
  Set("PaperType_CustomForm", "SideopeningEnvelope");
  // The paper type belongs to the option just set, not to the form: the same form answered 0
  // before.
  EXPECT_EQ(Numbers(paper, card.c_str(), "FormPaperType"), std::vector<LONG>{2});
  Set("PaperType_CustomForm", "EndopeningEnvelope");
  // Despite its name the option counts for a fixed paper too, while the custom size on the next
  // line keeps 0.
  EXPECT_EQ(Numbers(paper, "A4", "FormPaperType"), std::vector<LONG>{1});
  EXPECT_EQ(Numbers(paper, "SpecifySize", "FormPaperType"), std::vector<LONG>{0});
  EXPECT_TRUE(Numbers(paper, "OTL_99", "FormID").empty());
  // Other attributes are the description's.
  EXPECT_EQ(Numbers(paper, "A4", "*DdmMap:").empty(), false);

  // No margins, then margins of the entry whose paper is A4.
  Set("Margins", "None");
  // The whole sheet is printable: left and bottom are 0, top and right are the length and width.
  EXPECT_EQ(Numbers(paper, "A4", "ImageableArea"), (std::vector<LONG>{0, 296989, 209994, 0}));
  Set("SpecifyMargins", "On");
  Set("Margins_Left", "5");
  Set("Margins_Right", "6");
  Set("Margins_Top", "7");
  Set("Margins_Bottom", "8");
  // Specified margins win although "Margins" is still "None". The options are tenths of a
  // millimetre: right is 209994 - 600 and top is 296989 - 700.
  EXPECT_EQ(Numbers(paper, "A4", "ImageableArea"), (std::vector<LONG>{500, 296289, 209394, 800}));
  Set("SpecifyMarginsPaperSize", "On");
  Set("MarginsEntry2_PaperSize", "A4");
  Set("MarginsEntry2_Left", "10");
  Set("MarginsEntry2_Right", "20");
  Set("MarginsEntry2_Top", "30");
  Set("MarginsEntry2_Bottom", "40");
  // The margins of entry 2 replace the general ones: left 1000, top 296989 - 3000, right 209994 -
  // 2000, bottom 4000.
  EXPECT_EQ(Numbers(paper, "A4", "ImageableArea"), (std::vector<LONG>{1000, 293989, 207994, 4000}));
  EXPECT_EQ(Numbers(paper, "A5", "ImageableArea")[0], 500);  // no entry: "Margins"
}

TEST_F(PaperSizeOnSample, AttributesUnderPostScript) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSamplePsDriver, true));
  AddLocalForm(W("Card"), 90000, 139700);
  ReloadForms();
  CFeature_PaperSize& paper = Paper();
  // These are the core's own numbers, exact to the millimetre, where the description's master
  // units give 209994 by 296989.
  EXPECT_EQ(Numbers(paper, "A4", "PaperDimension"), (std::vector<LONG>{210000, 297000}));
  EXPECT_EQ(Numbers(paper, "A4", "ImageableArea"), (std::vector<LONG>{4233, 292767, 205767, 4233}));
  EXPECT_EQ(Numbers(paper, "B4", "FormID"), std::vector<LONG>{12});  // "B4 (JIS)" by the core's name
  EXPECT_EQ(Wide(paper, "B4", "FormName"), W("B4 (JIS)"));
  // Margins are the Unidrv core's: the PostScript area stays the core's.
  Set("Margins", "None");
  EXPECT_EQ(Numbers(paper, "A4", "ImageableArea"), (std::vector<LONG>{4233, 292767, 205767, 4233}));
  // A custom form has no area of its own in the core, so the hardware margins are applied to its
  // size: 90000 - 4233 is 85767 and 139700 - 4233 is 135467.
  EXPECT_EQ(Numbers(paper, KeyOf(W("Card")).c_str(), "ImageableArea"),
            (std::vector<LONG>{4233, 135467, 85767, 4233}));
}


// Master units in the description; a resolution the conversion cannot serve
// counts as the default.
TEST_F(PaperSizeOnSample, MasterUnits) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleMonoDriver, false));
  DxdNodeRef node;
  // The features below are built by hand instead of by the owner, so the test has to find their
  // node itself.
  ASSERT_EQ(m_description->FindNodeByValue(nullptr, &node, "*Feature:", "PaperSize"), S_OK);
  struct Row {
    const char* units;
    DWORD read;
    LONG a4Width;
  };
  // 150 units to the inch are 169 um each, not 254.
  const Row rows[] = {{"(600,600)", 600, 9921 * 254 / 6},  {"(1200,1200)", 1200, 209994}, {"(50,50)", 1200, 209994},
                      {"(0,0)", 1200, 209994},             {"(abc,1)", 1200, 209994},      {"", 1200, 209994},
                      {"(150,150)", 150, 1679956},         {"(360,360)", 360, 699981}};
  // A new feature for each row, because one object keeps the first master units it read.
  for (const Row& row : rows) {
    m_owner.globals["*MasterUnits:"] = row.units;
    CFeature_PaperSize_Uni paper(&m_owner, &m_container, "PaperSize", node);
    EXPECT_EQ(paper.GetMasterUnits(), row.read) << row.units;
    LONG size[2] = {};
    ASSERT_EQ(paper.GetOptionDimension("A4", size), S_OK);
    // The option's 9921 units stay the same and only the scale changes: at 360 to the inch they
    // give 9921 * 25400 / 360 = 699981.
    EXPECT_EQ(size[0], row.a4Width) << row.units;
  }
  // The size pointer is null, so this passes only if an unknown option fails before anything is
  // written.
  EXPECT_EQ(CFeature_PaperSize_Uni(&m_owner, &m_container, "PaperSize", node).GetOptionDimension("Nothing", nullptr),
            E_FAIL);
}

// Lengths beyond 32-bit products still convert; a result past 32 bits saturates.
TEST(MasterUnitsConversion, SixtyFourBitProducts) {
  EXPECT_EQ(MasterUnitsToMicrons(1, 150), 169u);
  // The product 25400000000 is far beyond 32 bits, while the result fits again.
  EXPECT_EQ(MasterUnitsToMicrons(1000000, 1200), 21166666u);
  // Equal factors cancel out, so this is the largest length reached without the limit; one unit
  // less to the inch in the next line goes past it.
  EXPECT_EQ(MasterUnitsToMicrons(0xFFFFFFFFu, 25400), 0xFFFFFFFFu);
  EXPECT_EQ(MasterUnitsToMicrons(0xFFFFFFFFu, 25399), 0xFFFFFFFFu);
}

// The widest print moves the origin in: 216000 - 2 x 4000 > 203200.
TEST_F(PaperSizeOnSample, CustomPrintableOriginRule) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleMonoDriver, false));
  struct Origin : CFeature_PaperSize_Uni {
    using CFeature_PaperSize_Uni::CFeature_PaperSize_Uni;
    // Replacing the three getters fixes the numbers in micrometres, independent of the sample's
    // description.
    DWORD GetCustPrintableOriginX() override { return 4000; }
    DWORD GetCustPrintableOriginY() override { return 3000; }
    DWORD GetMaxPrintableWidth() override { return 203200; }
  };
  DxdNodeRef node;
  ASSERT_EQ(m_description->FindNodeByValue(nullptr, &node, "*Feature:", "PaperSize"), S_OK);
  Origin paper(&m_owner, &m_container, "PaperSize", node);
  PaperFormRecord record;
  record.width = 216000;
  record.length = 279400;
  ASSERT_TRUE(paper.ComputeCustomFormArea(record));
  // 216000 - 203200 leaves 12800, half of it on each side, so exactly the widest print remains
  // between 6400 and 209600.
  EXPECT_EQ(record.left, 6400u);
  EXPECT_EQ(record.right, 209600u);
  // The vertical origin is not widened: 279400 - 3000.
  EXPECT_EQ(record.top, 276400u);
  EXPECT_EQ(record.bottom, 3000u);
  // 210000 - 2 x 4000 is 202000, below the limit of 203200.
  record.width = 210000;  // within: the origin stands
  ASSERT_TRUE(paper.ComputeCustomFormArea(record));
  EXPECT_EQ(record.left, 4000u);
  EXPECT_EQ(record.right, 206000u);
}

// Each hardware margin bounds its own edge.
TEST_F(PaperSizeOnSample, UnevenHardwareMarginsUnderPostScript) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSamplePsDriver, true));
  struct Margins : CFeature_PaperSize_PS {
    using CFeature_PaperSize_PS::CFeature_PaperSize_PS;
    HRESULT GetOptionAttribute(const char* option, const char* attribute, DWORD* type, const BYTE** data,
                               DWORD* size) override {
      // Only the margins are replaced; other attributes still come from the real class.
      if (std::strcmp(attribute, "HWMargins") != 0)
        return CFeature_PaperSize_PS::GetOptionAttribute(option, attribute, type, data, size);
      *type = kADT_RECT;
      *data = reinterpret_cast<const BYTE*>(m_margins);
      *size = sizeof m_margins;
      return S_OK;
    }
    // Four different values, so an edge that took another edge's margin would show.
    LONG m_margins[4] = {1000, 2000, 3000, 4000};  // left, top, right, bottom
  };
  DxdNodeRef node;
  ASSERT_EQ(m_description->FindNodeByValue(nullptr, &node, "*Feature:", "PaperSize"), S_OK);
  Margins paper(&m_owner, &m_container, "PaperSize", node);
  PaperFormRecord record;
  record.width = 100000;
  record.length = 200000;
  ASSERT_TRUE(paper.ComputeCustomFormArea(record));
  EXPECT_EQ(record.left, 1000u);
  // The top margin is taken from the length, 200000 - 2000, and the right one from the width,
  // 100000 - 3000. Left and bottom are used as they are.
  EXPECT_EQ(record.top, 198000u);
  EXPECT_EQ(record.right, 97000u);
  EXPECT_EQ(record.bottom, 4000u);
}

// The custom size limits: the description's, or the PostScript core's for a
// description before version 1.2.
TEST_F(PaperSizeOnSample, CustomSizeLimits) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSamplePsDriver, true));
  struct Row {
    const char* version;
    const char* minWidth;
    const char* maxWidth;
    const char* maxLength;
  };
  // "2.1" takes the description's limits, as "1.2" does. An empty version counts as older than 1.2
  // and leads to the core's limits.
  const Row rows[] = {{"1.2", "900", "2159", "3556"}, {"2.1", "900", "2159", "3556"}, {"1.1", "889", "3048", "4572"},
                      {"", "889", "3048", "4572"}};
  DxdNodeRef width;
  DxdNodeRef length;
  ASSERT_EQ(m_description->FindNodeByValue(nullptr, &width, "*Feature:", "CustomPageWidth"), S_OK);
  ASSERT_EQ(m_description->FindNodeByValue(nullptr, &length, "*Feature:", "CustomPageLength"), S_OK);
  for (const Row& row : rows) {
    m_owner.globals["*DXDSpecVersion:"] = row.version;
    // Both features are made anew in each round, so limits read under one version cannot carry
    // over to the next.
    CFeature_CustomSize w(&m_owner, &m_container, "CustomPageWidth", width);
    CFeature_CustomSize l(&m_owner, &m_container, "CustomPageLength", length);
    EXPECT_EQ(Text(w, "*MinValue:"), row.minWidth) << row.version;
    EXPECT_EQ(Text(w, "*MaxValue:"), row.maxWidth) << row.version;
    EXPECT_EQ(Text(l, "*MaxValue:"), row.maxLength) << row.version;
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(w.GetAttribute("*MaxValue:", &type, &data, &size), S_OK);
    EXPECT_EQ(size, std::strlen(row.maxWidth));  // no terminator counted
    EXPECT_EQ(UpdateFlag(w), 0);
  }
  m_owner.globals["*DXDSpecVersion:"] = "1.1";
  DxdNodeRef other;
  ASSERT_EQ(m_description->FindNodeByValue(nullptr, &other, "*Feature:", "Copies"), S_OK);
  // With the old version the limits would come from the core, which has no custom page measure for
  // this feature name, so the query has to fail.
  CFeature_CustomSize copies(&m_owner, &m_container, "Copies", other);
  EXPECT_EQ(Text(copies, "*MaxValue:"), "<fail>");
}

// ---------------------------------------------------------------------------
// The features that borrow the paper size's forms.

TEST_F(PaperSizeOnSample, OutputPaperSizeList) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleMonoDriver, false));
  AddSpoolerForm(W("Shelf"), 150000, 200000);
  AddLocalForm(W("Huge"), 300000, 400000);
  AddLocalForm(W("Card"), 90000, 139700);
  ReloadForms();
  auto& output = m_owner.As<CFeature_OutputPaperSize>("OutputPaperSize");
  // No oversized paper, no envelope (the sample's macros), then the custom
  // forms within the limits.
  EXPECT_EQ(List(output), (Strings{"SameAsPaperSize", "A4", "A5", "B5", "Letter", "Legal", "Statement", "Executive",
                                   KeyOf(W("Shelf")), KeyOf(W("Card"))}));
  // With country 49 the paper size itself would default to A4; here "SameAsPaperSize" comes before
  // the country's paper.
  EXPECT_EQ(Text(output, "DefaultOption"), "SameAsPaperSize");

  ottest::MacroTable macros;
  macros.macros[{"@CM_OutputPaperSize", ""}] = {"A4", "Letter"};
  // The macro leaves out "SameAsPaperSize", so that goes as well, but the custom forms are not
  // subject to it.
  EXPECT_EQ(List(output), (Strings{"A4", "Letter", KeyOf(W("Shelf")), KeyOf(W("Card"))}));
  ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_ICOUNTRY, u"1"));
  // Without "SameAsPaperSize" in the list the country decides: Letter for country 1.
  EXPECT_EQ(Text(output, "DefaultOption"), "Letter");

  EXPECT_EQ(Wide(output, "SameAsPaperSize", "DisplayName"), W("Same as paper size"));
  EXPECT_EQ(Wide(output, "SameAsPaperSize", "FormName"), W("\\"));
  Set("PaperSize", "A5");
  // "SameAsPaperSize" answers with the number of the paper chosen now, 11 for A5, while a named
  // paper answers its own.
  EXPECT_EQ(Numbers(output, "SameAsPaperSize", "FormID"), std::vector<LONG>{11});
  EXPECT_EQ(Numbers(output, "Letter", "FormID"), std::vector<LONG>{1});
}

TEST_F(PaperSizeOnSample, OutputPaperSizeValue) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleMonoDriver, false));
  AddSpoolerForm(W("Shelf"), 150000, 200000);
  AddLocalForm(W("Card"), 90000, 139700);
  ReloadForms();
  const std::string shelf = KeyOf(W("Shelf"));
  const std::string card = KeyOf(W("Card"));
  auto& output = m_owner.As<CFeature_OutputPaperSize>("OutputPaperSize");
  DWORD result = 0;

  // A preset is taken over once.
  Set("PresetOutputPaperSize", "A5");
  // The read itself takes the preset over and sets it back to "INITIAL". If the preset stayed, it
  // would override the Letter chosen below on the next read.
  EXPECT_EQ(Read(output), "A5");
  EXPECT_EQ(Get("PresetOutputPaperSize"), "INITIAL");
  ASSERT_EQ(output.SetOption("Letter", &result), S_OK);
  EXPECT_EQ(Read(output), "Letter");

  // A local form: its size is kept; open mode 0 reads the custom size.
  ASSERT_EQ(output.SetOption(card.c_str(), &result), S_OK);
  // Kept in micrometres, as decimal text.
  EXPECT_EQ(Get("SelectedLocalFormWidth"), "90000");
  EXPECT_EQ(Get("SelectedLocalFormLength"), "139700");
  EXPECT_EQ(Read(output), card);
  m_owner.openMode = 0;
  EXPECT_EQ(Read(output), "SpecifySize");
  // The size comes from the two stored measures, so it is known without looking the form up.
  EXPECT_EQ(Numbers(output, "SpecifySize", "PaperDimension"), (std::vector<LONG>{90000, 139700}));
  // Back to the mode in which the form itself is answered, which the rest of the test needs.
  m_owner.openMode = 1;

  // A common form renamed in the spooler: back to the factory default.
  ASSERT_EQ(output.SetOption(shelf.c_str(), &result), S_OK);
  // A checksum of the form's name was stored with the choice; 0 would mean there is none to
  // compare.
  EXPECT_NE(Get("SelectedOutputFormCRC"), "0");
  EXPECT_EQ(Read(output), shelf);
  ASSERT_TRUE(DeleteFormW(m_printer->Get(), const_cast<LPWSTR>(W("Shelf"))));
  AddSpoolerForm(W("Rack"), 150000, 200000);
  ReloadForms();
  // The new form has taken over the deleted one's key. This must hold for the next check to mean
  // anything, because then only the name's checksum tells the two apart.
  ASSERT_EQ(KeyOf(W("Rack")), shelf);
  EXPECT_EQ(Read(output), "SameAsPaperSize");
}

TEST_F(PaperSizeOnSample, MarginsEntries) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleMonoDriver, false));
  // The parenthesis in the name matters: the stored number is worked out from the text before it.
  AddSpoolerForm(W("Shelf (150 x 200 mm)"), 150000, 200000);
  ReloadForms();
  const std::string shelf = KeyOf(W("Shelf (150 x 200 mm)"));
  auto& entry2 = m_owner.As<CFeature_MarginsPaperSize>("MarginsEntry2_PaperSize");
  auto& entry1 = m_owner.As<CFeature_MarginsPaperSize>("MarginsEntry1_PaperSize");
  // The oversized papers are expected too, so an entry can name a paper that the paper size list
  // hides at the moment.
  Strings expected{"NotDefined"};
  expected.insert(expected.end(), kSampleFixed.begin(), kSampleFixed.end());
  expected.push_back(shelf);
  EXPECT_EQ(List(entry2), expected);
  EXPECT_EQ(Text(entry2, "DefaultOption"), "NotDefined");
  // Only the first entry starts with a paper, here the A4 of country 49; the second starts
  // undefined.
  EXPECT_EQ(Text(entry1, "DefaultOption"), "A4");
  EXPECT_EQ(Wide(entry2, "NotDefined", "DisplayName"), W("Not defined"));
  EXPECT_EQ(Read(entry2), "NotDefined");

  DWORD result = 0;
  // A fixed paper is stored as its device code ("*DdmMap:" 0x1B).
  ASSERT_EQ(entry2.SetOption("EnvDL", &result), S_OK);
  const char* stored = nullptr;
  // Asks the description's model instead of the feature, whose own read would turn the number back
  // into a paper name.
  ASSERT_EQ(m_container.GetModel(kModelKindDescription)->GetOption("MarginsEntry2_PaperSize", &stored), S_OK);
  // 0x1B is 27, stored as decimal text.
  EXPECT_STREQ(stored, "27");
  EXPECT_EQ(Read(entry2), "EnvDL");

  // A custom form by the number of its name before the last parenthesis.
  ASSERT_EQ(entry2.SetOption(shelf.c_str(), &result), S_OK);
  const DWORD number = entry2.CustomFormNumber(shelf);
  // From 20000 up a number stands for a custom form; a smaller one is a device code.
  EXPECT_GE(number, 20000u);
  ASSERT_EQ(m_container.GetModel(kModelKindDescription)->GetOption("MarginsEntry2_PaperSize", &stored), S_OK);
  EXPECT_EQ(stored, std::to_string(number));
  EXPECT_EQ(Read(entry2), shelf);
  // The form list changes: the same paper is found again.
  AddSpoolerForm(W("Another (1 x 2)"), 150000, 200000);
  ReloadForms();
  // The number depends on the form's name, not on its place in the list, so a further form does
  // not disturb it.
  EXPECT_EQ(Read(entry2), shelf);
  ASSERT_TRUE(DeleteFormW(m_printer->Get(), const_cast<LPWSTR>(W("Shelf (150 x 200 mm)"))));
  ReloadForms();
  // No paper has the stored number any more, so the entry reads as undefined without having been
  // set.
  EXPECT_EQ(Read(entry2), "NotDefined");
  ASSERT_EQ(entry2.SetOption("NotDefined", &result), S_OK);
  ASSERT_EQ(m_container.GetModel(kModelKindDescription)->GetOption("MarginsEntry2_PaperSize", &stored), S_OK);
  EXPECT_STREQ(stored, "0");
}

TEST_F(PaperSizeOnSample, WatermarkPreviewNeverOffersTheCustomSize) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleMonoDriver, false));
  AddLocalForm(W("Card"), 90000, 139700);
  ReloadForms();
  auto& preview = m_owner.As<CFeature_wmPreviewPaperSize>("wmPreviewPaperSize");
  // Legal, Env10 and the custom size are missing. The width does not matter here: A3 and Tabloid
  // are offered although the device cannot print them.
  EXPECT_EQ(List(preview), (Strings{"A3", "A4", "A5", "B4", "B5", "Letter", "Tabloid", "Statement", "Executive",
                                    "EnvDL", KeyOf(W("Card"))}));
  EXPECT_EQ(Numbers(preview, "A4", "FormID"), std::vector<LONG>{9});
}


// The manager makes the paper-size family by feature name, the paper size by
// the core beneath.
TEST_F(PaperSizeOnSample, TheManagerMakesTheFamilyUnderUnidrv) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSampleMonoDriver, false));
  CheckManagerClasses(false);
}

TEST_F(PaperSizeOnSample, TheManagerMakesTheFamilyUnderPostScript) {
  ASSERT_NO_FATAL_FAILURE(Open(ottest::kSamplePsDriver, true));
  CheckManagerClasses(true);
}

// Runs the real manager instead of PaperOwner, whose table of classes has to agree with the
// manager's for the tests above to mean anything.
void PaperSizeOnSample::CheckManagerClasses(bool postScript) {
  {
    CDeviceModelMgr manager;
    // One core helper is set, and the manager derives the class of the paper size from it.
    if (postScript)
      manager.SetPsCoreHelper(m_ps.p);
    else
      manager.SetUniCoreHelper(m_uni.p);
    manager.SetDescriptionAccess(m_description);
    manager.SetPublicDevmode(Devmode());
    manager.SetPrivateDevmode(m_private.data());
    manager.SetPrinter(m_printer->Get());
    // Helper, description, both devmodes and printer are handed over before this call; the
    // features are looked up only afterwards.
    ASSERT_EQ(manager.Open(1), S_OK);
    const auto made = [&](const char* name) { return manager.FindFeature(name); };
    if (postScript) {
      EXPECT_NE(dynamic_cast<CFeature_PaperSize_PS*>(made("PaperSize")), nullptr);
    } else {
      EXPECT_NE(dynamic_cast<CFeature_PaperSize_Uni*>(made("PaperSize")), nullptr);
    }
    EXPECT_NE(dynamic_cast<CFeature_OutputPaperSize*>(made("OutputPaperSize")), nullptr);
    EXPECT_NE(dynamic_cast<CFeature_wmPreviewPaperSize*>(made("wmPreviewPaperSize")), nullptr);
    for (const char* name : {"CustomPageWidth", "CustomPageLength"}) {
      EXPECT_NE(dynamic_cast<CFeature_CustomSize*>(made(name)), nullptr) << name;
      // The size limits do not ask for an option update; the features that offer papers, checked
      // further down, do.
      EXPECT_EQ(UpdateFlag(*made(name)), 0) << name;
    }
    for (int i = 1; i <= 6; ++i) {
      const std::string name = "MarginsEntry" + std::to_string(i) + "_PaperSize";
      EXPECT_NE(dynamic_cast<CFeature_MarginsPaperSize*>(made(name.c_str())), nullptr) << name;
    }
    CFeature* booklet = made("BookletOutputPaperSize");
    ASSERT_NE(booklet, nullptr);
    // Compares the exact class. A dynamic_cast would also accept one of the derived paper
    // features.
    EXPECT_EQ(typeid(*booklet), typeid(CFeature_PaperSize_Common));
    for (const char* name : {"PaperSize", "OutputPaperSize", "wmPreviewPaperSize", "BookletOutputPaperSize"})
      EXPECT_EQ(UpdateFlag(*made(name)), 1) << name;
    // The manager hands the selection to the paper size.
    manager.SetEventKind(kLoadPrintingDefaults);
    std::vector<std::string> fixed;
    // Without the macro flag the sample's own macro would cut the list, and it would no longer
    // show that the selection reached the feature.
    ASSERT_EQ(Otpf::GetOptionNameVector(manager, "PaperSize", fixed, kPaperFixedForms | kPaperNoMacro), S_OK);
    EXPECT_EQ(fixed, kSampleFixed);
  }
}

}  // namespace
}  // namespace Otpf
