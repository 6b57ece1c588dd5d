#pragma once
// The rendering plug-in's PDEV object for a printer of the machine root, as
// the print core enables it for a device context with the given devmode
// (the printer's default when none is given), in process: its manager and
// bridges can be asked directly.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <winddi.h>
#include <winspool.h>
#include "pal/printcore/printcore.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/manager/UiDeviceModel.h"
#include "render/plugin/OemPDEV.h"

namespace ottest {

class SamplePdev {
 public:
  // Null (with a test failure) when the core or the plug-in refuse.
  std::unique_ptr<Otrender::COemPDEVUni> Enable(HANDLE printer, const std::vector<BYTE>& devmode = {}) {
    m_devmode = devmode;
    if (m_devmode.empty()) {
      // The core makes the plug-in's part of a devmode through the driver's
      // user-interface plug-in, as the printing preferences do.
      const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
      EXPECT_GT(size, 0);
      if (size <= 0) return nullptr;
      m_devmode.assign(static_cast<size_t>(size), 0);
      EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, Devmode(), nullptr, DM_OUT_BUFFER), IDOK);
    }
    m_device = DEVOBJ{};
    m_device.dwSize = sizeof m_device;
    m_device.hPrinter = printer;
    m_device.pPublicDM = Devmode();
    m_device.pOEMDM = Otpf::FindOemPrivateDevmode(Devmode(), m_devmode.size(), Otpf::GetPrinterCoreKind(printer));
    EXPECT_NE(m_device.pOEMDM, nullptr);
    Release();
    EXPECT_EQ(pal::printcore::CreateCoreHelper(printer, Devmode(), IID_IPrintCoreHelperUni,
                                               reinterpret_cast<void**>(&m_helper), nullptr),
              S_OK);
    if (m_device.pOEMDM == nullptr || m_helper == nullptr) return nullptr;
    GDIINFO gdi{};
    DEVINFO info{};
    std::unique_ptr<Otrender::COemPDEVUni> pdev(Otrender::OEMEnablePDEV(&m_device, const_cast<PWSTR>(W("P")), 0,
                                                                        nullptr, sizeof gdi, &gdi, sizeof info,
                                                                        &info, nullptr, m_helper, nullptr));
    EXPECT_NE(pdev, nullptr);
    return pdev;
  }
  // The same with the engine context the core's enable gives it (the
  // printer handle stands for the engine's); ReleaseEngine frees it.
  std::unique_ptr<Otrender::COemPDEVUni> EnableWithEngine(HANDLE printer) {
    std::unique_ptr<Otrender::COemPDEVUni> pdev = Enable(printer);
    if (!pdev) return nullptr;
    GDIINFO gdi{};
    DEVINFO dev{};
    Otrender::EnginePdev* context = Otrender::DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi, &gdi,
                                                            sizeof dev, &dev, printer, nullptr, printer, pdev.get());
    EXPECT_NE(context, nullptr);
    pdev->SetEngine(context);
    return pdev;
  }
  static void ReleaseEngine(Otrender::COemPDEVUni* pdev) {
    if (pdev == nullptr) return;
    Otrender::PdevFreeContext(pdev->Engine());
    pdev->SetEngine(nullptr);
  }
  // The helper outlives the PDEV objects made with it: release it after them.
  ~SamplePdev() { Release(); }

 private:
  DEVMODEW* Devmode() { return reinterpret_cast<DEVMODEW*>(m_devmode.data()); }
  void Release() {
    if (m_helper != nullptr) m_helper->Release();
    m_helper = nullptr;
  }

  std::vector<BYTE> m_devmode;
  DEVOBJ m_device{};
  IPrintCoreHelperUni* m_helper = nullptr;
};

}  // namespace ottest
