/*
 * Keeps the tray option and the core's "InputSlot" in step, in the current settings and inside a
 * devmode, unless the container has the Uni core. Each operation runs the base class first and
 * goes on only after S_OK. On a read the slot leads: a tray that does not match is replaced by one
 * that maps to the slot, and only if there is none is the slot changed. On a write the tray leads.
 * The second class puts the devmode's form source ahead of the stored option.
 */
#include "pf/model/Feature_InputBin.h"

#include <algorithm>
#include <list>

#include "pf/model/ConstraintMacroEntry.h"
#include "pf/model/DeviceModelContainer.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {
namespace {

constexpr char kInputSlot[] = "InputSlot";
constexpr char kHcfMacro[] = "@CM_InputBin_CannotSelectWhen_HCFTray";

}  // namespace

// Without a container the answer is false too, and the base class's results then pass through
// unchanged.
bool CFeature_InputBin::FollowsSlot() const { return Container() != nullptr && !Container()->IsUniCore(); }

HRESULT CFeature_InputBin::GetOptionRaw(const char** option) {
  const HRESULT hr = CFeature_PlugIn::GetOptionRaw(option);
  if (hr != S_OK || !FollowsSlot()) return hr;
  if (option != nullptr && !IsBinConsistent(*option)) SyncBinFromSlot(option);
  return S_OK;
}

HRESULT CFeature_InputBin::GetOptionFromDevmodeRaw(const DEVMODEW* devmode, DWORD devmodeSize, const char** option) {
  const HRESULT hr = CFeature_PlugIn::GetOptionFromDevmodeRaw(devmode, devmodeSize, option);
  if (hr != S_OK || !FollowsSlot()) return hr;
  // The devmode is corrected in place; the caller's copy is the one it
  // handed in.
  if (option != nullptr && !IsBinConsistentInDevmode(devmode, devmodeSize, *option))
    SyncBinFromSlotInDevmode(const_cast<DEVMODEW*>(devmode), devmodeSize, *option);
  return S_OK;
}

HRESULT CFeature_InputBin::SetOptionRaw(const char* option, DWORD* result) {
  const HRESULT hr = CFeature_PlugIn::SetOptionRaw(option, result);
  if (hr != S_OK || !FollowsSlot()) return hr;
  // Reached only after S_OK, so an option the base class did not take leaves the slot alone.
  SetSlotFromBin(option);
  return S_OK;
}

HRESULT CFeature_InputBin::SetOptionsInDevmodeRaw(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                                  const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                                  DWORD* result) {
  const HRESULT hr =
      CFeature_PlugIn::SetOptionsInDevmodeRaw(devmode, devmodeSize, resolveConflicts, pairs, count, written, result);
  if (hr != S_OK || !FollowsSlot()) return hr;
  // The slot is changed in the same devmode, so the two cannot part there; an empty list changes
  // nothing.
  if (pairs != nullptr && count > 0) SetSlotFromBinInDevmode(devmode, devmodeSize, pairs[0].pszOption);
  return S_OK;
}

bool CFeature_InputBin::IsBinConsistent(const char* option) {
  std::string slot;
  // What cannot be compared counts as consistent: with an unreadable slot here, or an option
  // without an alias below, no correction starts.
  if (Owner() == nullptr || Owner()->GetOptionString(kInputSlot, slot) != S_OK) return true;
  std::string alias;
  if (!MapOptionAlias(option != nullptr ? option : "", alias)) return true;
  return alias == slot;
}

// Judges the tray by the slot in the same devmode, not by the current settings.
bool CFeature_InputBin::IsBinConsistentInDevmode(const DEVMODEW* devmode, DWORD devmodeSize, const char* option) {
  const char* slot = nullptr;
  if (Owner() == nullptr || Owner()->GetOptionFromDevmode(devmode, devmodeSize, kInputSlot, &slot) != S_OK ||
      slot == nullptr)
    return true;
  std::string alias;
  if (!MapOptionAlias(option != nullptr ? option : "", alias)) return true;
  return alias == slot;
}

