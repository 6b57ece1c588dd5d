#pragma once
// A device model manager over a printer of a sample driver, set up as a
// property sheet sets its own up: the core's helper, the printer's default
// devmode, a zeroed private part, every feature at its default and the
// stored values loaded. The fixture owns the machine root.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>
#include "pal/printcore/printcore.h"
#include "pf/common/CoreKind.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DXDSingleton.h"
#include "pf/manager/DeviceModelMgrImpl.h"
#include "pf/model/ModelQueries.h"
#include "tests/support/CoreHelperDouble.h"
#include "tests/support/SamplePrinter.h"

namespace ottest {

class SampleManager {
 protected:
  // Room for any sample model's private devmode data after its head.
  static constexpr size_t kPrivateBytes = 0x10000 + 32;

  ~SampleManager() { CloseManager(); }

  // Installs a printer of the driver (a new name on each call) and opens a
  // manager over it.
  void OpenManager(const WString& driver, bool postScript) {
    CloseManager();
    if (m_printers == 0) m_coreKind = Otpf::GetCoreKind();
    const WString name = W("P") + Otpf::Utf8ToWide(std::to_string(++m_printers));
    ASSERT_EQ(InstallSamplePrinter(name, driver), ERROR_SUCCESS);
    m_printer = std::make_unique<ScopedPrinter>(name);
    ASSERT_NO_FATAL_FAILURE(ReopenManager(postScript));
  }
  // A new manager, with a description and devmodes of its own, over the
  // printer of the last OpenManager. `resetAll` first sets every feature to
  // its default, as a fresh devmode has them.
  void ReopenManager(bool postScript, bool resetAll = true) {
    m_manager.reset();
    Release(m_ps.p);
    Release(m_uni.p);
    const LONG size = DocumentPropertiesW(nullptr, m_printer->Get(), nullptr, nullptr, nullptr, 0);
    ASSERT_GT(size, 0);
    m_devmode.assign(static_cast<size_t>(size), 0);
    ASSERT_EQ(DocumentPropertiesW(nullptr, m_printer->Get(), nullptr, Devmode(), nullptr, DM_OUT_BUFFER), IDOK);
    m_singleton = std::make_unique<Otpf::CDXDSingleton>();
    m_description = m_singleton->GetDescription(m_printer->Get());
    ASSERT_NE(m_description, nullptr);
    m_private.assign(kPrivateBytes, 0);
    m_manager = std::make_unique<Otpf::CDeviceModelMgr>();
    if (postScript) {
      ASSERT_EQ(pal::printcore::CreateCoreHelper(m_printer->Get(), nullptr, IID_IPrintCoreHelperPS, m_ps.out(),
                                                 nullptr),
                S_OK);
      m_manager->SetPsCoreHelper(m_ps.p);
    } else {
      ASSERT_EQ(pal::printcore::CreateCoreHelper(m_printer->Get(), nullptr, IID_IPrintCoreHelperUni, m_uni.out(),
                                                 nullptr),
                S_OK);
      m_manager->SetUniCoreHelper(m_uni.p);
    }
    m_manager->SetPublicDevmode(Devmode());
    m_manager->SetPrinter(m_printer->Get());
    m_manager->SetPrivateDevmode(m_private.data());
    m_manager->SetDescriptionAccess(m_description);
    ASSERT_EQ(m_manager->Open(1), S_OK);
    std::vector<std::string> names;
    Otpf::GetFeatureNameVector(*m_manager, names);
    if (resetAll)
      for (const std::string& feature : names) m_manager->ResetFeatureToDefault(feature);
    m_manager->LoadPreservedValues(m_printer->Get(), 0, false, 0);
  }
  void CloseManager() {
    m_manager.reset();
    Release(m_ps.p);
    Release(m_uni.p);
    m_singleton.reset();
    m_printer.reset();
    if (m_printers != 0) Otpf::SetCoreKind(m_coreKind);
  }

  template <class T>
  static void Release(T*& helper) {
    if (helper != nullptr) helper->Release();
    helper = nullptr;
  }

  DEVMODEW* Devmode() { return reinterpret_cast<DEVMODEW*>(m_devmode.data()); }
  HANDLE Printer() const { return m_printer->Get(); }
  Otpf::CDeviceModelMgr& Mgr() { return *m_manager; }
  std::string Current(const std::string& feature) {
    std::string option;
    m_manager->GetOptionString(feature, option);
    return option;
  }
  void Set(const std::string& feature, const std::string& option) {
    ASSERT_EQ(Otpf::SetOptionString(*m_manager, feature, option), S_OK) << feature << "=" << option;
  }

  DWORD m_coreKind = Otpf::kCoreKindUnknown;
  int m_printers = 0;
  std::unique_ptr<Otpf::CDXDSingleton> m_singleton;
  std::unique_ptr<ScopedPrinter> m_printer;
  Otpf::CDeviceDescription_PlugIn* m_description = nullptr;
  Ref<IPrintCoreHelperPS> m_ps;
  Ref<IPrintCoreHelperUni> m_uni;
  std::vector<BYTE> m_devmode;
  std::vector<BYTE> m_private;
  std::unique_ptr<Otpf::CDeviceModelMgr> m_manager;
};

}  // namespace ottest
