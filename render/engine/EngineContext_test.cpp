// The engine context over the sample printers: enable, the page geometry
// GDI is told, reset and free.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include <winspool.h>
#include "pf/model/ModelQueries.h"
#include "render/ddd/DddRecord.h"
#include "render/base/EngineUtil.h"
#include "render/bridge/DeviceModelBridge.h"
#include "render/engine/EngineContext.h"
#include "render/engine/EngineOutput.h"
#include "render/output/sequence/PaperTray.h"
#include "render/plugin/OemPDEV.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePdev.h"
#include "tests/support/SamplePrinter.h"

namespace {

using namespace Otrender;

class EngineContextTest : public ottest::MachineRootTest {
 protected:
  void Install(const WCHAR* driver) {
    ASSERT_EQ(ottest::InstallSamplePrinter(W("E1"), driver), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("E1"), PRINTER_ACCESS_USE);
    m_pdev = m_enabler.Enable(m_printer->Get());
    ASSERT_NE(m_pdev, nullptr);
  }
  void TearDown() override {
    m_pdev.reset();
    m_printer.reset();
  }
  EnginePdev* Enable(GDIINFO& gdi, DEVINFO& dev) {
    return DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi, &gdi, sizeof dev, &dev, m_printer->Get(),
                         nullptr, m_printer->Get(), m_pdev.get());
  }
  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  ottest::SamplePdev m_enabler;
  std::unique_ptr<COemPDEVUni> m_pdev;
};

// One sample paper as the engine sets it up and tells GDI.
struct SamplePaperCase {
  const char* name;
  const WCHAR* driver;
  const char* paper;
  const char* orientation;
  WORD record;
  LONG width, length;  // the input record, 1/18432 inch
  bool rotated;
  LONG physical[2];  // GDI's paper in pixels at 600 dpi
  LONG printable[2];
  LONG offset[2];
  ULONG bits;
  uint8_t paperCode;  // the device data's paper code of the sheet
};

