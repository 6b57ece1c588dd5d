/*
 * Finds out once per object whether the driver is customised, and uses that answer to veto option
 * choices. Load settles the kind from the description or the printer data, and IsCustomized and
 * Save both call it on demand, sharing the cached kind and loaded flag.
 * IsOptionAllowedByCustomization builds such an object for one query, leaves early when no lock
 * can matter, then tests the choice itself, its blocking causes and its resolving changes, in that
 * order.
 */
#include "pf/devmode/DriverCustomizeInfo.h"

#include <algorithm>

#include "pf/common/PrinterData.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/devmode/DMLiteAccess.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/CustomizeInfo.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

constexpr WCHAR kCustomizedDriverValue[] = W("CustomizedDriver");

// Check results that forbid the selection outright; a locked feature in
// their causes cannot be changed to make room for it.
constexpr DWORD kBlockingCodes[] = {CST_NOTALLOW, CST_DIMOUT, CST_HIDE};

}  // namespace

CDriverCustomizeInfo::CDriverCustomizeInfo(IDeviceModelMgr* manager, CDMLiteAccess* liteAccess, HANDLE printer)
    : m_manager(manager), m_liteAccess(liteAccess), m_printer(printer) {}

CDriverCustomizeInfo::~CDriverCustomizeInfo() = default;

bool CDriverCustomizeInfo::IsCustomized(bool* known) {
  const bool loaded = m_loaded || Load();
  if (known != nullptr) *known = loaded;
  // After a failed load this is false, because Load resets the kind before reading; only `known`
  // tells that apart from a real "not customised".
  return m_kind != kNotCustomized;
}

bool CDriverCustomizeInfo::Save() {
  if (!m_loaded && !Load()) return false;
  return WritePrinterDataDword(m_printer, nullptr, kCustomizedDriverValue, m_kind);
}

bool CDriverCustomizeInfo::Load() {
  m_kind = kNotCustomized;
  // With a description source the printer data is never consulted: a keyword that cannot be read
  // counts as absent, and the load still succeeds.
  if (m_manager != nullptr || m_liteAccess != nullptr) {
    std::string value;
    if (SUCCEEDED(GetDescriptionValue("*PDCTID:", value)) && !value.empty()) {
      m_kind = kCustomizedByTool;
    } else {
      value.clear();
      // The match is exact, so "true" or "TRUE" leaves the kind at 0.
      if (SUCCEEDED(GetDescriptionValue("*CustomizedDriver:", value)) && value == "True") m_kind = kCustomizedBuild;
    }
    m_loaded = true;
    return true;
  }
  DWORD kind = kNotCustomized;
  if (!ReadPrinterDataDword(m_printer, nullptr, kCustomizedDriverValue, kind)) return false;
  // The stored number is taken unchecked, so any non-zero value counts as customised.
  m_kind = kind;
  m_loaded = true;
  return true;
}

HRESULT CDriverCustomizeInfo::GetDescriptionValue(const std::string& keyword, std::string& text) {
  if (m_manager != nullptr) return Otpf::GetGlobalAttributeString(*m_manager, keyword, text);
  if (m_liteAccess != nullptr) return m_liteAccess->GetGlobalAttributeText(keyword, text);
  return E_FAIL;
}

bool IsOptionAllowedByCustomization(IDataMgr* dataMgr, const std::string& feature, const std::string& option) {
  if (dataMgr == nullptr) return true;
  IDeviceModelMgr* manager = dataMgr->GetDeviceModelMgr();
  CDriverCustomizeInfo driver(manager, nullptr, dataMgr->GetPrinter());
  if (!driver.IsCustomized()) return true;

  std::string current;
  // This must precede the lock test, or a locked feature already off its default would have its
  // present option refused.
  if (dataMgr->GetOptionString(feature, current) == S_OK && current == option) return true;

  CCustomizeInfo customize(manager);
  // A locked feature may only take its customised default.
  const auto movesLockedFeature = [&customize](const std::string& f, const std::string& o) {
    return customize.IsLocked(f) && !customize.IsLockedTo(f, o);
  };
  if (movesLockedFeature(feature, option)) return false;

  CWhyCstInfo why;
  dataMgr->CheckSelectionAndReset(0, 0, feature, option, why);
  const DWORD code = why.GetActionCode();
  // A blocking code alone does not refuse. If the cause is B=y and B is locked to y, the answer is
  // false; if B is unlocked, the solutions below decide.
  if (std::find(std::begin(kBlockingCodes), std::end(kBlockingCodes), code) != std::end(kBlockingCodes)) {
    for (const WhyCstEntry& cause : why.GetCauses()) {
      if (customize.IsLockedTo(cause.name, cause.value)) return false;
    }
  }

  // The changes that resolve the selection must leave every locked feature
  // on its customised default (the chosen pair is among them).
  CFinalSolutionsInfo solutions;
  dataMgr->SearchFinalSolutions(0, 0, feature, option, solutions);
  for (const FeatureOptionPair& pair : solutions.GetList()) {
    if (movesLockedFeature(pair.feature, pair.option)) return false;
  }
  return true;
}

}  // namespace Otpf
