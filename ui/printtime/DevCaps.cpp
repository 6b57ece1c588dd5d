/*
 * Answers device-capability queries, from a cache when no model is loaded and from the model's
 * current options otherwise. GetCaps tries the long-term entry first, then a recent short-term one
 * or a fresh computation, while RefreshCaps recomputes and stores the long-term entry. The base
 * class holds this protocol; derived classes supply the computation, the entry's name and, for
 * list answers, its size. The list classes keep what they built in a member, so a call for the
 * count and a later one for the data on the same object agree.
 */
#include "ui/printtime/DevCaps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "pf/common/DriverInfo.h"
#include "pf/constraint/CstHandler.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/devmode/DevmodeEmulation.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otui {
namespace {

// The suffixes keep entries of one capability apart: DC_COLLATE is the short-term one,
// DC_COLLATE_LONGTIME the long-term one and DC_COLLATE_LOCALMACHINE the hardware value.
constexpr WCHAR kLongTermSuffix[] = W("_LONGTIME");
constexpr WCHAR kLocalMachineSuffix[] = W("_LOCALMACHINE");
// The constraints' action code of a hidden option.
constexpr DWORD kHideActionCode = 10;

// Stored paper answers also depend on the form database, so LoadLongTerm asks for an extra check
// on these three.
bool IsPaperIndex(WORD index) { return index == DC_PAPERS || index == DC_PAPERSIZE || index == DC_PAPERNAMES; }

// "DPI600", "DPI1200x600": the numbers of a "Resolution" keyword.
bool ParseResolution(const std::string& keyword, LONG& x, LONG& y) {
  // For "DPI1200x600" the first scan reads 1200 and sets used to 4, which leaves "x600"; the
  // second reads 600, so x is 1200 and y is 600.
  if (keyword.rfind("DPI", 0) != 0) return false;
  unsigned first = 0;
  unsigned second = 0;
  int used = 0;
  const char* rest = keyword.c_str() + 3;
  // The digit test is needed because %u also accepts blanks and a sign: "DPI-600" would otherwise
  // pass.
  if (std::sscanf(rest, "%u%n", &first, &used) != 1 || first == 0 || rest[0] < '0' || rest[0] > '9') return false;
  rest += used;
  if (*rest == 0) {
    // One number stands for both directions: "DPI600" is 600 by 600. A number too large for a LONG
    // is refused, and the caller then drops the values.
    x = y = static_cast<LONG>(first);
    return first <= 0x7FFFFFFF;
  }
  if (*rest != 'x' || rest[1] < '0' || rest[1] > '9') return false;
  ++rest;
  // The last test refuses text after the second number, as in "DPI600x600a".
  if (std::sscanf(rest, "%u%n", &second, &used) != 1 || second == 0 || rest[used] != 0) return false;
  if (first > 0x7FFFFFFF || second > 0x7FFFFFFF) return false;
  x = static_cast<LONG>(first);
  y = static_cast<LONG>(second);
  return true;
}

}  // namespace

void CopyNameToSlot(const WString& name, WCHAR* slot, size_t units) {
  if (units == 0) return;
  // One unit is kept for the terminator: a slot of 24 units takes at most 23 of the name.
  size_t length = std::min(name.size(), units - 1);
  // A high surrogate whose low half does not fit goes too.
  if (length > 0 && length < name.size() && name[length - 1] >= 0xD800 && name[length - 1] <= 0xDBFF) --length;
  // Clearing the whole slot ends the name and keeps leftover memory out of the caller's buffer.
  std::fill(slot, slot + units, u'\0');
  std::copy_n(name.data(), length, slot);
}

// The query protocol -----------------------------------------------------------

bool CDevCaps::GetCaps(WORD index, bool modelLoaded, void* output, LONG& result) {
  // With a model loaded this computes instead of reading. The steps below then serve the classes
  // whose long-term step answers false.
  if (LoadLongTerm(index, output, result, modelLoaded)) return true;
  if (CanUseCache(modelLoaded)) {
    WString name;
    // Without a model there is nothing to compute from, so a missing or outdated entry ends the
    // query with false.
    if (GetCacheName(index, name) && m_cache->IsRecent(name)) return LoadShortTerm(index, output, result);
    return false;
  }
  if (!Compute(index, output, result)) return false;
  if (m_cache != nullptr && WasComputed()) SaveShortTerm(index, output, result);
  return true;
}

