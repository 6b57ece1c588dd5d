/*
 * Builds the folder paths for documents kept by the user or shared on the machine.
 * CreateDescriptionResourceHandler fills a record with a string loader, and
 * BuildSharedDataFolderPath uses it to append named subfolders to the common documents folder. The
 * record owns the loader but only points to the description, which must outlive its use.
 */
#include "pf/model/SharedFolders.h"

#include <shlobj.h>

#include "pf/description/DeviceDescription.h"
#include "pf/layout/ResourceHandler.h"

namespace Otpf {
namespace {

// The string that names the family's folder under the common documents.
constexpr UINT kSharedDataFolderString = 20836;

WString ShellFolder(int csidl) {
  WCHAR buffer[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, buffer))) return {};
  return buffer;
}

}  // namespace

// These members are defaulted here, where CResourceHandler is a complete type; the header only
// declares it, and unique_ptr needs the full type to delete it.
DescriptionResourceRef::DescriptionResourceRef() = default;
DescriptionResourceRef::~DescriptionResourceRef() = default;
DescriptionResourceRef::DescriptionResourceRef(DescriptionResourceRef&&) noexcept = default;
DescriptionResourceRef& DescriptionResourceRef::operator=(DescriptionResourceRef&&) noexcept = default;

void CreateDescriptionResourceHandler(DescriptionResourceRef& record, CDeviceDescription_PlugIn* description,
                                      DWORD stringId) {
  record.description = description;
  record.stringId = stringId;
  // Without a description the handler stays null, and the path then ends at the common documents
  // folder.
  record.handler = description != nullptr ? std::make_unique<CResourceHandler>(description->GetDirectory()) : nullptr;
}

void DeleteDescriptionResourceHandler(DescriptionResourceRef& record) { record.handler.reset(); }

void GetMyDocumentsFolder(WString& folder) { folder = ShellFolder(CSIDL_PERSONAL); }

void BuildSharedDataFolderPath(const DescriptionResourceRef& record, WString& path) {
  path = ShellFolder(CSIDL_COMMON_DOCUMENTS);
  if (!record.handler) return;
  for (const UINT id : {kSharedDataFolderString, static_cast<UINT>(record.stringId)}) {
    // Id 0 means the record names no string of its own.
    if (id == 0) continue;
    WString text;
    if (record.handler->LoadString(record.description, id, text) && !text.empty()) path += W("\\") + text;
  }
}

}  // namespace Otpf
