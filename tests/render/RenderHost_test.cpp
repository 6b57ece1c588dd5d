// An application's printer device contexts on two sample drivers, in one
// process, with the stand-in core hosting the rendering plug-in module
// otrender: the module is loaded once per driver and unloaded with its last
// context, each context's devmode carries the plug-in's part, each PDEV
// object's device model reads what `otprint describe` shows, and every
// hooked drawing call fails outside a document.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pal/gdi32/printerdc.h"
#include "pal/printcore/printcore.h"
#include "pal/winspool/spoolerinstall.h"
#include "pf/common/CoreKind.h"
#include "pf/common/TextHelpers.h"
#include "pf/devmode/DevmodeHandler.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/manager/UiDeviceModel.h"
#include "pf/model/DeviceModelMgr.h"
#include "tests/support/CoreDouble.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ProcessMaps.h"
#include "tests/support/RendererView.h"
#include "tests/support/SamplePrinter.h"
#include "tools/otprint/Settings.h"
#include "tools/otrzl/RzlRead.h"
#include <objbase.h>
#include <windows.h>
#include <winspool.h>

namespace {

constexpr WCHAR kColour[] = W("Colour");
constexpr WCHAR kMono[] = W("Mono");

class RenderHost : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(ottest::InstallSamplePrinter(kColour, ottest::kSampleDriver), ERROR_SUCCESS);
    ASSERT_EQ(ottest::InstallSamplePrinter(kMono, ottest::kSampleMonoDriver), ERROR_SUCCESS);
  }

  static pal::printcore::CoreDeviceInfo DeviceOf(HDC hdc) {
    pal::printcore::CoreDeviceInfo info;
    EXPECT_TRUE(pal::gdi::GetPrinterDcDevice(hdc, info));
    return info;
  }

  // The plug-in's part of a context's devmode, after the core's part.
  static const BYTE* PlugInPart(const pal::printcore::CoreDeviceInfo& info) {
    const auto* bytes = reinterpret_cast<const BYTE*>(info.devmode);
    WORD offset = 0;
    std::memcpy(&offset, bytes + info.devmode->dmSize + 8, sizeof offset);
    return offset != 0 ? bytes + info.devmode->dmSize + offset : nullptr;
  }
};

DWORD Word(const BYTE* at) {
  DWORD value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

TEST_F(RenderHost, ContextsOnTwoDriversShareOneModuleLoadPerDriver) {
  pal::printcore::RenderPlugInInfo plugIn;
  {
    ottest::ScopedPrinter printer(kColour, PRINTER_ACCESS_USE);
    ASSERT_TRUE(pal::printcore::DescribeRenderPlugIn(printer.Get(), plugIn));
  }
  EXPECT_EQ(plugIn.error, "");
  EXPECT_EQ(plugIn.signature, 0x4F545046u);  // "OTPF"
  EXPECT_EQ(plugIn.version, 0x69040001u);
  EXPECT_NE(plugIn.module.find(W("otrender.dll")), WString::npos);

  HDC colourA = CreateDCW(nullptr, kColour, nullptr, nullptr);
  HDC colourB = CreateDCW(nullptr, kColour, nullptr, nullptr);
  HDC mono = CreateDCW(nullptr, kMono, nullptr, nullptr);
  ASSERT_NE(colourA, nullptr);
  ASSERT_NE(colourB, nullptr);
  ASSERT_NE(mono, nullptr);
  const pal::printcore::CoreDeviceInfo a = DeviceOf(colourA);
  const pal::printcore::CoreDeviceInfo b = DeviceOf(colourB);
  const pal::printcore::CoreDeviceInfo m = DeviceOf(mono);
  // One plug-in object per driver (its table), one module for the process.
  EXPECT_EQ(a.functions, b.functions);
  EXPECT_NE(a.functions, m.functions);
  EXPECT_EQ(a.module, m.module);
  ASSERT_NE(a.module, nullptr);
  EXPECT_EQ(a.functions->c, 21u);

  // Each devmode carries the plug-in's part at its printer's size.
  for (const auto& [info, printerName] : {std::pair{a, kColour}, std::pair{m, kMono}}) {
    ottest::ScopedPrinter printer(printerName, PRINTER_ACCESS_USE);
    const DWORD size =
        Otpf::CDevmodeHandler(printer.Get(), Otpf::kPlugInKindUi, Otpf::kCoreKindUnidrv).GetPrivateDevmodeSize();
    const BYTE* part = PlugInPart(info);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(Word(part), size);
    EXPECT_EQ(Word(part + 4), Otpf::kPrivateDevmodeSignature);
    EXPECT_EQ(Word(part + 8), Otpf::kPrivateDevmodeVersion);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(info.devmode) + info.devmodeSize, part + size);
    EXPECT_EQ(info.hooks, 0x24EBu);
  }
  EXPECT_NE(Word(PlugInPart(a)), Word(PlugInPart(m)));

  for (HDC hdc : {colourA, colourB, mono}) EXPECT_TRUE(DeleteDC(hdc));
  // The last context of each driver released its object: the module stays
  // until unused libraries are freed, then goes out of the process too, and
  // a new context loads it afresh.
  EXPECT_FALSE(pal::ModuleHostPath(a.module).empty());
  CoFreeUnusedLibraries();
  EXPECT_TRUE(pal::ModuleHostPath(a.module).empty());
  EXPECT_FALSE(ottest::FileIsMapped("/libotrender.so"));
  for (int round = 0; round < 2; ++round) {
    HDC again = CreateDCW(nullptr, round == 0 ? kMono : kColour, nullptr, nullptr);
    ASSERT_NE(again, nullptr);
    const pal::printcore::CoreDeviceInfo reloaded = DeviceOf(again);
    EXPECT_FALSE(pal::ModuleHostPath(reloaded.module).empty());
    EXPECT_TRUE(ottest::FileIsMapped("/libotrender.so"));
    EXPECT_EQ(reloaded.functions->c, 21u);
    EXPECT_TRUE(DeleteDC(again));
    CoFreeUnusedLibraries();
    EXPECT_FALSE(ottest::FileIsMapped("/libotrender.so"));
  }
}