bool CDevCaps::RefreshCaps(WORD index, DWORD target, bool onlyIfChanged) {
  // An unchanged capability counts as refreshed, so the stored entry stays as it is.
  if (onlyIfChanged && !IsChanged(index, target)) return true;
  LONG result = 0;
  return ComputeAndStore(index, nullptr, result, target);
}

// The base answer false means that there is no long-term computation; with a model loaded, GetCaps
// then goes on to Compute.
bool CDevCaps::ComputeAndStore(WORD, void*, LONG&, DWORD) { return false; }
bool CDevCaps::GetCacheName(WORD, WString&) { return false; }
// Size 0 fits an answer that is a plain number. Both save methods store nothing when such an
// answer comes with a buffer.
DWORD CDevCaps::GetDataSize(WORD, DWORD) { return 0; }

CapsDataSize CDevCaps::SizeOf(WORD index) {
  // The cache gets a function because the entry count is known only once the entry is read. It
  // captures this, so it must not outlive the object.
  return [this, index](DWORD count) { return GetDataSize(index, count); };
}

bool CDevCaps::LoadShortTerm(WORD index, void* output, LONG& result) {
  WString name;
  if (m_cache == nullptr || !GetCacheName(index, name)) return false;
  return m_cache->LoadFromUser(name, output, SizeOf(index), result);
}

bool CDevCaps::LoadLongTerm(WORD index, void* output, LONG& result, bool modelLoaded) {
  if (!CanUseCache(modelLoaded)) return ComputeAndStore(index, output, result, CDevCapsCache::kTargetUser);
  WString name;
  if (!GetCacheName(index, name)) return false;
  name += kLongTermSuffix;
  WString userKey;
  // Once a user key path exists its entry decides alone: a miss there does not fall back to the
  // printer's data.
  if (m_cache->GetUserKeyPath(userKey))
    return m_cache->LoadValidFromUser(userKey, name, IsPaperIndex(index), output, SizeOf(index), result);
  // Printer data carries no form check of its own in this call, so paper answers are refused here
  // when the forms have changed.
  if (IsPaperIndex(index) && !m_cache->IsFormDBUnchanged()) return false;
  return m_cache->LoadFromPrinterData(name, output, SizeOf(index), result);
}

void CDevCaps::SaveShortTerm(WORD index, const void* output, LONG count) {
  WString name;
  if (m_cache == nullptr || !GetCacheName(index, name)) return;
  const DWORD size = GetDataSize(index, static_cast<DWORD>(count));
  if (output != nullptr && size == 0) return;
  // The one case saved without a stamp is a call without a buffer whose answer replaces the
  // core's.
  const bool stamp = !(m_resultCode == Otpf::kDevCapsReplacesCoreAnswer && output == nullptr);
  m_cache->SaveToUser(name, static_cast<const BYTE*>(output), size, count, stamp);
}

bool CDevCaps::SaveLongTerm(WORD index, const void* data, LONG count, DWORD target) {
  if (m_cache == nullptr) return false;
  const DWORD size = GetDataSize(index, static_cast<DWORD>(count));
  if (data != nullptr && size == 0) return false;
  WString name;
  if (!GetCacheName(index, name)) return false;
  name += kLongTermSuffix;
  const auto* bytes = static_cast<const BYTE*>(data);
  // Here the entry counts as stored only with its stamp, while for the user target below the
  // result of copying the stamp is not looked at.
  if (target == CDevCapsCache::kTargetPrinterData)
    return m_cache->SaveToPrinterData(name, bytes, size, count) && m_cache->StampPrinterData(name);
  if (target == CDevCapsCache::kTargetUser) {
    if (!m_cache->SaveToUser(name, bytes, size, count, false)) return false;
    m_cache->CopyStampToUser(name);
    return true;
  }
  return false;
}

bool CDevCaps::IsChanged(WORD, DWORD) { return IsFlagOn("CapsOtherChanged"); }
// A loaded model is asked directly, so a stored answer cannot hide its current options.
bool CDevCaps::CanUseCache(bool modelLoaded) { return !modelLoaded && m_cache != nullptr; }

bool CDevCaps::CurrentOption(const char* feature, std::string& option) {
  if (m_manager == nullptr) return false;
  const char* current = nullptr;
  // On failure the caller's string stays untouched, and a null option counts as failure even when
  // the call succeeded.
  if (m_manager->GetOptionFromDevmode(nullptr, 0, feature, &current) != S_OK || current == nullptr) return false;
  option = current;
  return true;
}

