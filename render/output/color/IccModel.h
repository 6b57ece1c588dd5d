#pragma once
// The colour models of the job's conversion: device RGB through XYZ to
// 8-bit sRGB, built from a white point and a gamma (the standard models) or
// from an ICC profile read by our own reader. Profiles are outside input:
// every size and offset in them is checked before it is used.

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace Otrender {

constexpr int32_t kIccModelEmpty = -1;
constexpr int32_t kIccModelMatrix = 0;
constexpr int32_t kIccModelTable = 1;
constexpr size_t kIccGridPoints = 17;
constexpr size_t kIccTableEntries = kIccGridPoints * kIccGridPoints * kIccGridPoints * 3;

struct IccProfileModel {
  uint16_t curves[3][256] = {};  // red, green, blue: 8-bit value to 16-bit linear
  int32_t matrix[9] = {};        // s15.16, rows output red, green, blue
  uint16_t* table = nullptr;     // 17^3 x (red, green, blue), red slowest; locked
  HGLOBAL tableHandle = nullptr;
  int32_t kind = kIccModelEmpty;
  int32_t whiteCell[24] = {};  // the top cell's corners, order below
  int32_t whiteCellOn = 0;
};

// Results of the profile reader.
constexpr int kIccOk = 0;
constexpr int kIccOpenFailed = -2;
constexpr int kIccReadFailed = -3;  // a short read, or data that lies outside the file
constexpr int kIccCloseFailed = -4;
constexpr int kIccBadSignature = -5;
constexpr int kIccBadSpaceOrClass = -6;
constexpr int kIccBadConnectionOrTags = -7;  // also a tag that cannot be used
constexpr int kIccNoMemory = -8;

// Limits of the reader (a real profile is far below them).
constexpr uint32_t kIccMostTags = 256;
constexpr uint32_t kIccMostTagBytes = 16u << 20;
constexpr uint32_t kIccMostCurveEntries = 65536;
constexpr uint32_t kIccMostLutEntries = 4096;

// 1 "acsp", 2 "nicc"; -2, -3, -5, -6, -7.
int IccCheckProfile(const char* path);
// 0, or a negative result above with the model left empty.
int IccLoadProfile(IccProfileModel* model, const char* path);
// White point 5000, 6500 or 9300; gamma kind 10, 14, 18, 22 or 26. 0 or -1.
int IccBuildStandardModel(IccProfileModel* model, int whitePoint, int gammaKind);
int IccFreeModel(IccProfileModel* model);
// Pixels blue, green, red; copied without a usable model.
void IccConvertPixels(const IccProfileModel* model, const BYTE* source, BYTE* output, size_t pixelCount);

// The pieces, exposed for their tests.
void IccCurveToTable(const BYTE* curveTag, uint32_t curveTagSize, uint16_t table[256]);
void IccLabToXyz(double l, double a, double b, const double white[3], double xyz[3]);
void IccAdaptWhitePoint(double result[9], const double whiteXyz[3]);
int IccInvert3x3(double result[9], const double matrix[9]);
void IccMatrixMultiply3(double result[9], const double a[9], const double b[9]);
void IccResample16(uint16_t* output, uint32_t outputSize, const uint16_t* input, uint32_t inputSize);
// One tetrahedral step over a cell: corners c000..c111 in the order
// (x,y,z) = 000, 100, 010, 110, 001, 101, 011, 111; fractions 0..4096.
int64_t IccTetrahedral(const int64_t corner[8], int64_t fx, int64_t fy, int64_t fz);
// The sRGB encoding of a 12-bit linear value.
BYTE IccEncodeSrgb(uint32_t linear12);

}  // namespace Otrender
