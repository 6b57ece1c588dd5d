// Automatic colour end to end: a job drawn through GDI on the sample colour
// printer, the rendering plug-in deciding each page's colour from what is
// drawn on it, read back from the spooler's job file by otrzl's reader.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pal/winspool/spoolerinstall.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include "tools/otrzl/RzlRead.h"
#include <windows.h>
#include <wingdi.h>

namespace {

// The first operand of every page begin (Ec): the page's colour kind.
std::vector<int> AutoColourPageKinds(DWORD jobId) {
  std::ifstream in(pal::JobFilePath(jobId), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  otrzl::RzlReader reader(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  std::vector<int> kinds;
  otrzl::Item item;
  while (reader.Next(item))
    if (item.kind == otrzl::Item::Kind::Operator && std::string(item.code) == "Ec" && !item.values.empty())
      kinds.push_back(static_cast<int>(item.values[0].number));
  EXPECT_EQ(reader.Error(), "");
  return kinds;
}

// A 24-bit picture of gray steps, as a black-and-white photograph scans.
bool DrawGrayPhoto(HDC hdc, int left, int top) {
  constexpr int kSide = 32;
  std::vector<BYTE> pixels(size_t{kSide} * kSide * 3);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const BYTE v = static_cast<BYTE>((x * 7 + y * 3) % 256);
      BYTE* p = &pixels[(static_cast<size_t>(y) * kSide + x) * 3];
      p[0] = p[1] = p[2] = v;
    }
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kSide, -kSide, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  return StretchDIBits(hdc, left, top, 400, 400, 0, 0, kSide, kSide, pixels.data(), &info, DIB_RGB_COLORS,
                       SRCCOPY) != 0;
}

bool FillWith(HDC hdc, COLORREF colour, RECT rect) {
  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ previous = SelectObject(hdc, brush);
  const bool filled = PatBlt(hdc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATCOPY) != 0;
  SelectObject(hdc, previous);
  DeleteObject(brush);
  return filled;
}

class AutoColourJob : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(ottest::InstallSamplePrinter(W("Auto Colour"), ottest::kSampleDriver), ERROR_SUCCESS);
    m_hdc = CreateDCW(nullptr, W("Auto Colour"), nullptr, nullptr);
    ASSERT_NE(m_hdc, nullptr);
  }
  void TearDown() override {
    if (m_hdc) DeleteDC(m_hdc);
  }
  DWORD Start() {
    DOCINFOW info{sizeof(DOCINFOW), W("auto colour"), nullptr, nullptr, 0};
    const int job = StartDocW(m_hdc, &info);
    EXPECT_GT(job, 0);
    return static_cast<DWORD>(job);
  }
  HDC m_hdc = nullptr;
};

TEST_F(AutoColourJob, OnlyThePageWithColourBeginsInColour) {
  const DWORD job = Start();
  ASSERT_GT(StartPage(m_hdc), 0);
  ASSERT_TRUE(FillWith(m_hdc, RGB(0, 0, 0), RECT{100, 100, 900, 160}));
  ASSERT_TRUE(DrawGrayPhoto(m_hdc, 100, 300));
  ASSERT_GT(EndPage(m_hdc), 0);
  ASSERT_GT(StartPage(m_hdc), 0);
  ASSERT_TRUE(FillWith(m_hdc, RGB(0, 0, 0), RECT{100, 100, 900, 160}));
  ASSERT_TRUE(FillWith(m_hdc, RGB(255, 0, 0), RECT{200, 400, 600, 700}));
  ASSERT_GT(EndPage(m_hdc), 0);
  ASSERT_GT(EndDoc(m_hdc), 0);
  const std::vector<int> kinds = AutoColourPageKinds(job);
  ASSERT_EQ(kinds.size(), 2u);
  EXPECT_EQ(kinds[0], 1);  // monochrome: a black bar and a black-and-white photograph
  EXPECT_EQ(kinds[1], 2);  // colour: the red rectangle
}

}  // namespace