bool CDevCaps::IsFlagOn(const char* flag) {
  std::string option;
  // A flag that cannot be read counts as off, so RefreshCaps with onlyIfChanged then keeps the
  // stored answer.
  return m_manager != nullptr && SUCCEEDED(m_manager->GetOptionString(flag, option)) && option == "On";
}

// Plain answers ------------------------------------------------------------------

bool CDevCap_Duplex::Compute(WORD, void*, LONG& result) {
  std::string option;
  if (!CurrentOption("DuplexOption", option)) return false;
  result = option == "True" ? 1 : 0;
  return true;
}

bool CDevCap_Duplex::ComputeAndStore(WORD index, void* output, LONG& result, DWORD target) {
  if (!Compute(index, output, result)) return false;
  // The save's result is ignored: the answer is right even when it could not be stored.
  if (m_cache != nullptr) SaveLongTerm(index, output, result, target);
  return true;
}

bool CDevCap_Duplex::GetCacheName(WORD, WString& name) {
  name = W("DC_DUPLEX");
  return true;
}

bool CDevCap_Staple::Compute(WORD, void*, LONG& result) {
  std::string option;
  // Without the option the method still returns true but leaves the result as the caller set it;
  // m_known records that nothing was computed.
  m_known = CurrentOption("Finisher", option);
  if (m_known) result = option == "None" ? 0 : 1;
  return true;
}

bool CDevCap_Staple::ComputeAndStore(WORD index, void* output, LONG& result, DWORD target) {
  if (!Compute(index, output, result)) return false;
  // An answer that was never computed is never stored.
  if (m_cache != nullptr && m_known) SaveLongTerm(index, output, result, target);
  return true;
}

bool CDevCap_Staple::GetCacheName(WORD, WString& name) {
  name = W("DC_STAPLE");
  return true;
}

bool CDevCap_ColorDevice::Compute(WORD, void*, LONG& result) {
  std::string option;
  m_known = CurrentOption("pfsst_ImagerType", option);
  // Any imager type other than "Mono" counts as colour.
  if (m_known) result = option == "Mono" ? 0 : 1;
  return true;
}

bool CDevCap_ColorDevice::GetCacheName(WORD, WString& name) {
  name = W("DC_COLORDEVICE");
  return true;
}

bool CDevCap_ColorDevice::LoadLongTerm(WORD index, void* output, LONG& result, bool modelLoaded) {
  WString name;
  // Unlike the base method this computes nothing when a model is loaded: it answers false, and
  // GetCaps goes on to Compute. The entry is looked for in the printer's data only.
  if (!CanUseCache(modelLoaded) || !GetCacheName(index, name)) return false;
  return m_cache->LoadFromPrinterData(name + kLongTermSuffix, output, SizeOf(index), result);
}

// Target and change flag are ignored: the value is recomputed on each call and goes to the
// printer's data. An unknown value is not stored, yet the refresh succeeds.
bool CDevCap_ColorDevice::RefreshCaps(WORD index, DWORD, bool) {
  LONG result = 0;
  if (!Compute(index, nullptr, result)) return false;
  WString name;
  if (m_cache == nullptr || !m_known || !GetCacheName(index, name)) return true;
  return m_cache->SaveToPrinterData(name + kLongTermSuffix, nullptr, 0, result);
}

bool CDevCap_CollateCaps::Compute(WORD, void*, LONG& result) {
  result = 1;
  return true;
}

bool CDevCap_CollateCaps_PS::GetCaps(WORD index, bool modelLoaded, void* output, LONG& result) {
  // Gives up before any cache is read, so no stored answer is returned without a model.
  if (!modelLoaded) return false;
  return CDevCaps::GetCaps(index, modelLoaded, output, result);
}

bool CDevCap_CollateCaps_PS::Compute(WORD, void*, LONG& result) {
  // The defaults stand in for options that cannot be read. As the hard disk starts as "True", a
  // model with none of the three answers 1; 0 needs all three to be "False".
  std::string spooling = "False";
  std::string hardDisk = "True";
  std::string ramDisk = "False";
  std::string option;
  if (CurrentOption("%MetafileSpooling", option)) spooling = option;
  if (CurrentOption("HardDisk", option)) hardDisk = option;
  if (CurrentOption("RamDisk", option)) ramDisk = option;
  result = spooling == "False" && hardDisk == "False" && ramDisk == "False" ? 0 : 1;
  return true;
}

