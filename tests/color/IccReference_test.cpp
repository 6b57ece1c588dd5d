// The same profile bytes through our colour model and through lcms2 to its
// sRGB, relative colorimetric (which takes "A2B0" for a lut profile). Our
// model adapts the profile white to D65 with its own cone matrix and works
// in fixed point with truncation, so saturated colours differ more than
// grays; the tolerances below are in 8-bit steps of each channel.

#include <lcms2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/output/color/IccModel.h"
#include "tests/support/IccProfileWriter.h"
#include "tests/support/MachineRoot.h"

namespace Otrender {
namespace {

using ottest::IccProfileWriter;

struct ReferenceCase {
  const char* name;
  IccProfileWriter profile;
  int grayTolerance;
  int mutedTolerance;
  int gridTolerance;
};

// The largest difference over the grays and over the 17 x 17 x 17 grid.
struct Differences {
  int gray = 0;
  int muted = 0;  // grid points whose channels lie within kMutedSteps grid steps
  int grid = 0;
};
constexpr int kMutedSteps = 6;

Differences CompareWithLcms(const IccProfileModel& model, const IccProfileWriter::Bytes& bytes) {
  cmsHPROFILE source = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  EXPECT_NE(source, nullptr);
  cmsHTRANSFORM transform = cmsCreateTransform(source, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC,
                                               cmsFLAGS_NOCACHE | cmsFLAGS_HIGHRESPRECALC);
  EXPECT_NE(transform, nullptr);
  Differences d;
  if (!transform) return d;
  auto compare = [&](const std::vector<BYTE>& in) {
    const size_t n = in.size() / 3;
    std::vector<BYTE> ours(in.size()), theirs(in.size());
    IccConvertPixels(&model, in.data(), ours.data(), n);
    cmsDoTransform(transform, in.data(), theirs.data(), cmsUInt32Number(n));
    int most = 0;
    size_t worst = 0;
    for (size_t i = 0; i < in.size(); ++i) {
      const int d = std::abs(int(ours[i]) - int(theirs[i]));
      if (d > most) {
        most = d;
        worst = i / 3 * 3;
      }
    }
    if (most > 0)
      std::printf("[ lcms2    ]   worst at RGB %d %d %d: ours %d %d %d, lcms2 %d %d %d\n", in[worst + 2], in[worst + 1],
                  in[worst], ours[worst + 2], ours[worst + 1], ours[worst], theirs[worst + 2], theirs[worst + 1],
                  theirs[worst]);
    return most;
  };
  std::vector<BYTE> grays;
  for (int v = 0; v < 256; ++v) grays.insert(grays.end(), {BYTE(v), BYTE(v), BYTE(v)});
  d.gray = compare(grays);
  std::vector<BYTE> grid, muted;
  for (int r = 0; r < 17; ++r)
    for (int g = 0; g < 17; ++g)
      for (int b = 0; b < 17; ++b) {
        const std::initializer_list<BYTE> pixel = {BYTE(std::min(255, b * 16)), BYTE(std::min(255, g * 16)),
                                                   BYTE(std::min(255, r * 16))};
        grid.insert(grid.end(), pixel);
        if (std::max({r, g, b}) - std::min({r, g, b}) <= kMutedSteps) muted.insert(muted.end(), pixel);
      }
  d.grid = compare(grid);
  d.muted = compare(muted);
  cmsDeleteTransform(transform);
  cmsCloseProfile(srgb);
  cmsCloseProfile(source);
  return d;
}

class IccReference : public ottest::MachineRootTest {};

TEST_F(IccReference, OurModelsAgreeWithLcms2) {
  ASSERT_TRUE(CreateDirectoryW(W("C:\\profiles"), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  // Grays are tight: both sides keep the white and the neutral axis. Away
  // from it the cone matrix of our white adaptation moves colours from
  // lcms2's Bradford adaptation, most in dark and saturated greens and
  // blues, where a small linear difference is a large step of the sRGB
  // curve (pure blue takes about 60 steps of red).
  ReferenceCase cases[] = {
      {"matrix, gamma 2.2", IccProfileWriter::MatrixProfile(0x0233), 2, 32, 64},
      {"matrix, gamma 1.0", IccProfileWriter::MatrixProfile(0x0100), 2, 40, 64},
      {"lut16 over Lab, 17 points", IccProfileWriter::LutProfile(true, 17), 3, 32, 64},
      {"lut16 over Lab, 9 points, 4096-entry tables", IccProfileWriter::LutProfile(true, 9, 4096), 3, 32, 64},
      {"lut8 over Lab, 17 points", IccProfileWriter::LutProfile(false, 17), 4, 32, 64},
  };
  for (ReferenceCase& c : cases) {
    const IccProfileWriter::Bytes bytes = c.profile.Build();
    ASSERT_TRUE(IccProfileWriter::WriteBytes(W("C:\\profiles\\reference.icc"), bytes));
    IccProfileModel model;
    ASSERT_EQ(IccLoadProfile(&model, "C:\\profiles\\reference.icc"), 0) << c.name;
    const Differences d = CompareWithLcms(model, bytes);
    std::printf("[ lcms2    ] %-46s largest difference: grays %d, muted colours %d, grid %d\n", c.name, d.gray,
                d.muted, d.grid);
    EXPECT_LE(d.gray, c.grayTolerance) << c.name;
    EXPECT_LE(d.muted, c.mutedTolerance) << c.name;
    EXPECT_LE(d.grid, c.gridTolerance) << c.name;
    IccFreeModel(&model);
  }
}

}  // namespace
}  // namespace Otrender