TEST_F(RenderHost, PdevModelReadsWhatDescribeShows) {
  // As an application prints: the user's devmode from the printing
  // preferences' side, handed to CreateDC.
  ottest::ScopedPrinter printer(kColour, PRINTER_ACCESS_USE);
  WString name = kColour;
  const LONG size = DocumentPropertiesW(nullptr, printer.Get(), name.data(), nullptr, nullptr, 0);
  ASSERT_GT(size, 0);
  std::vector<BYTE> devmode(static_cast<size_t>(size));
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer.Get(), name.data(), reinterpret_cast<DEVMODEW*>(devmode.data()),
                                nullptr, DM_OUT_BUFFER),
            IDOK);
  otprint::CSettingsSession user(printer.Get(), otprint::SettingsScope::User);
  std::string why;
  ASSERT_TRUE(user.Open(why)) << why;
  const std::vector<otprint::Assignment> shown = user.CurrentOptions();

  HDC hdc = CreateDCW(nullptr, kColour, nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
  ASSERT_NE(hdc, nullptr);
  const Otrender::RendererView renderer = ottest::RendererOf(hdc);
  ASSERT_TRUE(renderer);
  Otpf::IDeviceModelMgr* manager = renderer.DeviceModelMgr();
  ASSERT_NE(manager, nullptr);

  ASSERT_GT(shown.size(), 20u);
  // The document's settings travel in the devmode; the sheets' own values
  // do not: the user's units (kept in the user's key, made for the sheet)
  // and the watermark preview's paper (temporary). Enabling the device
  // brings the form of the chosen paper in line with it.
  const std::string sheetsOnly[] = {"Units", "wmPreviewPaperSize"};
  std::string paper;
  ASSERT_EQ(manager->GetOptionString("PaperSize", paper), S_OK);
  size_t compared = 0;
  for (const auto& [feature, option] : shown) {
    if (std::find(std::begin(sheetsOnly), std::end(sheetsOnly), feature) != std::end(sheetsOnly)) continue;
    std::string read;
    if (FAILED(manager->GetOptionString(feature, read))) continue;
    EXPECT_EQ(read, feature == "SelectedFormName" && option.empty() ? paper : option) << feature;
    ++compared;
  }
  EXPECT_GT(compared, shown.size() / 2);
  EXPECT_TRUE(DeleteDC(hdc));
}