// Leaves metafile spooling out: with spooling "True" and both disks "False", Compute gives 1 but
// this gives 0.
bool CDevCap_CollateCaps_PS::ComputeHardwareCollate(LONG& value) {
  std::string hardDisk = "True";
  std::string ramDisk = "False";
  std::string option;
  if (CurrentOption("HardDisk", option)) hardDisk = option;
  if (CurrentOption("RamDisk", option)) ramDisk = option;
  value = hardDisk == "False" && ramDisk == "False" ? 0 : 1;
  return true;
}

void CDevCap_CollateCaps_PS::SaveLocalMachine(WORD index, LONG value) {
  WString name;
  if (m_cache == nullptr || !GetCacheName(index, name)) return;
  name += kLocalMachineSuffix;
  // The stamp follows only a successful save, so it never vouches for a value that was not
  // written.
  if (m_cache->SaveToPrinterData(name, nullptr, 0, value)) m_cache->StampPrinterData(name);
}

bool CDevCap_CollateCaps_PS::ComputeAndStore(WORD index, void* output, LONG& result, DWORD target) {
  // Only the printer-data target also gets the hardware value, under its own name beside the
  // ordinary long-term entry.
  if (target == CDevCapsCache::kTargetPrinterData) {
    LONG value = 0;
    ComputeHardwareCollate(value);
    if (m_cache != nullptr) SaveLocalMachine(index, value);
  }
  if (!Compute(index, output, result)) return false;
  if (m_cache != nullptr) SaveLongTerm(index, output, result, target);
  return true;
}

bool CDevCap_CollateCaps_PS::GetCacheName(WORD, WString& name) {
  name = W("DC_COLLATE");
  return true;
}

bool CDevCap_TrueType::Compute(WORD, void*, LONG& result) {
  result = DCTT_BITMAP | DCTT_DOWNLOAD | DCTT_SUBDEV;
  return true;
}

bool CDevCap_OrientationCaps::Compute(WORD, void*, LONG& result) {
  // The result is the angle in degrees by which portrait is turned to give landscape.
  result = 90;
  return true;
}

bool CDevCap_NupCaps::Compute(WORD, void* output, LONG& result) {
  // The buffer receives the list of supported page counts, here the single entry 1, and the result
  // is the list's length.
  if (output != nullptr) {
    const DWORD one = 1;
    std::memcpy(output, &one, sizeof one);
  }
  result = 1;
  return true;
}

// Resolutions ----------------------------------------------------------------------

bool CDevCap_EnumResolutions::BuildResolutionList() {
  if (!m_resolutions.empty()) return true;
  std::vector<std::string> options;
  if (m_manager == nullptr || FAILED(Otpf::GetOptionNameVector(*m_manager, "Resolution", options, 0))) return false;
  // The list is built aside, so a refused option leaves the member empty and no later call sees
  // half a list.
  std::vector<Resolution> resolutions;
  for (const std::string& option : options) {
    Resolution resolution{};
    // An option whose keyword names no dots ("Draft", "Fine") has its dots
    // only in the core's record of it, which the core reads itself: the
    // whole question is left to the core rather than answered without it.
    if (!ParseResolution(option, resolution.x, resolution.y)) return false;
    resolutions.push_back(resolution);
  }
  m_resolutions = std::move(resolutions);
  return true;
}

void CDevCap_EnumResolutions::CopyResolutions(void* output) {
  // The caller's buffer must hold the whole list. The test avoids passing memcpy the pointer of an
  // empty vector, which may be null.
  if (!m_resolutions.empty()) std::memcpy(output, m_resolutions.data(), m_resolutions.size() * sizeof(Resolution));
}

bool CDevCap_EnumResolutions::Compute(WORD, void* output, LONG& result) {
  if (!BuildResolutionList()) return false;
  if (output != nullptr) CopyResolutions(output);
  result = static_cast<LONG>(m_resolutions.size());
  return true;
}

bool CDevCap_EnumResolutions::GetCacheName(WORD, WString& name) {
  name = W("DC_ENUMRESOLUTIONS");
  return true;
}

