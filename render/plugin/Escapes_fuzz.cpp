// Escapes come from any application: whatever the code, the input and the
// sizes claim, DrvEscape (the private escapes, then the engine's) reads and
// writes only inside the buffers handed in, which are exactly the sizes
// given, and never crashes the host.
//
// One device context of a sample printer with its engine context is made
// once; each input is a sequence of escapes, each a 32-bit code (a code
// below 64 picks a row of the known codes), 16-bit input and output sizes
// and the input's bytes. A document is started before the escapes when the
// first byte is odd.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <winspool.h>
#include "pal/printcore/printcore.h"
#include "pf/common/CoreKind.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/manager/UiDeviceModel.h"
#include "render/engine/EngineContext.h"
#include "render/engine/Escapes.h"
#include "render/plugin/EngineEntry.h"
#include "render/plugin/Hooks.h"
#include "render/plugin/OemPDEV.h"
#include "render/plugin/PrivateEscapes.h"
#include "tests/support/FuzzMachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

using namespace Otrender;

const ULONG kKnownCodes[] = {
    kEscQueryEscSupport, kEscSetCopyCount, kEscPassThrough, kEscGetTechnology, PESC_PRIVATEGATE, PESC_DIRECT_BLT,
    PESC_SET_PAGE_COLORMODE, PESC_LAYOUT, PESC_SWB_INTERACTION, PESC_JOBOWNER, PESC_ACCOUNTID,
    PESC_JOBOWNERPASSWORD, PESC_BILLINGID, PESC_BILLINGIDPASSWORD, PESC_LOGINNAME, PESC_DOCNAME,
    RZLESC_GETPAGEINFO, RZLESC_GETSETSTAMPMODE, RZLESC_SETPAPEROFFSET, RZLESC_GETHEADERFOOTER,
    RZLESC_SETHEADERFOOTER, RZLESC_GETSETHEADERMODE, RZLESC_GETHEADERFOOTERPAGENUM, RZLESC_GETPESC_STATUS,
    RZLESC_SETPESC_STATUS, RZLESC_DISABLEFORMFILE, RZLESC_GET_SWBDATA, RZLESC_SET_JOBOWNERINFO,
    RZLESC_GET_JOBOWNERINFO, RZLESC_GET_JOBID, RZLESC_GETSETCALLSTARTPAGE, kEscSettings, QMFESC_JOBDATA,
    QMFESC_DOCSTART, QMFESC_QUERY, QMFESC_JOBINFOFILE, QMFESC_HEADERFOOTER};
constexpr int kMostEscapes = 16;

HANDLE g_printer = nullptr;
DWORD g_jobId = 0;
IPrintCoreHelperUni* g_helper = nullptr;
std::vector<BYTE> g_devmode;
DEVOBJ g_device{};
COemPDEVUni* g_pdev = nullptr;
SURFOBJ g_surface{};

uint32_t Read32(const uint8_t* at) { return at[0] | at[1] << 8 | at[2] << 16 | uint32_t{at[3]} << 24; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ottest::UseFuzzMachineRoot("Escapes");
  if (ottest::InstallSamplePrinter(W("F")) != ERROR_SUCCESS) std::abort();
  WString name = W("F");
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(name.data(), &g_printer, &defaults)) std::abort();
  const LONG size = DocumentPropertiesW(nullptr, g_printer, nullptr, nullptr, nullptr, 0);
  if (size <= 0) std::abort();
  g_devmode.assign(static_cast<size_t>(size), 0);
  auto* devmode = reinterpret_cast<DEVMODEW*>(g_devmode.data());
  if (DocumentPropertiesW(nullptr, g_printer, nullptr, devmode, nullptr, DM_OUT_BUFFER) != IDOK) std::abort();
  g_device.dwSize = sizeof g_device;
  g_device.hPrinter = g_printer;
  g_device.pPublicDM = devmode;
  g_device.pOEMDM = Otpf::FindOemPrivateDevmode(devmode, g_devmode.size(), Otpf::GetPrinterCoreKind(g_printer));
  if (g_device.pOEMDM == nullptr ||
      pal::printcore::CreateCoreHelper(g_printer, devmode, IID_IPrintCoreHelperUni, reinterpret_cast<void**>(&g_helper),
                                       nullptr) != S_OK)
    std::abort();
  GDIINFO gdi{};
  DEVINFO info{};
  g_pdev = OEMEnablePDEV(&g_device, name.data(), 0, nullptr, sizeof gdi, &gdi, sizeof info, &info, nullptr, g_helper,
                         nullptr);
  if (g_pdev == nullptr) std::abort();
  EnginePdev* context =
      DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi, &gdi, sizeof info, &info, g_printer, nullptr, g_printer,
                    g_pdev);
  if (context == nullptr) std::abort();
  g_pdev->SetEngine(context);
  g_device.pdevOEM = g_pdev;
  g_surface.iType = STYPE_DEVICE;
  g_surface.dhpdev = reinterpret_cast<DHPDEV>(&g_device);
  DOC_INFO_1W doc{name.data(), nullptr, const_cast<LPWSTR>(W("RAW"))};
  g_jobId = StartDocPrinterW(g_printer, 1, reinterpret_cast<LPBYTE>(&doc));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1 << 20) return 0;
  EnginePdev* context = g_pdev->Engine();
  // Every input starts from a closed gate and a fresh document.
  PdevInitEscapeState(context);
  context->escape.pdlVersion = 0x01020000;
  g_pdev->SetDocumentStartState(0);
  g_pdev->SetDocumentInfo(nullptr);
  if (data[0] & 1) UNI::OEMStartDoc(&g_surface, const_cast<LPWSTR>(W("fuzz")), g_jobId);
  size_t at = 1;
  for (int n = 0; n < kMostEscapes && size - at >= 8; ++n) {
    uint32_t code = Read32(data + at);
    if (code < 64) code = kKnownCodes[code % std::size(kKnownCodes)];
    const size_t inSize = data[at + 4] | size_t{data[at + 5]} << 8;
    const size_t outSize = data[at + 6] | size_t{data[at + 7]} << 8;
    at += 8;
    const size_t given = inSize < size - at ? inSize : size - at;
    // Exact buffers: a read or write past either is caught.
    std::unique_ptr<BYTE[]> in(given != 0 ? new BYTE[given] : nullptr);
    if (given != 0) std::memcpy(in.get(), data + at, given);
    at += given;
    std::unique_ptr<BYTE[]> out(outSize != 0 ? new BYTE[outSize]() : nullptr);
    DrvEscape(&g_surface, code, static_cast<ULONG>(given), in.get(), static_cast<ULONG>(outSize), out.get());
  }
  if (data[0] & 1) DrvEndDoc(&g_surface, ED_ABORTDOC);
  return 0;
}