TEST_F(EngineContextTest, SamplePapersGiveTheirGeometry) {
  // 4.2 mm margins are 3047 units and 99 pixels.
  const SamplePaperCase cases[] = {
      {"A4 colour", ottest::kSampleDriver, "A4", "Portrait", 9, 152386, 215515, false, {4961, 7016}, {4762, 6817},
       {99, 99}, 24, 5},
      {"A4 black and white", ottest::kSampleMonoDriver, "A4", "Portrait", 9, 152386, 215515, false, {4961, 7016},
       {4762, 6817}, {99, 99}, 1, 5},
      {"Letter", ottest::kSampleDriver, "Letter", "Portrait", 1, 156672, 202752, false, {5100, 6600}, {4902, 6402},
       {99, 99}, 24, 1},
      {"A3", ottest::kSampleA3Driver, "A3", "Portrait", 8, 215515, 304788, false, {7016, 9921}, {6817, 9723},
       {99, 99}, 24, 8},
      {"A3 landscape", ottest::kSampleA3Driver, "A3", "Landscape", 8, 304788, 215515, true, {9921, 7016},
       {9723, 6817}, {99, 99}, 24, 8},
      // A paper without its own device-data record takes the user-size
      // record, which has no unprintable margins.
      {"Executive", ottest::kSampleDriver, "Executive", "Portrait", 262, 133632, 193536, false, {4349, 6300},
       {4349, 6300}, {0, 0}, 24, 'Q'},
  };
  for (const SamplePaperCase& c : cases) {
    SCOPED_TRACE(c.name);
    Install(c.driver);
    Otpf::IDeviceModelMgr* manager = m_pdev->GetDeviceModelMgr();
    ASSERT_EQ(Otpf::SetOptionString(*manager, "PaperSize", c.paper), S_OK);
    ASSERT_EQ(Otpf::SetOptionString(*manager, "Orientation", c.orientation), S_OK);
    GDIINFO gdi{};
    DEVINFO dev{};
    EnginePdev* context = Enable(gdi, dev);
    ASSERT_NE(context, nullptr);
    const PaperInfo& input = context->inputPaper;
    const PaperInfo& output = context->outputPaper;
    EXPECT_STREQ(input.paperSizeName, c.paper);
    ASSERT_NE(input.record, nullptr);
    EXPECT_EQ(input.record->id, c.record);
    EXPECT_EQ(input.width, c.width);
    EXPECT_EQ(input.length, c.length);
    EXPECT_EQ(input.rotated, c.rotated ? 1u : 0u);
    EXPECT_EQ(input.fallback, 0u);
    // The output record keeps the portrait paper, with a record of its own.
    EXPECT_EQ(output.width, c.rotated ? c.length : c.width);
    EXPECT_EQ(output.length, c.rotated ? c.width : c.length);
    EXPECT_EQ(output.rotated, 0u);
    ASSERT_NE(output.record, nullptr);
    EXPECT_NE(output.record, input.record);
    EXPECT_EQ(gdi.szlPhysSize.cx, c.physical[0]);
    EXPECT_EQ(gdi.szlPhysSize.cy, c.physical[1]);
    EXPECT_EQ(static_cast<LONG>(gdi.ulHorzRes), c.printable[0]);
    EXPECT_EQ(static_cast<LONG>(gdi.ulVertRes), c.printable[1]);
    EXPECT_EQ(gdi.ptlPhysOffset.x, c.offset[0]);
    EXPECT_EQ(gdi.ptlPhysOffset.y, c.offset[1]);
    EXPECT_EQ(gdi.cBitsPixel, c.bits);
    EXPECT_EQ(gdi.ulLogPixelsX, 600u);
    EXPECT_EQ(dev.hpalDefault, PdevPalette(context));

    // Page output's paper record is the sheet's entry in the device data:
    // a paper of its own goes out by its code alone, a custom size by
    // its size.
    EngineOutput* out = EngineOutput::Of(context);
    ASSERT_NE(out, nullptr);
    SeqPaperRecord record;
    ASSERT_TRUE(out->PaperRecord(record));
    EXPECT_EQ(record.code, c.paperCode);
    PaperGeometry sheet{};
    ASSERT_EQ(SeqGetPhysicalPaper(*out, sheet), 0);
    uint8_t code = 0;
    float size[2] = {-1, -1};
    ASSERT_EQ(SeqGetPaperSize(*out, sheet, code, size), 0);
    EXPECT_EQ(code, c.paperCode);
    if (c.paperCode == 'Q') {
      EXPECT_NEAR(size[0], 184.15, 0.06);  // 7.25 by 10.5 inches
      EXPECT_NEAR(size[1], 266.7, 0.05);
      // Its two sides print: it lies within the user size's two-sided sizes.
      EXPECT_EQ(record.duplex, 2);
      EXPECT_EQ(sheet.twoSided, 1);
    } else {
      EXPECT_EQ(size[0], 0.0f);
      EXPECT_EQ(size[1], 0.0f);
      EXPECT_EQ(record.duplex, 1);
    }

    // GetSurfaceSize answers the same page from a context of its own.
    LONG width = 0;
    LONG height = 0;
    SIZEL paper{};
    ASSERT_EQ(GetSurfaceSize(m_printer->Get(), m_printer->Get(), m_pdev.get(), &width, &height, &paper), 1);
    EXPECT_EQ(width, c.printable[0]);
    EXPECT_EQ(height, c.printable[1]);
    EXPECT_EQ(paper.cx, c.physical[0]);
    EXPECT_EQ(paper.cy, c.physical[1]);

    EXPECT_TRUE(EngDeletePalette(PdevPalette(context)));
    PdevFreeContext(context);
    TearDown();
    ottest::ScopedPrinter admin(W("E1"), PRINTER_ALL_ACCESS);
    ASSERT_TRUE(DeletePrinter(admin.Get()));
  }
}

TEST_F(EngineContextTest, APaperNoRecordTakesFallsBackToTheDefaultPaper) {
  Install(ottest::kSampleDriver);
  GDIINFO gdi{};
  DEVINFO dev{};
  EnginePdev* context = Enable(gdi, dev);
  ASSERT_NE(context, nullptr);
  // A custom size beyond the user-size record's range (90.0 to 297.0 mm
  // wide): neither its own record nor the user-size record takes it.
  PaperInfo input{};
  input.width = PaperTenthsToUnits(4000);
  input.length = PaperTenthsToUnits(5000);
  PaperInfo output{};
  ASSERT_EQ(PaperSetupOutput(context, &input, &output), 1);
  EXPECT_EQ(output.fallback, 1u);
  ASSERT_NE(output.record, nullptr);
  char name[32] = {};
  const WORD defaultId = DmGetDefaultPaperSize(m_pdev.get(), name, sizeof name);
  EXPECT_EQ(output.record->id, defaultId);
  EXPECT_STREQ(output.paperSizeName, name);
  EXPECT_LT(output.width, input.width);
  DddFreeRecord(&output.record, 10);
  // A size within the range keeps the input paper with the user-size record.
  input.width = PaperTenthsToUnits(1005);
  input.length = PaperTenthsToUnits(1480);
  output = PaperInfo{};
  ASSERT_EQ(PaperSetupOutput(context, &input, &output), 1);
  EXPECT_EQ(output.fallback, 0u);
  ASSERT_NE(output.record, nullptr);
  EXPECT_EQ(output.record->id, 262);
  EXPECT_EQ(output.width, input.width);
  DddFreeRecord(&output.record, 10);
  EXPECT_TRUE(EngDeletePalette(PdevPalette(context)));
  PdevFreeContext(context);
}