bool CDevCap_EnumResolutions::LoadLongTerm(WORD index, void* output, LONG& result, bool modelLoaded) {
  WString name;
  // With a model loaded this answers false, so GetCaps computes the list and can keep it as a
  // short-term entry.
  if (!CanUseCache(modelLoaded) || !GetCacheName(index, name)) return false;
  return m_cache->LoadFromPrinterData(name + kLongTermSuffix, output, SizeOf(index), result);
}

bool CDevCap_EnumResolutions::RefreshCaps(WORD index, DWORD, bool) {
  LONG count = 0;
  if (!Compute(index, nullptr, count)) return false;
  WString name;
  if (m_cache == nullptr || !GetCacheName(index, name)) return true;
  // The first Compute only counts, and its count sizes this buffer. GetDataSize must allow a full
  // Resolution for each entry, since CopyResolutions writes them all. An empty list ends as a
  // failed refresh.
  std::vector<BYTE> buffer(GetDataSize(index, static_cast<DWORD>(count)));
  if (buffer.empty()) return false;
  CopyResolutions(buffer.data());
  return m_cache->SaveToPrinterData(name + kLongTermSuffix, buffer.data(), static_cast<DWORD>(buffer.size()), count);
}

// Extents ----------------------------------------------------------------------------

bool CDevCap_xxxExtentCaps::GetPaperDimension(const std::string& option, SIZE& dimension) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  // The attribute must be exactly two 32-bit numbers, width before height. They are copied out
  // bytewise because the data need not be aligned.
  if (m_manager == nullptr ||
      m_manager->GetOptionAttribute("PaperSize", option.c_str(), "PaperDimension", &type, &data, &size) != S_OK ||
      data == nullptr || size != 8)
    return false;
  int32_t values[2];
  std::memcpy(values, data, sizeof values);
  dimension.cx = RoundToTenthsOfMillimetre(values[0]);
  dimension.cy = RoundToTenthsOfMillimetre(values[1]);
  return true;
}

void CDevCap_xxxExtentCaps::AddDimensions(const std::vector<std::string>& options) {
  for (const std::string& option : options) {
    SIZE dimension{};
    // A paper without a usable dimension is left out and does not spoil the rest.
    if (GetPaperDimension(option, dimension)) m_dimensions.push_back(dimension);
  }
}

bool CDevCap_xxxExtentCaps::BuildDimensionList() {
  if (!m_dimensions.empty()) return true;
  std::vector<std::string> options;
  if (m_manager == nullptr || FAILED(Otpf::GetOptionNameVector(*m_manager, "PaperSize", options, 1))) return false;
  AddDimensions(options);
  return true;
}

// Width and length are maximised separately, so the pair may match no single paper. From 2100 x
// 2970 and 2159 x 2794 come width 2159 and length 2970, packed with the length in the high word as
// 0x0B9A086F.
DWORD CDevCap_xxxExtentCaps::GetMaxExtent() {
  WORD width = 0;
  WORD length = 0;
  for (const SIZE& dimension : m_dimensions) {
    width = std::max(width, static_cast<WORD>(dimension.cx));
    length = std::max(length, static_cast<WORD>(dimension.cy));
  }
  return static_cast<DWORD>(length) << 16 | width;
}

DWORD CDevCap_xxxExtentCaps::GetMinExtent() {
  // Starting at the largest WORD lets the first paper replace both values. The same two papers
  // give width 2100 and length 2794, packed as 0x0AEA0834.
  WORD width = 0xFFFF;
  WORD length = 0xFFFF;
  for (const SIZE& dimension : m_dimensions) {
    width = std::min(width, static_cast<WORD>(dimension.cx));
    length = std::min(length, static_cast<WORD>(dimension.cy));
  }
  return static_cast<DWORD>(length) << 16 | width;
}

bool CDevCap_xxxExtentCaps::Compute(WORD index, void*, LONG& result) {
  if (!BuildDimensionList()) return false;
  result = static_cast<LONG>(index == DC_MAXEXTENT ? GetMaxExtent() : GetMinExtent());
  return true;
}

bool CDevCap_xxxExtentCaps::ComputeAndStore(WORD index, void* output, LONG& result, DWORD target) {
  const bool answered = Compute(index, output, result);
  if (!answered || m_cache == nullptr) return answered;
  // The extents write nothing to the caller's buffer: only the values are kept.
  return SaveLongTerm(DC_MAXEXTENT, nullptr, static_cast<LONG>(GetMaxExtent()), target) &&
         SaveLongTerm(DC_MINEXTENT, nullptr, static_cast<LONG>(GetMinExtent()), target);
}

