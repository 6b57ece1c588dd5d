#pragma once
// For the module's in-process tests: the sample drivers' ConfigFile
// ("otui.dll") served by this program's own copy of the module, so that the
// print core and the spooler reach the code under test (and the doubles it
// is given); or by a module that is no plug-in, so that they reach none.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <libloaderapi.h>
#include <objbase.h>
#include "ui/shell/Module.h"
#include "ui/shell/OemUI.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace ottest {

inline constexpr char kOemUIModuleName[] = "otui.dll";

// While one lives, loads of "otui.dll" find the in-process module.
class OemUIModuleScope {
 public:
  explicit OemUIModuleScope(bool plugIn = true) { Serve(plugIn); }
  ~OemUIModuleScope() { pal::UnregisterInProcessModule(kOemUIModuleName); }
  OemUIModuleScope(const OemUIModuleScope&) = delete;
  OemUIModuleScope& operator=(const OemUIModuleScope&) = delete;

  // Switches between the plug-in and no plug-in; the counts start again.
  static void Serve(bool plugIn) {
    if (plugIn)
      pal::RegisterInProcessModule(kOemUIModuleName,
                                   {pal::Export("DllGetClassObject", &Otui::DllGetClassObject),
                                    pal::Export("DllCanUnloadNow", &Otui::DllCanUnloadNow)});
    else
      pal::RegisterInProcessModule(kOemUIModuleName, {});
  }
};

// A plug-in object as the core makes one; released by the caller.
inline Otui::IOemUI* MakeOemUI() {
  void* out = nullptr;
  if (FAILED(Otui::DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, &out))) return nullptr;
  auto* factory = static_cast<IClassFactory*>(out);
  out = nullptr;
  const HRESULT made = factory->CreateInstance(nullptr, IID_IPrintOemUI2, &out);
  factory->Release();
  return SUCCEEDED(made) ? static_cast<Otui::IOemUI*>(static_cast<IPrintOemUI2*>(out)) : nullptr;
}

// Releases at the end of the scope.
class OemUIRef {
 public:
  OemUIRef() : m_object(MakeOemUI()) {}
  ~OemUIRef() {
    if (m_object != nullptr) m_object->Release();
  }
  OemUIRef(const OemUIRef&) = delete;
  OemUIRef& operator=(const OemUIRef&) = delete;
  Otui::IOemUI* operator->() const { return m_object; }
  Otui::IOemUI* get() const { return m_object; }

 private:
  Otui::IOemUI* m_object;
};

// A machine root whose sample printers are installed without the driver's
// initialisation event, so that nothing initialised them yet; the
// in-process plug-in serves them.
class OemUIPrinterTest : public MachineRootTest {
 protected:
  HANDLE Install(const WString& name, const WString& driver) {
    EXPECT_EQ(InstallSamplePrinter(name, driver), ERROR_SUCCESS);
    m_printers.push_back(std::make_unique<ScopedPrinter>(name));
    return m_printers.back()->Get();
  }

  OemUIModuleScope m_module;
  std::vector<std::unique_ptr<ScopedPrinter>> m_printers;
};

}  // namespace ottest
