/*
 * Translates numbered print-quality items to and from the text options of the device model: toner
 * saving, colour temperature, gamma, negative image, colour matching mode, densities, stamp scale
 * and gradation. Each adapter checks the id, reads or writes options for the given devmode and
 * converts between option and number, mostly through the constant tables at the top. Some results
 * depend on a second setting, such as the page language, the toner levels on offer or the model
 * group, which is read anew on each call. The adapters here keep no option values between calls.
 */
#include "pf/ddm/DdmAdpt_Quality.h"

#include <algorithm>
#include <array>
#include <string>

#include "pf/description/ModelId.h"
#include "pf/model/DeviceModelMgr.h"

namespace Otpf {

namespace {

constexpr WORD kTonerSaveOn = 0x528;
constexpr WORD kTonerSaveLevel = 0x720F;
constexpr WORD kColorTemperature = 0x11F;
constexpr WORD kGammaCorrection = 0x120;
constexpr WORD kNegativeImage = 0x721F;
constexpr WORD kIcmMode = 0x125;
constexpr WORD kStampScale = 0x740;
constexpr WORD kGradationEnhance = 0x556;

constexpr char kTonerFeature[] = "TonerSave";

// "On" without a level reads as the middle level.
constexpr DdmOptionValue kTonerLevelsRead[] = {{"Light", 1}, {"Lighter", 2}, {"Lightest", 3}, {"On", 2}};
// Leaves out "On", so writing level 2 gives "Lighter". Level 0 has no row either; the write turns
// a number that is not found into "Off".
constexpr DdmOptionValue kTonerLevelsWrite[] = {{"Light", 1}, {"Lighter", 2}, {"Lightest", 3}};

// The row order of this table and the next is also the order in which the values are listed to
// callers.
constexpr DdmOptionValue kColorTemperatures[] = {{"5000K", 0}, {"6500K", 1}, {"9300K", 2}};
constexpr DdmOptionValue kGammas[] = {{"Lightest", 0}, {"Light", 1}, {"Standard", 2}, {"Dark", 3}, {"Darkest", 4}};

constexpr LONG kIcmGeneral = 2;
// 2 is missing on purpose: it is kIcmGeneral, and a number not found here selects the General
// mode.
constexpr DdmOptionValue kIcmAdjustments[] = {
    {"CMSAdjustment", 1}, {"ICMAdjustment", 3}, {"ComplementaryColorConversion", 4}};

struct DensityItem {
  WORD id;
  const char* feature;
  // Where the item's lane starts in the value: bit 0 for low, 8 for middle and 16 for high
  // density.
  int shift;
};
constexpr DensityItem kDensities[] = {
    {0x188, "LowDensity_Cyan", 0},     {0x189, "MiddleDensity_Cyan", 8},     {0x18A, "HighDensity_Cyan", 16},
    {0x18B, "LowDensity_Magenta", 0},  {0x18C, "MiddleDensity_Magenta", 8},  {0x18D, "HighDensity_Magenta", 16},
    {0x18E, "LowDensity_Yellow", 0},   {0x18F, "MiddleDensity_Yellow", 8},   {0x190, "HighDensity_Yellow", 16},
    {0x191, "LowDensity_Black", 0},    {0x192, "MiddleDensity_Black", 8},    {0x193, "HighDensity_Black", 16},
};
// Steps -3 to 3 as one-hot bits of a lane; 0 is the middle bit.
constexpr DdmOptionValue kDensitySteps[] = {{"-3", 1}, {"-2", 2}, {"-1", 4}, {"1", 16}, {"2", 32}, {"3", 64}};
constexpr DdmOptionValue kDensityMiddle{"0", 8};
// Seven steps, hence seven bits, although the lanes lie eight bits apart.
constexpr int kLaneBits = 7;

// Checked while compiling: row i must have id 0x188 + i and the shifts 0, 8, 16 in turn. Row 5,
// for example, is 0x18D with 5 % 3 = 2 and so shift 16. A row added or moved out of order stops
// the build.
constexpr bool DensityIdsConsecutive() {
  for (size_t i = 0; i < std::size(kDensities); ++i) {
    if (kDensities[i].id != 0x188 + i || kDensities[i].shift != static_cast<int>(i % 3) * 8) return false;
  }
  return true;
}
static_assert(DensityIdsConsecutive());

// Returns a pointer into the constant table, or null for an id that is not a density; callers use
// the null as their id check.
const DensityItem* FindDensity(WORD id) {
  const auto it = std::find_if(std::begin(kDensities), std::end(kDensities), [&](const DensityItem& d) { return d.id == id; });
  return it != std::end(kDensities) ? &*it : nullptr;
}

void AppendTable(std::vector<LONG>& values, std::span<const DdmOptionValue> table) {
  for (const DdmOptionValue& entry : table) values.push_back(entry.value);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

CDdmAdpt_TonerSave::CDdmAdpt_TonerSave(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmPickOne, 4) {}

void CDdmAdpt_TonerSave::GetIds(std::vector<WORD>& ids) {
  ids.push_back(kTonerSaveOn);
  ids.push_back(kTonerSaveLevel);
}

// Both items come from the one TonerSave option. "Lightest" reads as on = 1 and level = 3, "Off"
// as 0 and 0. An unlisted option counts as on, with level 0.
HRESULT CDdmAdpt_TonerSave::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  std::string option;
  if ((id != kTonerSaveOn && id != kTonerSaveLevel) || value == nullptr ||
      FAILED(ReadOption(devmode, size, kTonerFeature, option))) {
    return E_FAIL;
  }
  if (id == kTonerSaveOn) {
    *value = option != "Off" ? 1 : 0;
  } else {
    const DdmOptionValue* level = FindDdmOption(kTonerLevelsRead, option);
    *value = level != nullptr ? level->value : 0;
  }
  return S_OK;
}

// What is written depends on pfsst_TonerSave: with "Off" the switch writes plain "On", and the
// level item takes effect just when it is "On". S_OK also covers the cases in which there is
// nothing to write.
HRESULT CDdmAdpt_TonerSave::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id != kTonerSaveOn && id != kTonerSaveLevel) return E_FAIL;
  std::string levels;
  // Cleared when unreadable, so it matches neither "On" nor "Off" below: the level is then
  // ignored, and the switch goes by the current state.
  if (FAILED(ReadOption(devmode, size, "pfsst_TonerSave", levels))) levels.clear();
  LONG on = -1;  // unreadable: neither on nor off
  if (FAILED(ReadItem(devmode, size, kTonerSaveOn, &on))) on = -1;
  const char* option = nullptr;
  if (id == kTonerSaveOn) {
    if (value == 0) {
      option = "Off";
    } else if (levels == "Off") {
      option = "On";
    } else if (on == 0) {
      // From "Lightest", writing 1 finds the item already on and leaves the level alone; from
      // "Off" it gives "Lighter". An unreadable state, -1, writes nothing.
      option = "Lighter";  // switched on at the middle level; a level already chosen stays
    }
  } else if (levels == "On") {
    const DdmOptionValue* level = FindDdmValue(kTonerLevelsWrite, value);
    // 3 gives "Lightest"; 0 and numbers outside the table turn toner saving off.
    option = level != nullptr ? level->option : "Off";
  }
  if (option != nullptr) WriteOption(devmode, size, kTonerFeature, option);
  return S_OK;
}

