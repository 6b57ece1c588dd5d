#include "ui/display/WaterMarkList.h"

#include <utility>
#include <vector>

#include "ui/display/DisplayServices.h"
#include "ui/shell/SystemUIInfo.h"

namespace Otpf {

CWaterMarkList::CWaterMarkList(std::unique_ptr<CWaterMarkPreDef> preDefined,
                               std::unique_ptr<CWaterMarkUserDef> userDefined)
    : m_preDefined(std::move(preDefined)), m_userDefined(std::move(userDefined)) {}

CWaterMarkList::~CWaterMarkList() = default;

CWaterMarkList* CWaterMarkList::GetInstance(Otui::CSystemUIInfo* info, IDataMgr* dataMgr) {
  if (info == nullptr || dataMgr == nullptr) return nullptr;
  if (!info->waterMarks) {
    const DisplayServices services = GetDisplayServices();
    info->waterMarks = std::make_unique<CWaterMarkList>(
        services.createWaterMarkPreDef ? services.createWaterMarkPreDef(*dataMgr, "WaterMarkDefaultList") : nullptr,
        services.createWaterMarkUserDef ? services.createWaterMarkUserDef(*dataMgr, "WaterMark") : nullptr);
  }
  return info->waterMarks.get();
}

bool CWaterMarkList::IsPreDefined(const WString& name) { return m_preDefined && m_preDefined->Contains(name); }

bool CWaterMarkList::IsUserDefined(const WString& name) { return m_userDefined && m_userDefined->Contains(name); }

bool CWaterMarkList::Exists(const WString& name) { return IsUserDefined(name) || IsPreDefined(name); }

DWORD CWaterMarkList::GetDisplayCount(IDataMgr* dataMgr) {
  return (m_preDefined ? m_preDefined->GetCount() : 0) + GetUserDisplayCount(dataMgr);
}

DWORD CWaterMarkList::GetUserDisplayCount(IDataMgr* dataMgr) {
  std::vector<std::string> options;
  if (dataMgr == nullptr || FAILED(dataMgr->GetOptionNameVector("Watermark", options, 0)) || options.empty()) return 0;
  return static_cast<DWORD>(options.size() - 1);
}

DWORD CWaterMarkList::GetStoredCount() {
  return (m_preDefined ? m_preDefined->GetCount() : 0) + (m_userDefined ? m_userDefined->GetStoredCount() : 0);
}

}  // namespace Otpf
