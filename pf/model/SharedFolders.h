#pragma once
// Folders of the user's and the machine's shared documents that the
// features and the user interface keep their files in.

#include <memory>

#include <windows.h>

namespace Otpf {

class CDeviceDescription_PlugIn;
class CResourceHandler;

// A string resource of the description: a resource handler on the
// description's directory, the description and the string id.
struct DescriptionResourceRef {
  std::unique_ptr<CResourceHandler> handler;
  CDeviceDescription_PlugIn* description = nullptr;
  DWORD stringId = 0;

  DescriptionResourceRef();
  ~DescriptionResourceRef();
  DescriptionResourceRef(DescriptionResourceRef&&) noexcept;
  DescriptionResourceRef& operator=(DescriptionResourceRef&&) noexcept;
};

// Fills the record: the handler from the description's directory.
void CreateDescriptionResourceHandler(DescriptionResourceRef& record, CDeviceDescription_PlugIn* description,
                                      DWORD stringId);
void DeleteDescriptionResourceHandler(DescriptionResourceRef& record);

// The user's documents folder; empty when it cannot be found.
void GetMyDocumentsFolder(WString& folder);

// The common documents folder, then "\" and string 20836 of the
// description, then "\" and the record's string; a part that cannot be found
// or is empty is left out with its separator.
void BuildSharedDataFolderPath(const DescriptionResourceRef& record, WString& path);

}  // namespace Otpf