// The tray table of the model's device data, as page output asks it: each
// tray by its number with its media code and the feed code of each paper.
TEST_F(EngineContextTest, TraysAnswerFromTheModelsDeviceData) {
  struct TrayCase {
    const WCHAR* driver;
    uint16_t tray;
    bool present;
    uint8_t media;
    uint16_t paper;  // a paper the tray takes, with its feed code
    int feed;
  };
  const TrayCase cases[] = {
      {ottest::kSampleDriver, 1, true, 1, 9, 2},       // tray 1, A4 long edge first
      {ottest::kSampleDriver, 3, true, 2, 5, 1},       // tray 2, Legal short edge first
      {ottest::kSampleDriver, 4, true, 5, 262, 1},     // the bypass tray takes custom sizes
      {ottest::kSampleDriver, 0x101, false, 0, 9, 0},  // no tray 4 on this model
      {ottest::kSampleA3Driver, 0x101, true, 4, 8, 1},
      {ottest::kSampleA3Driver, 258, false, 0, 9, 0},
  };
  const WCHAR* installed = nullptr;
  EnginePdev* context = nullptr;
  for (const TrayCase& c : cases) {
    SCOPED_TRACE(c.tray);
    if (installed != c.driver) {
      if (context != nullptr) {
        EXPECT_TRUE(EngDeletePalette(PdevPalette(context)));
        PdevFreeContext(context);
        TearDown();
        ottest::ScopedPrinter admin(W("E1"), PRINTER_ALL_ACCESS);
        ASSERT_TRUE(DeletePrinter(admin.Get()));
      }
      Install(c.driver);
      GDIINFO gdi{};
      DEVINFO dev{};
      context = Enable(gdi, dev);
      ASSERT_NE(context, nullptr);
      installed = c.driver;
    }
    EngineOutput* out = EngineOutput::Of(context);
    ASSERT_NE(out, nullptr);
    SeqTrayRecord record;
    EXPECT_EQ(out->TrayRecord(c.tray, record), c.present);
    uint8_t media = 0xEE;
    EXPECT_EQ(SeqGetTrayMediaCode(*out, *out, c.tray, media), c.present ? 0 : -1);
    EXPECT_EQ(media, c.media);
    EXPECT_EQ(context->pageState.pageTray, static_cast<int16_t>(c.tray));
    EXPECT_EQ(SeqGetTrayFeedCode(*out, c.tray, c.paper), c.feed);
    if (c.present) {
      EXPECT_TRUE(record.isTray);
      // A paper the tray does not list feeds as the tray's number says.
      EXPECT_EQ(SeqGetTrayFeedCode(*out, c.tray, 0x7777), c.tray);
    }
  }
  EXPECT_TRUE(EngDeletePalette(PdevPalette(context)));
  PdevFreeContext(context);
}

TEST_F(EngineContextTest, EnableRefusesMissingHandlesAndGetSurfaceSizeItsArguments) {
  Install(ottest::kSampleDriver);
  GDIINFO gdi{};
  DEVINFO dev{};
  HANDLE printer = m_printer->Get();
  EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi, nullptr, sizeof dev, &dev, printer, nullptr,
                          printer, m_pdev.get()),
            nullptr);
  EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi, &gdi, sizeof dev, nullptr, printer, nullptr,
                          printer, m_pdev.get()),
            nullptr);
  EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi, &gdi, sizeof dev, &dev, nullptr, nullptr, printer,
                          m_pdev.get()),
            nullptr);
  EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi, &gdi, sizeof dev, &dev, printer, nullptr, nullptr,
                          m_pdev.get()),
            nullptr);
  LONG width = -1;
  EXPECT_EQ(GetSurfaceSize(printer, printer, nullptr, &width, &width, nullptr), 0);
  EXPECT_EQ(GetSurfaceSize(nullptr, printer, m_pdev.get(), &width, &width, nullptr), 0);
  EXPECT_EQ(width, -1);
}

TEST_F(EngineContextTest, EnablingAndFreeingManyTimesLeavesNoHeapOrPalette) {
  Install(ottest::kSampleDriver);
  HSURF patterns[3] = {reinterpret_cast<HSURF>(1), reinterpret_cast<HSURF>(2), reinterpret_cast<HSURF>(3)};
  for (int round = 0; round < 8; ++round) {
    GDIINFO gdi{};
    DEVINFO dev{};
    EnginePdev* context = DrvEnablePDEV(nullptr, nullptr, 3, patterns, sizeof gdi, &gdi, sizeof dev, &dev,
                                        m_printer->Get(), nullptr, m_printer->Get(), m_pdev.get());
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(PdevIsValid(context));
    for (HSURF pattern : patterns) EXPECT_EQ(pattern, nullptr);
    ASSERT_NE(context->workBuffer, nullptr);
    EXPECT_EQ(context->constant256, 256u);
    HANDLE heap = context->heap;
    HPALETTE palette = PdevPalette(context);
    // As the plug-in disables the device context.
    EXPECT_TRUE(EngDeletePalette(palette));
    UtilFreeResourceModule(context);
    PdevFreeContext(context);
    EXPECT_EQ(HeapAlloc(heap, 0, 1), nullptr);
    EXPECT_FALSE(EngDeletePalette(palette));
    patterns[0] = reinterpret_cast<HSURF>(1);
  }
}

