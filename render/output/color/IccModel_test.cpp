/*
 * Runs the colour models against fixed numbers: the standard models and the arithmetic behind them
 * first, then profiles that are written to disk, read back and converted, and last a model filled
 * in by hand. The file tests share a fixture that makes one folder, turns a writer or raw bytes
 * into a file and holds the model under test. Damaged profiles start from a good one that a small
 * change spoils, so that a result code points at that change. Expected pixels are given as red,
 * green, blue.
 */
#include "render/output/color/IccModel.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "tests/support/IccProfileWriter.h"
#include "tests/support/MachineRoot.h"

namespace Otrender {
namespace {

using ottest::IccProfileWriter;

// One pixel (red, green, blue) through a model.
std::array<int, 3> IccModelConvert(const IccProfileModel& model, BYTE r, BYTE g, BYTE b) {
  // IccConvertPixels takes and gives blue first, so the bytes are turned round on the way in and
  // again on the way out.
  const BYTE in[3] = {b, g, r};
  BYTE out[3];
  IccConvertPixels(&model, in, out, 1);
  return {out[2], out[1], out[0]};
}

TEST(IccStandardModel, WhiteAndBlackAndTheWhiteCell) {
  IccProfileModel d65;
  ASSERT_EQ(IccBuildStandardModel(&d65, 6500, 22), 0);
  EXPECT_EQ(d65.kind, kIccModelMatrix);
  // sRGB is defined on a D65 white, so at 6500 the matrix alone already takes full white to 255,
  // 255, 255 and the top cell's correction is not switched on.
  EXPECT_EQ(d65.whiteCellOn, 0);
  EXPECT_EQ(IccModelConvert(d65, 255, 255, 255), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(IccModelConvert(d65, 0, 0, 0), (std::array<int, 3>{0, 0, 0}));

  IccProfileModel d50;
  ASSERT_EQ(IccBuildStandardModel(&d50, 5000, 22), 0);
  EXPECT_EQ(d50.whiteCellOn, 1);
  EXPECT_EQ(IccModelConvert(d50, 255, 255, 255), (std::array<int, 3>{255, 255, 255}));
  // The matrix alone would tint the white.
  IccProfileModel matrixOnly = d50;
  // Curves and matrix stay those of d50, so the distance between this result and the one above is
  // what the white cell corrects: nothing in red, 3 in green and 34 in blue.
  matrixOnly.whiteCellOn = 0;
  EXPECT_EQ(IccModelConvert(matrixOnly, 255, 255, 255), (std::array<int, 3>{255, 252, 221}));

  for (int bad : {4000, 0}) EXPECT_EQ(IccBuildStandardModel(&d65, bad, 22), -1);
  EXPECT_EQ(IccBuildStandardModel(&d65, 6500, 20), -1);
  EXPECT_EQ(d65.kind, kIccModelEmpty);
  // An empty model copies.
  EXPECT_EQ(IccModelConvert(d65, 1, 2, 3), (std::array<int, 3>{1, 2, 3}));
}

TEST(IccCurve, TheFormsOfACurveTag) {
  uint16_t table[256];
  const auto linear = IccProfileWriter::GammaTag(0x0100);
  IccCurveToTable(linear.data(), uint32_t(linear.size()), table);
  // Gamma 1.0 in 8.8 fixed point is 0x0100, a straight line. The expected value is cut to 16 bits,
  // not rounded, and keeps this order of division and product, because a last-bit difference in
  // the double could otherwise drop it by one.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], uint16_t(65535.0 * (i / 255.0))) << i;
  const auto empty = IccProfileWriter::CurveTag({});
  IccCurveToTable(empty.data(), uint32_t(empty.size()), table);
  EXPECT_EQ(table[128], 128 * 257);
  const auto two = IccProfileWriter::CurveTag({0, 65535});
  IccCurveToTable(two.data(), uint32_t(two.size()), table);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[255], 65535);
  EXPECT_EQ(table[51], 13107);
  // A count beyond the tag's bytes is not read.
  auto lying = IccProfileWriter::CurveTag({0, 65535});
  // Byte 11 is the low byte of the big-endian entry count at offset 8. The tag now claims 200
  // entries while it still holds two.
  lying[11] = 200;
  IccCurveToTable(lying.data(), uint32_t(lying.size()), table);
  EXPECT_EQ(table[255], 65535);
}

TEST(IccArithmetic, AdaptationToD65IsTheSrgbMatrixAndInverseUndoes) {
  const double d65[3] = {0.9504, 1.0, 1.0889};
  double adapt[9];
  IccAdaptWhitePoint(adapt, d65);
  const double k[9] = {3.241, -1.5374, -0.4986, -0.9692, 1.876, 0.0416, 0.0556, -0.204, 1.057};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(adapt[i], k[i], 1e-9) << i;
  double inv[9], id[9];
  ASSERT_EQ(IccInvert3x3(inv, k), 1);
  IccMatrixMultiply3(id, k, inv);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(id[i], i % 4 == 0 ? 1 : 0, 1e-12);
  // The second row is twice the first, so the determinant is 0 and there is no inverse. Here 0 is
  // the refusal and 1 the success, unlike the profile functions, where 0 is success.
  const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
  EXPECT_EQ(IccInvert3x3(inv, singular), 0);
  const double white[3] = {0.9642, 1.0, 0.8249};
  double xyz[3];
  IccLabToXyz(100, 0, 0, white, xyz);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(xyz[i], white[i], 1e-9);
}

class IccProfileFiles : public ottest::MachineRootTest {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateDirectoryW(W("C:\\profiles"), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS); }
  std::string Write(const IccProfileWriter& w, const char* name) { return WriteBytes(w.Build(), name); }
  std::string WriteBytes(const IccProfileWriter::Bytes& bytes, const char* name) {
    const std::string path = std::string("C:\\profiles\\") + name;
    EXPECT_TRUE(IccProfileWriter::WriteBytes(WString(path.begin(), path.end()), bytes));
    return path;
  }
  IccProfileModel model;
};

TEST_F(IccProfileFiles, MatrixProfileLoadsAndKeepsWhite) {
  const std::string path = Write(IccProfileWriter::MatrixProfile(), "matrix.icc");
  EXPECT_EQ(IccCheckProfile(path.c_str()), 1);
  ASSERT_EQ(IccLoadProfile(&model, path.c_str()), 0);
  EXPECT_EQ(model.kind, kIccModelMatrix);
  EXPECT_EQ(IccModelConvert(model, 255, 255, 255), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(IccModelConvert(model, 0, 0, 0), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(IccFreeModel(&model), 0);
  EXPECT_EQ(model.kind, kIccModelEmpty);
}

TEST_F(IccProfileFiles, LutProfilesOfBothDepthsBuildATable) {
  for (bool sixteen : {true, false}) {
    const std::string path = Write(IccProfileWriter::LutProfile(sixteen, 9), sixteen ? "lut16.icc" : "lut8.icc");
    ASSERT_EQ(IccLoadProfile(&model, path.c_str()), 0) << sixteen;
    EXPECT_EQ(model.kind, kIccModelTable);
    ASSERT_NE(model.table, nullptr);
    const auto white = IccModelConvert(model, 255, 255, 255);
    // Bounds, not exact values: the colour passes the profile's 9-point grid and then the model's
    // own 17-point table, and each step may round.
    for (int c : white) EXPECT_GE(c, 252) << sixteen;
    const auto black = IccModelConvert(model, 0, 0, 0);
    for (int c : black) EXPECT_LE(c, 3) << sixteen;
    const auto red = IccModelConvert(model, 255, 0, 0);
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[1], 60);
    IccFreeModel(&model);
  }
}

TEST_F(IccProfileFiles, HeaderAndTagVerdicts) {
  // check is the answer to the header alone, load the answer to the whole profile. A profile with
  // a missing curve therefore passes the first with 1 and fails the second with -7.
  struct Case {
    const char* name;
    std::function<void(IccProfileWriter&)> change;
    int check, load;
  } cases[] = {
      {"nicc", [](IccProfileWriter& w) { w.signature = "nicc"; }, 2, 0},
      {"bad signature", [](IccProfileWriter& w) { w.signature = "abcd"; }, -5, -5},
      {"cmyk", [](IccProfileWriter& w) { w.colorSpace = "CMYK"; }, -6, -6},
      {"printer class", [](IccProfileWriter& w) { w.deviceClass = "prtr"; }, -6, -6},
      {"mntr over Lab", [](IccProfileWriter& w) { w.connectionSpace = "Lab "; }, 1, -6},
      {"luv space", [](IccProfileWriter& w) { w.connectionSpace = "Luv "; }, -7, -7},
      {"a curve missing", [](IccProfileWriter& w) { w.Drop("gTRC"); }, 1, -7},
      {"zero white", [](IccProfileWriter& w) {
         w.Drop("wtpt");
         w.Add("wtpt", IccProfileWriter::XyzTag(0, 0, 0));
       }, 1, -7},
      {"zero column row", [](IccProfileWriter& w) {
         // With X at 0 in all three columns the first row of the colorant matrix is zero, its
         // determinant is 0 and it has no inverse.
         for (const char* c : {"rXYZ", "gXYZ", "bXYZ"}) {
           w.Drop(c);
           w.Add(c, IccProfileWriter::XyzTag(0, 0.3, 0.3));
         }
       }, 1, -7},
      {"short XYZ", [](IccProfileWriter& w) {
         // An XYZ tag needs 20 bytes, 8 of type and reserved space and three 4-byte numbers; this
         // one stops at 12.
         w.Drop("rXYZ");
         w.Add("rXYZ", IccProfileWriter::Bytes{'X', 'Y', 'Z', ' ', 0, 0, 0, 0, 1, 2, 3, 4});
       }, 1, -7},
      {"parametric curve", [](IccProfileWriter& w) {
         w.Drop("rTRC");
         w.Add("rTRC", IccProfileWriter::Bytes{'p', 'a', 'r', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0x33, 0x33});
       }, 1, -7},
  };
  for (const Case& c : cases) {
    IccProfileWriter w = IccProfileWriter::MatrixProfile();
    c.change(w);
    const std::string path = Write(w, "case.icc");
    EXPECT_EQ(IccCheckProfile(path.c_str()), c.check) << c.name;
    EXPECT_EQ(IccLoadProfile(&model, path.c_str()), c.load) << c.name;
    EXPECT_EQ(model.kind, c.load == 0 ? kIccModelMatrix : kIccModelEmpty) << c.name;
  }
  EXPECT_EQ(IccCheckProfile("C:\\profiles\\missing.icc"), -2);
  EXPECT_EQ(IccLoadProfile(&model, "C:\\profiles\\missing.icc"), -2);
}

TEST_F(IccProfileFiles, ScannerWithoutWhitePointFallsBackAndFails) {
  IccProfileWriter w = IccProfileWriter::LutProfile(true, 5);
  w.Drop("wtpt");
  const std::string path = Write(w, "nowhite.icc");
  EXPECT_EQ(IccLoadProfile(&model, path.c_str()), -7);
  EXPECT_EQ(model.kind, kIccModelEmpty);
}

TEST_F(IccProfileFiles, SizesInTheFileAreNotTrusted) {
  // The offsets used below follow the ICC layout: 128 bytes of header, the tag count at 128, then
  // 12 bytes a tag from 132, with the data offset at +4 and the size at +8. A number above a
  // reader limit answers -7, one within the limits that reaches past the file -3: 200 tags are
  // below the 256 allowed, and 0x00100000 bytes are below the 16 MiB cap.
  const IccProfileWriter::Bytes good = IccProfileWriter::MatrixProfile().Build();
  auto setBe32 = [](IccProfileWriter::Bytes& b, size_t at, uint32_t v) { IccProfileWriter::SetBe32(b, at, v); };
  struct Case {
    const char* name;
    std::function<void(IccProfileWriter::Bytes&)> change;
    int load;
  } cases[] = {
      {"short header", [](IccProfileWriter::Bytes& b) { b.resize(100); }, -3},
      {"huge tag count", [&](IccProfileWriter::Bytes& b) { setBe32(b, 128, 0x10000000); }, -7},
      {"tag count past the file", [&](IccProfileWriter::Bytes& b) { setBe32(b, 128, 200); }, -3},
      {"offset past the end", [&](IccProfileWriter::Bytes& b) { setBe32(b, 132 + 4, 0xFFFFFFF0u); }, -3},
      {"size past the end", [&](IccProfileWriter::Bytes& b) { setBe32(b, 132 + 8, 0x00100000); }, -3},
      {"size beyond the cap", [&](IccProfileWriter::Bytes& b) { setBe32(b, 132 + 8, 0x7FFFFFFF); }, -7},
  };
  for (const Case& c : cases) {
    IccProfileWriter::Bytes bytes = good;
    c.change(bytes);
    const std::string path = WriteBytes(bytes, "sizes.icc");
    EXPECT_EQ(IccLoadProfile(&model, path.c_str()), c.load) << c.name;
    EXPECT_EQ(model.kind, kIccModelEmpty) << c.name;
  }
}

TEST_F(IccProfileFiles, LutCountsAndGridsMustFitTheirTag) {
  auto lut = [](bool sixteen, uint32_t grid, uint32_t entries) {
    return IccProfileWriter::LutTag(sixteen, grid, entries, IccProfileWriter::DefaultLab);
  };
  struct Case {
    const char* name;
    IccProfileWriter::Bytes tag;
    int load;
  } cases[] = {
      {"grid of one", lut(true, 1, 256), -7},
      {"one entry tables", lut(true, 3, 1), -7},
      {"cut colour table", [&] {
         auto t = lut(true, 5, 16);
         t.resize(t.size() - 10);
         return t;
       }(), -7},
      {"cut lut8", [&] {
         auto t = lut(false, 5, 256);
         // An 8-bit LUT tag has a 48-byte head and three input tables of 256 bytes, 816 bytes
         // before the grid begins, so 300 bytes end within the first table.
         t.resize(300);
         return t;
       }(), -7},
      {"two channels", [&] {
         auto t = lut(true, 3, 2);
         t[8] = 2;
         return t;
       }(), -7},
      {"a grid the tag holds", lut(true, 3, 2), 0},
      {"empty tag: no lut, no white to fall back on", {}, -7},
      {"three bytes", {'m', 'f', 't'}, -7},
  };
  for (const Case& c : cases) {
    IccProfileWriter w = IccProfileWriter::LutProfile(true, 3);
    w.Drop("A2B0");
    w.Add("A2B0", c.tag);
    const std::string path = Write(w, "lut.icc");
    EXPECT_EQ(IccLoadProfile(&model, path.c_str()), c.load) << c.name;
    EXPECT_EQ(model.kind, c.load == 0 ? kIccModelTable : kIccModelEmpty) << c.name;
  }
}

TEST(IccFixedPoint, SumsThatPassThirtyTwoBitsAreClampedNotWrapped) {
  IccProfileModel model;
  model.kind = kIccModelMatrix;
  for (int ch = 0; ch < 3; ++ch)
    for (int i = 0; i < 256; ++i) model.curves[ch][i] = uint16_t(i * 257);
  // Entries of 40.0 overflow 32 bits for a white input; the result stays white.
  for (int i = 0; i < 9; ++i) model.matrix[i] = i % 4 == 0 ? 40 * 65536 : 0;
  // 40.0 is 2621440 in s15.16; times the full 65535 of the curve that is about 1.7e11, far over
  // 2^31.
  EXPECT_EQ(IccModelConvert(model, 255, 255, 255), (std::array<int, 3>{255, 255, 255}));
  for (int i = 0; i < 9; ++i) model.matrix[i] = i % 4 == 0 ? -40 * 65536 : 0;
  EXPECT_EQ(IccModelConvert(model, 255, 255, 255), (std::array<int, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace Otrender