// Several trays may share one slot name; the first in alias order that the macro does not exclude
// wins. If trays A and B both map to slot X and A is excluded, X gives B.
bool CFeature_InputBin::TrayOfSlot(const std::string& slot, std::string& tray) {
  std::list<std::string> excluded;
  EvaluateMacroEntry(Owner() != nullptr ? Owner()->GetDescriptionAccess() : nullptr, Owner(), kHcfMacro, GetName(),
                     excluded);
  for (const auto& [bin, alias] : Aliases()) {
    if (alias != slot || std::find(excluded.begin(), excluded.end(), bin) != excluded.end()) continue;
    tray = bin;
    return true;
  }
  return false;
}

void CFeature_InputBin::SyncBinFromSlot(const char** option) {
  std::string slot;
  if (Owner() == nullptr || Owner()->GetOptionString(kInputSlot, slot) != S_OK) return;
  std::string tray;
  if (!TrayOfSlot(slot, tray)) {
    // No usable tray has this slot, so the option stays and the slot is moved to it instead.
    SetSlotFromBin(*option);
    return;
  }
  // Kept in a member because the caller receives a pointer to the text, which must outlive this
  // call.
  m_tray = tray;
  *option = m_tray.c_str();
  DWORD result = 0;
  // Stores the tray and, through the same method, writes its alias to the slot again.
  SetOptionRaw(m_tray.c_str(), &result);
}

void CFeature_InputBin::SyncBinFromSlotInDevmode(DEVMODEW* devmode, DWORD devmodeSize, const char* option) {
  const char* read = nullptr;
  if (Owner() == nullptr || Owner()->GetOptionFromDevmode(devmode, devmodeSize, kInputSlot, &read) != S_OK ||
      read == nullptr)
    return;
  // Copied because the text belongs to the manager, which is called again below.
  const std::string slot = read;
  std::string tray;
  if (!TrayOfSlot(slot, tray)) {
    SetSlotFromBinInDevmode(devmode, devmodeSize, option);
    return;
  }
  const PRINT_FEATURE_OPTION pair{GetName(), tray.c_str()};
  DWORD written = 0;
  DWORD result = 0;
  SetOptionsInDevmodeRaw(devmode, devmodeSize, FALSE, &pair, 1, &written, &result);
}

void CFeature_InputBin::SetSlotFromBin(const char* option) {
  std::string alias;
  // An option without an alias leaves the slot as it is.
  if (Owner() != nullptr && MapOptionAlias(option != nullptr ? option : "", alias))
    Otpf::SetOptionString(*Owner(), kInputSlot, alias);
}

void CFeature_InputBin::SetSlotFromBinInDevmode(DEVMODEW* devmode, DWORD devmodeSize, const char* option) {
  std::string alias;
  if (Owner() != nullptr && MapOptionAlias(option != nullptr ? option : "", alias))
    Otpf::SetOptionInDevmode(*Owner(), devmode, devmodeSize, kInputSlot, alias.c_str());
}

// A null devmode stands for the manager's public one. E_FAIL only means that the source is not the
// form's, and both callers then read the stored option.
HRESULT CFeature_DefaultSource::GetFormSourceFromDevmode(const DEVMODEW* devmode, const char** option) {
  if (devmode == nullptr && Owner() != nullptr) devmode = Owner()->GetPublicDevmode();
  if (devmode == nullptr || devmode->dmDefaultSource != DMBIN_FORMSOURCE) return E_FAIL;
  if (option != nullptr) *option = m_formSource;
  return S_OK;
}

HRESULT CFeature_DefaultSource::GetOptionRaw(const char** option) {
  if (GetFormSourceFromDevmode(nullptr, option) == S_OK) return S_OK;  // the public devmode's
  return CFeature_PlugIn::GetOptionRaw(option);
}

HRESULT CFeature_DefaultSource::GetOptionFromDevmodeRaw(const DEVMODEW* devmode, DWORD devmodeSize,
                                                        const char** option) {
  if (GetFormSourceFromDevmode(devmode, option) == S_OK) return S_OK;
  return CFeature_PlugIn::GetOptionFromDevmodeRaw(devmode, devmodeSize, option);
}

}  // namespace Otpf