bool CDdmAdpt_TonerSave::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id == kTonerSaveOn) {
    Append(values, {0, 1});
  } else if (id == kTonerSaveLevel) {
    Append(values, {0, 1, 2, 3});
  } else {
    return false;
  }
  return true;
}

// The feature names are kept as pointers, so they have to outlive the adapter. The two derived
// adapters pass string literals and tables of static duration.
CDdmAdpt_PdlFeatureTable::CDdmAdpt_PdlFeatureTable(IDeviceModelMgr* manager, WORD id, const char* psFeature,
                                                   const char* otherFeature, std::span<const DdmOptionValue> table)
    : CDdmSingleItemAdapter(manager, kDdmPickOne, 4, id),
      m_psFeature(psFeature),
      m_otherFeature(otherFeature),
      m_table(table) {}

// Picks the feature by the PDLKind of the devmode at hand, so reads and writes of the same devmode
// meet in the same feature. The output pointer is set on success alone.
HRESULT CDdmAdpt_PdlFeatureTable::Feature(const DEVMODEW* devmode, DWORD size, const char** feature) {
  std::string kind;
  if (FAILED(ReadOption(devmode, size, "PDLKind", kind))) return E_FAIL;
  *feature = kind == "PS" ? m_psFeature : m_otherFeature;
  return S_OK;
}

HRESULT CDdmAdpt_PdlFeatureTable::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  const char* feature = nullptr;
  std::string option;
  if (id != Id() || value == nullptr || FAILED(Feature(devmode, size, &feature)) ||
      FAILED(ReadOption(devmode, size, feature, option))) {
    return E_FAIL;
  }
  const DdmOptionValue* entry = FindDdmOption(m_table, option);
  // An option outside the table is an error here, and the caller's value stays as it was.
  if (entry == nullptr) return E_FAIL;
  *value = entry->value;
  return S_OK;
}