TEST_F(RenderHost, HookedCallsFailOutsideADocument) {
  HDC hdc = CreateDCW(nullptr, kMono, nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  const pal::printcore::CoreDeviceInfo info = DeviceOf(hdc);
  HBITMAP bitmap = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_24BPP, 0, nullptr);
  SURFOBJ* source = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  size_t called = 0;
  for (const ottest::HookedDrawing& drawing : ottest::kHookedDrawings) {
    SCOPED_TRACE(drawing.name);
    // The core calls only what DriverDMS hooked.
    if ((info.hooks & drawing.hook) == 0) continue;
    SetLastError(0);
    EXPECT_FALSE(ottest::CallHookedDrawing(*info.functions, drawing.index, info.surface, source));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    ++called;
  }
  EXPECT_EQ(called, 8u);

  // GDI's own calls reach the device through what it hooks: a line is a
  // stroked path, a gradient a bitmap copied onto the device.
  BRUSHOBJ brush{};
  SetLastError(0);
  EXPECT_FALSE(EngLineTo(info.surface, nullptr, &brush, 0, 0, 5, 5, nullptr, 0x0D0D));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  TRIVERTEX vertices[2] = {{0, 0, 0, 0, 0, 0}, {4, 4, 0xFF00, 0, 0, 0}};
  GRADIENT_RECT mesh{0, 1};
  RECTL extents{0, 0, 4, 4};
  SetLastError(0);
  EXPECT_FALSE(EngGradientFill(info.surface, nullptr, nullptr, vertices, 2, &mesh, 1, &extents, nullptr,
                               GRADIENT_FILL_RECT_H));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // An escape reaches DrvEscape after the document events.
  char output[4] = {};
  SetLastError(0);
  EXPECT_EQ(ExtEscape(hdc, 20, 0, nullptr, sizeof output, output), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(bitmap)));
  EXPECT_TRUE(DeleteDC(hdc));
}

TEST_F(RenderHost, ResetMakesANewEngineContextForTheNewDevmode) {
  HDC hdc = CreateDCW(nullptr, kColour, nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  const pal::printcore::CoreDeviceInfo before = DeviceOf(hdc);
  std::vector<BYTE> devmode(reinterpret_cast<const BYTE*>(before.devmode),
                            reinterpret_cast<const BYTE*>(before.devmode) + before.devmodeSize);
  const SHORT orientation = before.devmode->dmOrientation;
  ASSERT_NE(orientation, DMORIENT_LANDSCAPE);
  auto* landscape = reinterpret_cast<DEVMODEW*>(devmode.data());
  landscape->dmOrientation = DMORIENT_LANDSCAPE;
  // No job has started: the engine takes the new context as it is, and the
  // device is the new devmode's.
  EXPECT_EQ(ResetDCW(hdc, landscape), hdc);
  const pal::printcore::CoreDeviceInfo after = DeviceOf(hdc);
  EXPECT_EQ(after.devmode->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(ResetDCW(hdc, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(DeleteDC(hdc));
  EXPECT_EQ(ResetDCW(hdc, landscape), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// The operators of a printed job, in order, by their codes.
std::vector<std::string> JobOperators(DWORD jobId) {
  std::ifstream in(pal::JobFilePath(jobId), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<otrzl::Item> items;
  std::string error;
  EXPECT_TRUE(otrzl::ReadAll(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                             items, error))
      << error;
  std::vector<std::string> codes;
  for (const otrzl::Item& item : items)
    if (item.kind == otrzl::Item::Kind::Operator) codes.push_back(item.code);
  return codes;
}

// An application that changes the page's settings between pages (ResetDC):
// the job goes on in the new context, images and all.
TEST_F(RenderHost, AResetBetweenPagesKeepsEveryPagesImage) {
  HDC hdc = CreateDCW(nullptr, kColour, nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  const pal::printcore::CoreDeviceInfo before = DeviceOf(hdc);
  std::vector<BYTE> devmode(reinterpret_cast<const BYTE*>(before.devmode),
                            reinterpret_cast<const BYTE*>(before.devmode) + before.devmodeSize);
  DOCINFOW info{sizeof(DOCINFOW), W("reset"), nullptr, nullptr, 0};
  const int job = StartDocW(hdc, &info);
  ASSERT_GT(job, 0);
  // A red and blue picture of 8 x 8 pixels, stretched over an inch.
  std::vector<DWORD> pixels(64);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i % 8) < 4 ? 0x00FF0000u : 0x000000FFu;
  BITMAPINFO picture{};
  picture.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 8, -8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    if (page != 0) {
      // Turn the page each time, as a mixed document does.
      reinterpret_cast<DEVMODEW*>(devmode.data())->dmOrientation =
          page == 1 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
      ASSERT_EQ(ResetDCW(hdc, reinterpret_cast<const DEVMODEW*>(devmode.data())), hdc);
    }
    ASSERT_GT(StartPage(hdc), 0);
    EXPECT_NE(StretchDIBits(hdc, 100, 100, 600, 600, 0, 0, 8, 8, pixels.data(), &picture, DIB_RGB_COLORS, SRCCOPY),
              0);
    ASSERT_GT(EndPage(hdc), 0);
  }
  ASSERT_GT(EndDoc(hdc), 0);
  EXPECT_TRUE(DeleteDC(hdc));
  const std::vector<std::string> codes = JobOperators(static_cast<DWORD>(job));
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "Ec"), 3);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "Cq"), 3);
}

// A job killed before its end leaves its work file (its stored pages) in
// the user's temporary folder, recorded under the printer's key; the next
// job's output finds the record and deletes the file.
TEST_F(RenderHost, AKilledJobsWorkFileGoesWithTheNextJob) {
  WCHAR folder[MAX_PATH + 1] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, folder), 0u);
  WCHAR left[MAX_PATH] = {};
  ASSERT_NE(GetTempFileNameW(folder, W("OTP"), 0, left), 0u);
  std::ofstream(pal::MapPath(left), std::ios::binary) << "a page the killed job kept";
  WString record = W("Software\\OT Office\\MultiOffice 4500\\TempFile\\");
  record += left;
  for (size_t at = record.find(W("TempFile\\")) + 9; at < record.size(); ++at)
    if (record[at] == u'\\') record[at] = u'/';
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, record.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);

  HDC hdc = CreateDCW(nullptr, kColour, nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  DOCINFOW info{sizeof(DOCINFOW), W("after the killed job"), nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(hdc, &info), 0);
  EXPECT_EQ(GetFileAttributesW(left), INVALID_FILE_ATTRIBUTES) << "deleted as the output opens";
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, record.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  ASSERT_GT(StartPage(hdc), 0);
  EXPECT_TRUE(Rectangle(hdc, 100, 100, 600, 600));
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  EXPECT_TRUE(DeleteDC(hdc));
}

