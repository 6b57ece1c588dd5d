#pragma once
// What a resource handler answers: strings, dialog templates and bitmaps
// from the resource modules a device description names. Every stage may
// hold one; the handler over the description's modules is the layout
// stage's (pf/layout/ResourceHandler.h), which installs itself into the
// stages below it.

#include <windows.h>

namespace Otpf {

class CDeviceDescription_PlugIn;

class IResourceHandler {
 public:
  virtual ~IResourceHandler() = default;
  // The first module of a comma-separated module list that loads and, when
  // id is not 0, holds a resource of that type and id; null when none does.
  virtual HMODULE FindModule(const WString& list, UINT id, LPCWSTR type) = 0;
  // Replaces the directory that module names are relative to (for this
  // handler only).
  virtual void SetDirectory(const WString& directory) = 0;
  // String `id` from the description's default "String" module list.
  virtual bool LoadString(CDeviceDescription_PlugIn* description, UINT id, WString& text) = 0;
  // String `id` from the first module of the list that has it; `text` is left
  // as it was when none has.
  virtual bool LoadStringFromList(const WString& list, UINT id, WString& text) = 0;
};

}  // namespace Otpf