bool CDevCap_xxxExtentCaps::GetCacheName(WORD index, WString& name) {
  name = index == DC_MAXEXTENT ? W("DC_MAXEXTENT") : W("DC_MINEXTENT");
  return true;
}

bool CDevCap_xxxExtentCaps::IsChanged(WORD, DWORD) { return IsFlagOn("CapsExtentChanged"); }

// Bins ------------------------------------------------------------------------------------

bool CDevCap_InputBinCaps::GetBinNumber(const std::string& option, WORD& number) {
  std::vector<std::string> values;
  if (m_manager == nullptr || FAILED(m_manager->GetOptionAttributeValues("InputBin", option, "*DdmMap:", values)) ||
      values.empty() || values.front().empty())
    return false;
  const std::string& text = values.front();
  // "0x10F" skips the prefix and reads 271 in base 16; all else is read in base 10, so "010" is 10
  // and not octal 8.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  // Refuses text after the number and values that do not fit a WORD, such as 65536.
  if (end == nullptr || *end != 0 || value > 0xFFFF) return false;
  number = static_cast<WORD>(value);
  return true;
}

std::vector<std::pair<DWORD, DWORD>> CDevCap_InputBinCaps::GetEmulatedBinMap() {
  const Otpf::DevmodeEmulationConfig* table = m_manager->GetPreConfig();
  // Owns a table loaded here and must live as long as the table pointer is used; one from
  // GetPreConfig is only borrowed.
  Otpf::DevmodeEmulationConfigPtr loaded;
  if (table == nullptr) {
    const WString path = Otpf::FindDependentFile(m_manager->GetPrinter(), W(".cfg"));
    if (!path.empty()) loaded = Otpf::LoadDevmodeEmulationConfig(path.c_str());
    table = loaded.get();
  }
  std::string emulation;
  // Without an active emulation the map is empty, and AddBinOptions lists the bins under their own
  // numbers.
  if (table == nullptr || table->present != 1 || !CurrentOption("DevmodeEmulation", emulation) || emulation != "On")
    return {};
  return Otpf::GetDmeRemappedBins(table);
}

void CDevCap_InputBinCaps::RemoveHiddenBins() {
  // The description the model was opened over.
  Otpf::CDeviceDescription_PlugIn* description = m_manager->GetDescriptionAccess();
  if (description == nullptr) return;
  const std::unique_ptr<Otpf::CCstHandler> handler = Otpf::CCstHandler::Create(description, m_manager);
  if (!handler) return;
  Otpf::CCstOptionsInfo states;
  handler->CollectOptionStates(0, 0, "InputBin", states);
  for (const Otpf::CstOptionEntry& entry : states.GetList()) {
    WORD hidden = 0;
    // A hidden option without a readable number is skipped, since removal goes by number.
    if (entry.code != kHideActionCode || !GetBinNumber(entry.option, hidden)) continue;
    std::erase_if(m_bins, [hidden](const Bin& bin) { return bin.number == hidden; });
  }
}

void CDevCap_InputBinCaps::AddBinOptions(const std::vector<std::string>& options, std::vector<Bin>& bins) {
  std::string method;
  // The form source is added before the trays, so it leads the list.
  if (CurrentOption("PaperTraySelectionMethod", method) && method != "Application") {
    // A description without the form source's own name calls the bin by
    // the choice that makes it ("By the driver's settings"): an
    // application never gets a bin without a name.
    WString name;
    if (!Otpf::GetOptionDisplayNameString(*m_manager, "DefaultSource", "FormSource", name) || name.empty())
      if (!Otpf::GetOptionDisplayNameString(*m_manager, "PaperTraySelectionMethod", method, name)) name.clear();
    if (!name.empty()) bins.push_back({static_cast<WORD>(DMBIN_FORMSOURCE), name});
  }
  const std::vector<std::pair<DWORD, DWORD>> map = GetEmulatedBinMap();
  std::vector<Bin> plain;
  for (const std::string& option : options) {
    Bin bin{};
    // A bin needs both a number and a display name to be listed.
    if (GetBinNumber(option, bin.number) && Otpf::GetOptionDisplayNameString(*m_manager, "InputBin", option, bin.name))
      plain.push_back(bin);
  }
  // The bins that applications see under their emulated numbers, in the
  // order the options come: a bin the map renumbers is listed under its
  // emulated number only, not a second time under its own, and a bin whose
  // own number the map gives another is left to that one.
  for (const Bin& bin : plain) {
    bool renumbered = false;
    // With the map entry 1 to 257, bin 1 is listed as 257 and a bin whose own number is 257 is
    // dropped. The loop does not stop at a match, so a bin mapped twice is listed under both
    // numbers.
    for (const auto& entry : map)
      if (entry.first == bin.number) {
        bins.push_back({static_cast<WORD>(entry.second), bin.name});
        renumbered = true;
      }
    if (!renumbered &&
        std::none_of(map.begin(), map.end(), [&](const auto& entry) { return entry.second == bin.number; }))
      bins.push_back(bin);
  }
}