// For the colour temperature, 1 writes "6500K" to RGBColorTemperature when PDLKind is PS and to
// ProColorTemperature otherwise. A number without a row fails before anything is written.
HRESULT CDdmAdpt_PdlFeatureTable::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  const char* feature = nullptr;
  if (id != Id() || FAILED(Feature(devmode, size, &feature))) return E_FAIL;
  const DdmOptionValue* entry = FindDdmValue(m_table, value);
  return entry != nullptr ? WriteOption(devmode, size, feature, entry->option) : E_FAIL;
}

bool CDdmAdpt_PdlFeatureTable::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != Id()) return false;
  AppendTable(values, m_table);
  return true;
}

CDdmAdpt_ColorTemperature::CDdmAdpt_ColorTemperature(IDeviceModelMgr* manager)
    : CDdmAdpt_PdlFeatureTable(manager, kColorTemperature, "RGBColorTemperature", "ProColorTemperature",
                               kColorTemperatures) {}

CDdmAdpt_GammaCorrection::CDdmAdpt_GammaCorrection(IDeviceModelMgr* manager)
    : CDdmAdpt_PdlFeatureTable(manager, kGammaCorrection, "RGBGammaCorrection", "ProGammaCorrection", kGammas) {}

CDdmAdpt_NegativeImage::CDdmAdpt_NegativeImage(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmPickOne, 4, kNegativeImage) {}

// Offers the item for a "Mono" imager alone; without a manager or a readable imager type no id is
// added. The reads and writes below do not repeat this check.
void CDdmAdpt_NegativeImage::GetIds(std::vector<WORD>& ids) {
  std::string imager;
  if (Manager() != nullptr && Manager()->GetOptionString("pfsst_ImagerType", imager) == S_OK && imager == "Mono")
    ids.push_back(kNegativeImage);
}

HRESULT CDdmAdpt_NegativeImage::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  std::string option;
  if (id != Id() || value == nullptr || FAILED(ReadOption(devmode, size, "NegativeImage", option))) return E_FAIL;
  *value = option == "True" ? 1 : 0;
  return S_OK;
}

HRESULT CDdmAdpt_NegativeImage::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id != Id()) return E_FAIL;
  // 1 alone means "True"; other numbers, not just 0, write "False".
  return WriteOption(devmode, size, "NegativeImage", value == 1 ? "True" : "False");
}

bool CDdmAdpt_NegativeImage::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != Id()) return false;
  Append(values, {1, 0});
  return true;
}

CDdmAdpt_ICMMode::CDdmAdpt_ICMMode(IDeviceModelMgr* manager) : CDdmSingleItemAdapter(manager, kDdmPickOne, 4, kIcmMode) {}

// Two features make up one number: "General" alone is 2, while "Expert" takes its number from
// ImageAdjustmentMode. Because some cases return S_OK without setting the value, callers have to
// initialise it first.
HRESULT CDdmAdpt_ICMMode::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  std::string mode;
  if (id != Id() || value == nullptr || FAILED(ReadOption(devmode, size, "GraphicsMode", mode)) || mode.empty()) {
    return E_FAIL;
  }
  if (mode == "General") {
    *value = kIcmGeneral;
    return S_OK;
  }
  // Another mode, or an adjustment outside the table, keeps the value.
  if (mode != "Expert") return S_OK;
  std::string adjustment;
  if (FAILED(ReadOption(devmode, size, "ImageAdjustmentMode", adjustment)) || adjustment.empty()) return E_FAIL;
  if (const DdmOptionValue* entry = FindDdmOption(kIcmAdjustments, adjustment)) *value = entry->value;
  return S_OK;
}

HRESULT CDdmAdpt_ICMMode::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id != Id()) return E_FAIL;
  const DdmOptionValue* entry = FindDdmValue(kIcmAdjustments, value);
  // Reached by 2 and by numbers outside the table. ImageAdjustmentMode keeps its last setting,
  // which reads ignore while the mode is "General".
  if (entry == nullptr) return WriteOption(devmode, size, "GraphicsMode", "General");
  // The adjustment counts just in Expert mode, so the mode is switched as well: 3 gives "Expert"
  // and then "ICMAdjustment". The result returned is that of the adjustment's write.
  WriteOption(devmode, size, "GraphicsMode", "Expert");
  return WriteOption(devmode, size, "ImageAdjustmentMode", entry->option);
}

