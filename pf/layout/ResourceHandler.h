#pragma once
// The resource handler: strings, dialog templates and bitmaps from the
// resource modules that the device description names. Callers hold an
// IResourceHandler (pf/common/ResourceLookup.h); CResourceHandler works on the process's one
// CResourceAccess (ResourceAccess.h), which owns the loaded modules.
//
// A module list is a text of module file names separated by ",", blanks
// around each name ignored; the order is the search order. The description
// names lists through its feature "RESDLL": each option's "*Name:" is one
// list, and "*DefaultStringDLL:" / "*DefaultLayoutDLL:" name the options
// that hold strings and layout resources.

#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/common/ResourceLookup.h"

namespace Otpf {

class CDeviceDescription_PlugIn;
class CDXDAccess;
class CResourceAccess;

class CResourceHandler : public IResourceHandler {
 public:
  // A handler over the modules of the directory; handlers of one directory
  // share them.
  explicit CResourceHandler(const WString& directory);
  ~CResourceHandler() override = default;

  HMODULE FindModule(const WString& list, UINT id, LPCWSTR type) override;
  void SetDirectory(const WString& directory) override;
  bool LoadString(CDeviceDescription_PlugIn* description, UINT id, WString& text) override;
  bool LoadStringFromList(const WString& list, UINT id, WString& text) override;

 private:
  CResourceAccess* m_access;  // that of the directory, not owned
  WString m_defaultStrings;  // the default "String" list, once resolved
  CDeviceDescription_PlugIn* m_defaultStringsOf = nullptr;  // for this description
};

// The default module list of the kind "String" or "Layout" for the
// description behind `access`, resolved once per description. False for any
// other kind and when the description does not name the list (nothing is
// kept then).
bool GetDefaultResourceDll(CDXDAccess* access, const std::string& kind, WString& list);
bool GetDefaultResourceDllOf(CDeviceDescription_PlugIn* description, const std::string& kind, WString& list);

// The module list of the RESDLL option that a top-level keyword names.
bool ResolveResourceDllKeyword(CDXDAccess* access, const std::string& keyword, WString& list);

// Removes leading and trailing blanks (the blank character only).
void TrimBlanks(WString& text);

// The items of a module list, trimmed, in order (empty items included).
std::vector<WString> SplitModuleList(const WString& list);

// A new CResourceHandler over a description directory.
std::unique_ptr<IResourceHandler> CreateResourceHandler(const WString& directory);

// Wires this layer into the layers below it, which cannot name it: the
// resource handler that description nodes (CDDAttribute) make for their
// references, and the string source of the paper-size texts. Done once per
// process; the first CResourceHandler made does it too.
void InstallResourceHandlers();

}  // namespace Otpf