// Two contexts as enable makes them, without device data behind them.
struct ResetPair {
  EnginePdev oldContext;
  EnginePdev newContext;
  ResetPair() {
    for (EnginePdev* c : {&oldContext, &newContext}) c->signature = c->signatureCopy = kEngineSignature;
    oldContext.snapshot.pdlVersion = 0x01010701;
    oldContext.jobId = 5;
    oldContext.writer = reinterpret_cast<RzlWriter*>(0x1000);
    oldContext.settings.printMode = 3;
    oldContext.colorDeviceKind = kColorDeviceBW;
  }
};

TEST(EngineResetTest, AJobThatNeverStartedCopiesOnlyTheSnapshot) {
  ResetPair p;
  ASSERT_EQ(DrvResetPDEV(&p.oldContext, &p.newContext), 1);
  EXPECT_EQ(p.newContext.snapshot.pdlVersion, 0x01010701u);
  EXPECT_EQ(p.newContext.jobId, 0u);
  EXPECT_EQ(p.newContext.writer, nullptr);
  EXPECT_EQ(p.newContext.settings.printMode, 0);
  EXPECT_EQ(p.newContext.stateFlags & kStateTakenOver, 0u);
  EXPECT_EQ(p.oldContext.stateFlags & kStateOutputClosed, 0u);
}

TEST(EngineResetTest, AStartedJobMovesWithItsObjects) {
  ResetPair p;
  p.oldContext.stateFlags = kStateDocumentStarted | kStateJobBegun;
  ASSERT_EQ(DrvResetPDEV(&p.oldContext, &p.newContext), 1);
  EXPECT_EQ(p.newContext.jobId, 5u);
  EXPECT_EQ(p.newContext.writer, reinterpret_cast<RzlWriter*>(0x1000));
  EXPECT_EQ(p.oldContext.writer, nullptr);
  EXPECT_EQ(p.newContext.settings.printMode, 3);
  EXPECT_EQ(p.newContext.colorDeviceKind, kColorDeviceBW);
  EXPECT_EQ(p.newContext.stateFlags, kStateTakenOver | kStateDocumentStarted | kStateJobBegun);
  EXPECT_NE(p.oldContext.stateFlags & kStateOutputClosed, 0u);
  EXPECT_NE(p.newContext.pageState.flags & kSeqPaperChanged, 0u);
  EXPECT_EQ(p.newContext.snapshot.pdlVersion, 0x01010701u);
}

TEST(EngineResetTest, AnAbortedJobOrAStartedPageFailsAndMovesNothing) {
  struct Case {
    const char* name;
    uint32_t oldFlags;
    uint32_t newFlags;
  };
  for (const Case c : {Case{"old job aborted", kSeqAborted, 0}, Case{"new job aborted", 0, kSeqAborted},
                       Case{"new page started", 0, kSeqPageStarted}}) {
    SCOPED_TRACE(c.name);
    ResetPair p;
    p.oldContext.stateFlags = kStateDocumentStarted;
    p.oldContext.pageState.flags = c.oldFlags;
    p.newContext.pageState.flags = c.newFlags;
    EXPECT_EQ(DrvResetPDEV(&p.oldContext, &p.newContext), 0);
    // The old context keeps its job whole.
    EXPECT_EQ(p.oldContext.writer, reinterpret_cast<RzlWriter*>(0x1000));
    EXPECT_EQ(p.oldContext.stateFlags & kStateOutputClosed, 0u);
    EXPECT_EQ(p.newContext.jobId, 0u);
    EXPECT_EQ(p.newContext.writer, nullptr);
  }
}

TEST(EngineResetTest, AnInvalidContextIsRefused) {
  ResetPair p;
  p.newContext.signatureCopy = 0;
  SetLastError(0);
  EXPECT_EQ(DrvResetPDEV(&p.oldContext, &p.newContext), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(DrvResetPDEV(nullptr, &p.oldContext), 0);
  EXPECT_FALSE(PdevIsValid(&p.newContext));
  EXPECT_TRUE(PdevIsValid(&p.oldContext));
}

}  // namespace
