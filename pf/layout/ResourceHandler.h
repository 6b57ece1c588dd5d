#pragma once
// The resource handler: strings, dialog templates and bitmaps from the
// resource modules that the device description names. Callers hold an
// IResourceHandler; its implementation over the process's loaded resource
// modules lives beside this interface.

#include "pal/windows.h"

namespace Otpf {

class CDeviceDescription_PlugIn;

class IResourceHandler {
 public:
  virtual ~IResourceHandler() = default;
  // The first module of a comma-separated module list that loads and, when
  // id is not 0, holds a resource of that type and id; null when none does.
  virtual HMODULE FindModule(const WString& list, UINT id, LPCWSTR type) = 0;
  // Replaces the directory that module names are relative to.
  virtual void SetDirectory(const WString& directory) = 0;
  // String `id` from the description's default "String" module list.
  virtual bool LoadString(CDeviceDescription_PlugIn* description, UINT id, WString& text) = 0;
  // String `id` from the first module of the list that has it; `text` is left
  // as it was when none has.
  virtual bool LoadStringFromList(const WString& list, UINT id, WString& text) = 0;
};

}  // namespace Otpf