bool CDevCap_InputBinCaps::BuildBinList() {
  if (!m_bins.empty()) return true;
  std::vector<std::string> options;
  if (m_manager == nullptr || FAILED(Otpf::GetOptionNameVector(*m_manager, "InputBin", options, 0))) return false;
  AddBinOptions(options, m_bins);
  // Hidden bins must go before names are made unique: a hidden bin standing first would otherwise
  // push out a visible one of the same name and then vanish itself.
  RemoveHiddenBins();
  // Applications offer the bins by name: one name stands for one bin.
  std::vector<Bin> named;
  for (const Bin& bin : m_bins)
    if (std::none_of(named.begin(), named.end(), [&](const Bin& kept) { return kept.name == bin.name; }))
      named.push_back(bin);
  m_bins = std::move(named);
  return true;
}

void CDevCap_InputBinCaps::CopyBinIds(void* output) {
  // Numbers and names are written in the order of m_bins, so entry n of one answer belongs to
  // entry n of the other.
  auto* out = static_cast<BYTE*>(output);
  for (const Bin& bin : m_bins) {
    std::memcpy(out, &bin.number, sizeof bin.number);
    out += sizeof bin.number;
  }
}

void CDevCap_InputBinCaps::CopyBinNames(void* output) {
  auto* out = static_cast<WCHAR*>(output);
  for (const Bin& bin : m_bins) {
    CopyNameToSlot(bin.name, out, kBinNameSlot);
    out += kBinNameSlot;
  }
}

void CDevCap_InputBinCaps::CopyAnswer(WORD index, void* output) {
  // A null buffer asks for the count alone.
  if (output == nullptr) return;
  if (index == DC_BINS) CopyBinIds(output);
  if (index == DC_BINNAMES) CopyBinNames(output);
}

bool CDevCap_InputBinCaps::Compute(WORD index, void* output, LONG& result) {
  if (!BuildBinList()) return false;
  CopyAnswer(index, output);
  result = static_cast<LONG>(m_bins.size());
  return true;
}

bool CDevCap_InputBinCaps::ComputeAndStore(WORD index, void* output, LONG& result, DWORD target) {
  if (!Compute(index, output, result)) return false;
  if (m_cache == nullptr) return true;
  // Stores numbers and names together whichever was asked for, so that the two entries stay in
  // step. With no bins the buffer is empty and nothing is stored; a failed save stops the loop but
  // leaves the answer valid.
  for (const WORD each : {DC_BINS, DC_BINNAMES}) {
    std::vector<BYTE> buffer(GetDataSize(each, static_cast<DWORD>(result)));
    if (buffer.empty()) break;
    CopyAnswer(each, buffer.data());
    if (!SaveLongTerm(each, buffer.data(), result, target)) break;
  }
  return true;
}

bool CDevCap_InputBinCaps::GetCacheName(WORD index, WString& name) {
  name = index == DC_BINS ? W("DC_BINS") : W("DC_BINNAMES");
  return true;
}

DWORD CDevCap_InputBinCaps::GetDataSize(WORD index, DWORD count) {
  // Three bins need 6 bytes for the numbers; names take a full fixed slot each, however short they
  // are.
  return index == DC_BINS ? 2 * count : static_cast<DWORD>(kBinNameSlot * sizeof(WCHAR)) * count;
}

bool CDevCap_InputBinCaps::IsChanged(WORD, DWORD) { return IsFlagOn("CapsInputBinsChanged"); }

}  // namespace Otui
