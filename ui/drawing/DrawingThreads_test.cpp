// Two drawings at once, each on its own context and graphics, give the same
// bytes as one after the other: the layer keeps no state of the process.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "pal/gdi32/devicecontext.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "ui/drawing/WatermarkPainter.h"

namespace {

class DrawingThreadsTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override { pal::SetTextPathBoxes(true); }
  void TearDown() override { pal::SetTextPathBoxes(false); }
};

// A framed, turned, tiled text watermark as PostScript.
std::string DrawWatermarkOn(const char* pdl) {
  ottest::FakeDeviceModelMgr manager;
  manager.options["PDLKind"] = pdl;
  DEVMODEW devmode{};
  devmode.dmPrintQuality = 600;
  HDC dc = CreateCompatibleDC(nullptr);
  Otpf::CXSpooler sink;
  {
    Otpf::CPrintDC printer(dc, &manager, &devmode);
    printer.m_sink = &sink;
    Otpf::CGraphics graphics(printer);
    Otpf::CWatermarkPainter painter(graphics, dc, 816, 1056, RECT{0, 0, 816, 1056}, RECT{0, 0, 0, 0});
    const char16_t text[] = u"Threads";
    std::copy(std::begin(text), std::end(text), painter.m_record.text);
    painter.m_record.font.lfHeight = 30;
    painter.m_record.color = RGB(10, 20, 30);
    painter.m_record.density = 60;
    painter.m_record.angle = 30;
    painter.m_record.border = 2;
    painter.m_record.repeatOnWholePage = true;
    painter.DrawTextWatermark();
  }
  DeleteDC(dc);
  return std::string(reinterpret_cast<const char*>(sink.GetBuffer()->data), sink.GetBuffer()->length);
}

TEST_F(DrawingThreadsTest, TwoThreadsDrawTheSameBytesAsOneAfterTheOther) {
  const std::string ps = DrawWatermarkOn("PS"), pcl = DrawWatermarkOn("PCL");
  ASSERT_GT(ps.size(), 1000u);
  ASSERT_GT(pcl.size(), 1000u);
  std::string first, second;
  std::thread a([&] { first = DrawWatermarkOn("PS"); });
  std::thread b([&] { second = DrawWatermarkOn("PCL"); });
  a.join();
  b.join();
  EXPECT_EQ(first, ps);
  EXPECT_EQ(second, pcl);
}

}  // namespace