bool CDdmAdpt_ICMMode::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != Id()) return false;
  Append(values, {1, 2, 3, 4});
  return true;
}

CDdmAdpt_FixedQuality::CDdmAdpt_FixedQuality(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmInteger, 4) {}

void CDdmAdpt_FixedQuality::GetIds(std::vector<WORD>& ids) {
  for (const DensityItem& density : kDensities) ids.push_back(density.id);
}

// The step becomes one bit in the item's lane: "2" for 0x18A is 32 << 16 = 2097152.
HRESULT CDdmAdpt_FixedQuality::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  const DensityItem* density = FindDensity(id);
  std::string option;
  LONG step = 0;
  if (density == nullptr || value == nullptr || FAILED(ReadOption(devmode, size, density->feature, option))) {
    return E_FAIL;
  }
  // A text that is no number counts as step 0, and a step outside -3 to 3 finds no row; both end
  // up as the middle bit.
  if (!ParseScaledDecimal(option, 1, &step)) step = 0;
  const DdmOptionValue* bit = FindDdmOption(kDensitySteps, std::to_string(step));
  *value = (bit != nullptr ? bit->value : kDensityMiddle.value) << density->shift;
  return S_OK;
}

HRESULT CDdmAdpt_FixedQuality::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  const DensityItem* density = FindDensity(id);
  if (density == nullptr) return E_FAIL;
  // The reverse of the read: 2097152 >> 16 = 32 gives "2". A lane with no bit or several bits set
  // matches no row and writes "0".
  const DdmOptionValue* step = FindDdmValue(kDensitySteps, value >> density->shift);
  return WriteOption(devmode, size, density->feature, step != nullptr ? step->option : kDensityMiddle.option);
}

bool CDdmAdpt_FixedQuality::GetValueList(WORD id, std::vector<LONG>& values) {
  const DensityItem* density = FindDensity(id);
  if (density == nullptr) return false;
  // Lists the seven steps from -3 up, moved into the lane: for 0x189 that is 256 to 16384.
  for (int bit = 0; bit < kLaneBits; ++bit) values.push_back(LONG{1} << (bit + density->shift));
  return true;
}

CDdmAdpt_StampScale::CDdmAdpt_StampScale(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmInteger, 4, kStampScale) {}

HRESULT CDdmAdpt_StampScale::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  std::string option;
  if (id != Id() || value == nullptr || FAILED(ReadOption(devmode, size, "wmScale", option))) return E_FAIL;
  return ParseScaledDecimal(option, 10, value) ? S_OK : E_FAIL;
}

HRESULT CDdmAdpt_StampScale::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id != Id()) return E_FAIL;
  // The item counts in tenths and the option in whole units: 500 is stored as "50". Integer
  // division drops the last digit, so 505 is stored as "50" too.
  return WriteOption(devmode, size, "wmScale", std::to_string(value / 10).c_str());
}

CDdmAdpt_GradationEnhance::CDdmAdpt_GradationEnhance(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmPickOne, 4, kGradationEnhance) {}

// An unreadable model id counts as 0, so the group test still gives an answer and neither the read
// nor the write fails because of it.
bool CDdmAdpt_GradationEnhance::ModelInGroup(const DEVMODEW* devmode, DWORD size) {
  LONG model = 0;
  if (FAILED(ReadItem(devmode, size, kModelIdItem, &model))) model = 0;
  return IsModelIdInGroup(ModelGroupOf(static_cast<UINT32>(model)));
}

// Models in the group use the opposite sense: "On" reads 0 there and 1 elsewhere. The comparison
// works as an exclusive or of option and group.
HRESULT CDdmAdpt_GradationEnhance::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  std::string option;
  if (id != Id() || value == nullptr || FAILED(ReadOption(devmode, size, "GradationCorrection", option))) {
    return E_FAIL;
  }
  *value = (option == "On") != ModelInGroup(devmode, size) ? 1 : 0;
  return S_OK;
}

HRESULT CDdmAdpt_GradationEnhance::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id != Id()) return E_FAIL;
  const bool inGroup = ModelInGroup(devmode, size);
  // Mirrors the read: "On" needs 0 inside the group and 1 outside it. Other numbers give "Off", so
  // writing 5 reads back as 1 in the group and as 0 outside.
  const bool on = (inGroup && value == 0) || (!inGroup && value == 1);
  return WriteOption(devmode, size, "GradationCorrection", on ? "On" : "Off");
}

bool CDdmAdpt_GradationEnhance::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != Id()) return false;
  Append(values, {0, 1});
  return true;
}

}  // namespace Otpf
