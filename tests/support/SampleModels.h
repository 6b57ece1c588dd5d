#pragma once
// A printer of a sample driver with the three device models a manager builds
// over it: the core driver's (Unidrv or PostScript), the description's over
// a zeroed private devmode with the stored values loaded, and the public
// devmode's over the printer's default devmode. For fixtures that build
// features over real models; the fixture owns the machine root.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <windows.h>
#include <winspool.h>
#include "pal/printcore/printcore.h"
#include "pf/common/CoreKind.h"
#include "pf/description/DXDSingleton.h"
#include "pf/devmode/DeviceModel_PlugIn.h"
#include "pf/devmode/PrinterDriverSettings.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/model/DeviceModelContainer.h"
#include "tests/support/CoreHelperDouble.h"
#include "tests/support/SamplePrinter.h"

namespace ottest {

class SampleModels {
 protected:
  // Installs the driver's printer "P" and makes its models; the process's
  // core kind follows the core until CloseModels.
  void Open(const WString& driver, bool postScript) {
    m_coreKind = Otpf::GetCoreKind();
    Otpf::SetCoreKind(postScript ? Otpf::kCoreKindPostScript : Otpf::kCoreKindUnidrv);
    ASSERT_EQ(InstallSamplePrinter(W("P"), driver), ERROR_SUCCESS);
    m_printer = std::make_unique<ScopedPrinter>(W("P"));
    const LONG size = DocumentPropertiesW(nullptr, m_printer->Get(), nullptr, nullptr, nullptr, 0);
    ASSERT_GT(size, 0);
    m_devmode.resize(static_cast<size_t>(size));
    ASSERT_EQ(DocumentPropertiesW(nullptr, m_printer->Get(), nullptr, Devmode(), nullptr, DM_OUT_BUFFER), IDOK);
    m_description = m_singleton.GetDescription(m_printer->Get());
    ASSERT_NE(m_description, nullptr);
    if (postScript) {
      ASSERT_EQ(
          pal::printcore::CreateCoreHelper(m_printer->Get(), nullptr, IID_IPrintCoreHelperPS, m_ps.out(), nullptr),
          S_OK);
      m_container.CreatePpdModel(m_ps.p);
    } else {
      ASSERT_EQ(
          pal::printcore::CreateCoreHelper(m_printer->Get(), nullptr, IID_IPrintCoreHelperUni, m_uni.out(), nullptr),
          S_OK);
      m_container.CreateGpdModel(m_uni.p);
    }
    ASSERT_EQ(Otpf::CreatePlugInModel(m_container, m_description, nullptr, m_printer->Get(),
                                            postScript ? Otpf::kCoreKindPostScript : Otpf::kCoreKindUnidrv),
              S_OK);
    auto* model = static_cast<Otpf::CDeviceModel_PlugIn*>(m_container.GetModel(Otpf::kModelKindDescription));
    m_private.assign(
        Otpf::kPrivateDevmodeHeadSize + model->GetSettings()->GetScope(Otpf::kScopeDevmode)->GetDataSize(), 0);
    m_container.AttachPrivateDevmode(m_private.data());
    // The stored values, as the manager loads them after opening.
    model->LoadPreservedValues(m_printer->Get(), 0);
    m_container.CreatePublicModel(Devmode());
  }
  void CloseModels() {
    m_container.DeleteModels();
    Otpf::SetCoreKind(m_coreKind);
  }

  Otpf::CDeviceModel* Model(DWORD kind) { return m_container.GetModel(kind); }
  DEVMODEW* Devmode() { return reinterpret_cast<DEVMODEW*>(m_devmode.data()); }
  DWORD Size() const { return static_cast<DWORD>(m_devmode.size()); }

  DWORD m_coreKind = Otpf::kCoreKindUnknown;
  Otpf::CDXDSingleton m_singleton;
  std::unique_ptr<ScopedPrinter> m_printer;
  Otpf::CDeviceDescription_PlugIn* m_description = nullptr;
  Ref<IPrintCoreHelperPS> m_ps;
  Ref<IPrintCoreHelperUni> m_uni;
  std::vector<BYTE> m_devmode;
  std::vector<BYTE> m_private;
  Otpf::CDeviceModelContainer m_container;
};

}  // namespace ottest