// Two live contexts on one driver (a preview beside the printing, say): each
// job prints with its own context's settings, not with those of the context
// made last.
TEST_F(RenderHost, EachContextsJobHasItsOwnOrientation) {
  // A landscape devmode as an application makes one: the driver's, the
  // orientation changed, merged by the driver.
  ottest::ScopedPrinter printer(kColour, PRINTER_ACCESS_USE);
  WString name = kColour;
  const LONG size = DocumentPropertiesW(nullptr, printer.Get(), name.data(), nullptr, nullptr, 0);
  ASSERT_GT(size, 0);
  std::vector<BYTE> asked(static_cast<size_t>(size)), landscape(static_cast<size_t>(size));
  auto* in = reinterpret_cast<DEVMODEW*>(asked.data());
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer.Get(), name.data(), in, nullptr, DM_OUT_BUFFER), IDOK);
  in->dmOrientation = DMORIENT_LANDSCAPE;
  in->dmFields |= DM_ORIENTATION;
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer.Get(), name.data(), reinterpret_cast<DEVMODEW*>(landscape.data()),
                                in, DM_IN_BUFFER | DM_OUT_BUFFER),
            IDOK);
  HDC a = CreateDCW(nullptr, kColour, nullptr, reinterpret_cast<const DEVMODEW*>(landscape.data()));
  HDC b = CreateDCW(nullptr, kColour, nullptr, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_GT(GetDeviceCaps(a, HORZRES), GetDeviceCaps(a, VERTRES));
  ASSERT_LT(GetDeviceCaps(b, HORZRES), GetDeviceCaps(b, VERTRES));
  // A's job, with B alive beside it; then B's.
  std::vector<std::vector<float>> matrices;
  for (HDC hdc : {a, b}) {
    DOCINFOW doc{sizeof(DOCINFOW), W("two contexts"), nullptr, nullptr, 0};
    const int job = StartDocW(hdc, &doc);
    ASSERT_GT(job, 0);
    ASSERT_GT(StartPage(hdc), 0);
    RECT box{100, 100, 200, 200};
    EXPECT_NE(FillRect(hdc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    ASSERT_GT(EndPage(hdc), 0);
    ASSERT_GT(EndDoc(hdc), 0);
    std::ifstream in(pal::JobFilePath(static_cast<DWORD>(job)), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<otrzl::Item> items;
    std::string error;
    ASSERT_TRUE(otrzl::ReadAll(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                               items, error))
        << error;
    for (const otrzl::Item& item : items)
      if (item.kind == otrzl::Item::Kind::Operator && std::string(item.code) == "Aa") {
        std::vector<float> matrix;
        for (const otrzl::Value& value : item.values) matrix.push_back(static_cast<float>(value.number));
        matrices.push_back(matrix);
        break;
      }
  }
  ASSERT_EQ(matrices.size(), 2u);
  // A's landscape page is turned onto the sheet; B's portrait page is not.
  ASSERT_EQ(matrices[0].size(), 6u);
  EXPECT_EQ(matrices[0][0], 0.0f);
  EXPECT_GT(matrices[0][1], 0.0f);
  ASSERT_EQ(matrices[1].size(), 6u);
  EXPECT_GT(matrices[1][0], 0.0f);
  EXPECT_EQ(matrices[1][1], 0.0f);
  EXPECT_TRUE(DeleteDC(a));
  EXPECT_TRUE(DeleteDC(b));
}

// Both plug-ins build the private devmode from the same description: the
// size that the rendering plug-in asks for is the size of the part that the
// user interface wrote into the application's devmode, on every sample
// driver that names the rendering plug-in.
TEST_F(RenderHost, BothPlugInsAgreeOnThePrivateDevmodeSize) {
  for (const WCHAR* driver : {ottest::kSampleDriver, ottest::kSampleMonoDriver, ottest::kSampleA3Driver,
                              ottest::kSampleSiteDriver}) {
    SCOPED_TRACE(Otpf::WideToUtf8(driver));
    const WString name = WString(W("Agree ")) + driver;
    ASSERT_EQ(ottest::InstallSamplePrinter(name, driver), ERROR_SUCCESS);
    std::vector<BYTE> devmode = ottest::PrinterDevmode(name);
    ASSERT_FALSE(devmode.empty());
    const BYTE* part =
        Otpf::FindOemPrivateDevmode(reinterpret_cast<DEVMODEW*>(devmode.data()), devmode.size(), Otpf::kCoreKindUnidrv);
    ASSERT_NE(part, nullptr);
    const DWORD uiSize = Otpf::ReadPrivateDevmodeHead(part).Size;

    ottest::ScopedPrinter printer(name, PRINTER_ACCESS_USE);
    pal::printcore::RenderPlugInInfo plugIn;
    ASSERT_TRUE(pal::printcore::DescribeRenderPlugIn(printer.Get(), plugIn));
    EXPECT_EQ(plugIn.error, "");
    EXPECT_EQ(plugIn.devmodeSize, uiSize);
    // Neither answers a stored size that the description's layout has left.
    EXPECT_EQ(uiSize, Otpf::CDevmodeHandler(printer.Get(), Otpf::kPlugInKindRender, Otpf::kCoreKindUnidrv)
                          .GetLayoutPrivateDevmodeSize());
  }
}

// The PostScript core draws on a device of its own: no plug-in module is
// loaded, and the plug-in's escapes go unanswered.
TEST_F(RenderHost, PostScriptDriverHasNoRenderingPlugIn) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Ps"), ottest::kSamplePsDriver), ERROR_SUCCESS);
  ottest::ScopedPrinter printer(W("Ps"), PRINTER_ACCESS_USE);
  pal::printcore::RenderPlugInInfo plugIn;
  EXPECT_FALSE(pal::printcore::DescribeRenderPlugIn(printer.Get(), plugIn));
  HDC hdc = CreateDCW(nullptr, W("Ps"), nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  pal::printcore::CoreDeviceInfo info;
  ASSERT_TRUE(pal::gdi::GetPrinterDcDevice(hdc, info));
  EXPECT_EQ(info.module, nullptr);
  EXPECT_GT(info.gdi.ulHorzRes, 0u);
  EXPECT_EQ(ExtEscape(hdc, 20, 0, nullptr, 0, nullptr), 0);
  EXPECT_TRUE(DeleteDC(hdc));
}

}  // namespace
