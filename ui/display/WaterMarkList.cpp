/*
 * Joins the predefined and the user-defined watermarks into one list, and puts a chosen one into
 * effect by writing the model's watermark features. Names are looked up in both stores, while
 * saving and deleting change the user-defined store only. Select clears the features before it
 * loads a record, and both ways of deleting end in a Select of the empty name, so that a deleted
 * watermark does not stay set. GetInstance makes the list on first use and keeps it in the
 * CSystemUIInfo.
 */
#include "ui/display/WaterMarkList.h"

#include <array>
#include <utility>

#include "pf/model/DataQueries.h"
#include "ui/display/UICommandDefault.h"
#include "ui/common/SystemUIInfo.h"

namespace Otpf {
namespace {

constexpr int kDocumentSheet = 1;
const std::string kEditorDialog = "DLG_D026_EditWatermark";

// "wmName" and the features a watermark's record is made of.
constexpr std::array<const char*, 15> kWatermarkFeatures = {
    "wmName",       "wmType",     "wmText",     "wmBitmap",     "wmTimeFormat",
    "wmColor",      "wmAngle",    "wmDensity",  "wmScale",      "wmPosition",
    "wmHorizontal", "wmVertical", "wmBorder",   "wmRepeatOnWholePage", "wmLogfont"};

// The watermark's own features back to their defaults, whether or not the
// description's editor shows them: a description without the editor would
// otherwise keep printing the watermark that was just cleared.
class CWatermarkFeaturesReset : public CUICmd_DefaultBase {
 public:
  explicit CWatermarkFeaturesReset(IDataMgr* dataMgr) : CUICmd_DefaultBase(dataMgr, kDocumentSheet) {}
  INT64 Execute() override {
    FeatureList features(kWatermarkFeatures.begin(), kWatermarkFeatures.end());
    // The font is a binary value, so it is taken out of the features to reset and written by
    // itself below.
    std::erase(features, "wmLogfont");
    ResetFeatures(features, false);
    // A font of zeros is the feature's own default font.
    const std::array<BYTE, sizeof(LOGFONTW)> noFont{};
    m_dataMgr->SetBinaryValue("wmLogfont", noFont.data(), static_cast<DWORD>(noFont.size()));
    return 1;
  }
};

}  // namespace

CWaterMarkList::CWaterMarkList(IDataMgr& dataMgr)
    : CWaterMarkList(CWaterMarkPreDef::ForDescription(dataMgr), CWaterMarkUserDef::ForDescription(dataMgr)) {}

CWaterMarkList::CWaterMarkList(std::shared_ptr<CWaterMarkPreDef> preDefined,
                               std::shared_ptr<CWaterMarkUserDef> userDefined)
    : m_preDefined(std::move(preDefined)), m_userDefined(std::move(userDefined)) {}

CWaterMarkList::~CWaterMarkList() = default;

CWaterMarkList* CWaterMarkList::GetInstance(Otui::CSystemUIInfo* info, IDataMgr* dataMgr) {
  if (info == nullptr || dataMgr == nullptr) return nullptr;
  // The list is built from the model of the first call; later calls return the same one whatever
  // dataMgr they pass. The info owns it, so callers must not delete it.
  if (!info->waterMarks) info->waterMarks = std::make_unique<CWaterMarkList>(*dataMgr);
  return info->waterMarks.get();
}

bool CWaterMarkList::IsPredefined(const WString& name) { return !name.empty() && m_preDefined->HasName(name); }

bool CWaterMarkList::IsUserDefined(const WString& name) { return !name.empty() && m_userDefined->HasName(name); }

bool CWaterMarkList::Exists(const WString& name) { return IsUserDefined(name) || IsPredefined(name); }

bool CWaterMarkList::IsCurrentModified(IDataMgr& dataMgr) {
  WString current;
  if (FAILED(GetOptionWide(dataMgr, "wmName", current)) || !IsUserDefined(current)) return false;
  return m_userDefined->IsModified(dataMgr);
}

HRESULT CWaterMarkList::ResolveCurrentModified(IDataMgr& dataMgr, bool revert) {
  WString current;
  if (FAILED(GetOptionWide(dataMgr, "wmName", current)) || !IsUserDefined(current)) return E_FAIL;
  return m_userDefined->SaveOrRevert(dataMgr, revert);
}

void CWaterMarkList::ResetEditorFeatures(IDataMgr& dataMgr) {
  CUICmd_Default(&dataMgr, kDocumentSheet, kEditorDialog).Execute();
  CWatermarkFeaturesReset(&dataMgr).Execute();
}

// The reset comes before the lookup, so an unknown name returns E_FAIL with the previous watermark
// already cleared. The predefined store is asked first and wins for a name found in both.
HRESULT CWaterMarkList::Select(IDataMgr& dataMgr, const WString& name) {
  ResetEditorFeatures(dataMgr);
  if (name.empty()) return S_OK;
  if (SUCCEEDED(m_preDefined->ApplyToFeatures(dataMgr, name))) return S_OK;
  return SUCCEEDED(m_userDefined->Load(dataMgr, name)) ? S_OK : E_FAIL;
}

HRESULT CWaterMarkList::Delete(IDataMgr& dataMgr, const WString& name) {
  if (!IsUserDefined(name)) return E_FAIL;
  // A failed delete returns before the features are touched; after a successful one they are
  // cleared, whichever watermark was current.
  if (FAILED(m_userDefined->Delete(name))) return E_FAIL;
  Select(dataMgr, WString());
  return S_OK;
}

HRESULT CWaterMarkList::DeleteAllUser(IDataMgr& dataMgr) {
  if (FAILED(m_userDefined->DeleteAll())) return E_FAIL;
  Select(dataMgr, WString());
  return S_OK;
}

HRESULT CWaterMarkList::Save(IDataMgr& dataMgr, const WString& name) {
  // A record saved under a predefined name could not be selected, as Select takes the predefined
  // one first.
  if (name.empty() || IsPredefined(name)) return E_FAIL;
  return m_userDefined->Save(dataMgr, name);
}

DWORD CWaterMarkList::GetMaxUserCount(IDataMgr& dataMgr) { return m_userDefined->GetMaxCount(dataMgr); }

DWORD CWaterMarkList::GetMaxCount(IDataMgr& dataMgr) { return m_preDefined->GetCount() + GetMaxUserCount(dataMgr); }

DWORD CWaterMarkList::GetCount() { return m_preDefined->GetCount() + m_userDefined->GetCount(); }

HRESULT CWaterMarkList::GetNames(std::vector<WString>& names) {
  names.clear();
  // This read can fail, and the caller then gets an empty list. The predefined names are put in
  // front afterwards: {Draft, Copy} and {Mine} give Draft, Copy, Mine.
  if (FAILED(m_userDefined->GetNames(names))) {
    names.clear();
    return E_FAIL;
  }
  const std::vector<WString> predefined = m_preDefined->GetNames();
  names.insert(names.begin(), predefined.begin(), predefined.end());
  return S_OK;
}

}  // namespace Otpf
