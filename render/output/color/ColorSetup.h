#pragma once
// The job's colour conversion: the settings read when the job begins, the
// objects built from them (adjustment matrices, gray tones, a standard or
// ICC colour model, the two-colour table, the maker's colour engine), the
// steps chosen per call and run in a fixed order, and the release at the
// job's end. Pixels are three bytes blue, green, red; a gray result is one
// byte a pixel counting ink (0 white, 255 black).

#include <windows.h>

#include <cstdint>
#include <string>

#include "render/output/color/ColorAdjust.h"
#include "render/output/color/IccModel.h"

namespace Otrender {

class OutputEngine;
class EngineProperties;
class JobRecords;
class DeviceRecords;
struct PendingImageList;
struct ImageBatchState;

// Set-up flags: the steps the settings ask for.
constexpr uint16_t kClrMatrixKind1 = 0x0001;
constexpr uint16_t kClrToneKind1 = 0x0002;
constexpr uint16_t kClrMatrixKind2 = 0x0004;
constexpr uint16_t kClrToneKind2 = 0x0008;
constexpr uint16_t kClrMatrixKind3 = 0x0010;
constexpr uint16_t kClrMatrixCommon = 0x0020;
constexpr uint16_t kClrToneCommon = 0x0040;
constexpr uint16_t kClrStandardModel = 0x0080;
constexpr uint16_t kClrIccProfile1 = 0x0100;
constexpr uint16_t kClrIccProfile2 = 0x0200;
constexpr uint16_t kClrEngine = 0x0400;
constexpr uint16_t kClrDualColor = 0x0800;

// Step masks of colours and small images (kinds 1 and 2).
constexpr uint16_t kStepGray = 0x01;
constexpr uint16_t kStepMatrix = 0x02;
constexpr uint16_t kStepTone = 0x04;
constexpr uint16_t kStepStandard = 0x08;
constexpr uint16_t kStepIcc1 = 0x10;
constexpr uint16_t kStepBlack = 0x20;
constexpr uint16_t kStepDual = 0x40;

// The image step mask.
constexpr uint16_t kImageMatrix = 0x002;
constexpr uint16_t kImageStandard = 0x008;
constexpr uint16_t kImageIccBefore = 0x010;
constexpr uint16_t kImageGray = 0x020;
constexpr uint16_t kImageIccAfter = 0x040;
constexpr uint16_t kImageEngineBatch = 0x100;
constexpr uint16_t kImageDual = 0x200;

// Results.
constexpr int kClrNoMemory = -2;
constexpr int kClrProfile1Unusable = -3;
constexpr int kClrProfile2Unusable = -4;
constexpr int kClrTooLarge = -5;
constexpr int kClrEngineFailed = -6;
constexpr int kClrDualFailed = -7;

// Answers of ClrClassifyImage.
constexpr int kBatchNew = 6;
constexpr int kBatchSame = 7;
constexpr int kBatchNone = 8;

// The settings as the job begins (property numbers beside them).
struct ColorSettings {
  int32_t colorMode = 0;       // 270; 1 black and white
  int32_t perKind = 0;         // 1314
  int32_t kinds = 0;           // 273: bit 0 kind 1, bit 1 kind 2, bit 2 kind 3
  int32_t model = 0;           // 286: 1 standard, 2 ICC profiles
  int32_t grayTone[2] = {};    // 1326, 1327
  int32_t engineUse = 0;       // 291
  // Brightness, saturation, contrast: common (274, 278, 282), then kinds 1..3.
  int32_t adjust[4][3] = {};
  int32_t whitePoint = 0;  // 5000, 6500 or 9300 (from index 287)
  int32_t gammaKind = 0;   // 10 .. 26 (from index 288)
  int32_t profileOn[2] = {};  // 1303, 1304
  int32_t profile2IsProfile1 = 0;  // 1305
  WString path[2];  // 1832, 1833
  int32_t dualSelector = 0;
  int32_t dualSaturation = 0;
};

// The maker's colour engine, bound by name from its interface module.
using ZieLoadZie = uint64_t (*)(const WCHAR* enginePath);
using ZieFreeZie = uint16_t (*)(uint64_t handle);
using ZieCreateParamBegin = uint16_t (*)(uint64_t handle, uint8_t use);
using ZieCreateParam = uint16_t (*)(uint64_t handle, const BYTE* pixels, uint16_t width, uint16_t height);
using ZieCreateParamEnd = uint16_t (*)(uint64_t handle);
using ZieDeleteParam = uint16_t (*)(uint64_t handle);
using ZieColorConvert = uint16_t (*)(uint64_t handle, const BYTE* source, BYTE* output, uint16_t width,
                                     uint16_t height);

struct ColorSetup {
  uint16_t flags = 0;
  uint16_t stepMask[2] = {};  // of conversion kinds 0 and 1 (object kinds 1 and 2)
  uint16_t imageMask = 0;
  IccProfileModel* standard = nullptr;
  IccProfileModel* icc1 = nullptr;
  IccProfileModel* icc2 = nullptr;  // may be icc1
  ColorAdjustMatrix* matrix[3] = {};
  GrayTone* tone[2] = {};
  DualColorTable* dual = nullptr;
  uint64_t engine = 0;
  IccProfileModel model[2];
  ColorAdjustMatrix matrixStore[3];
  GrayTone toneStore[2];
  DualColorTable dualStore;
  HMODULE engineModule = nullptr;
  ZieLoadZie loadZie = nullptr;
  ZieFreeZie freeZie = nullptr;
  ZieCreateParamBegin createParamBegin = nullptr;
  ZieCreateParam createParam = nullptr;
  ZieCreateParamEnd createParamEnd = nullptr;
  ZieDeleteParam deleteParam = nullptr;
  ZieColorConvert colorConvert = nullptr;
  uint16_t engineUse = 0;
  // The image profile's step (0x010, 0x040 or 0), read once; -1 unread.
  int32_t imageProfileStep = -1;
  ColorSettings settings;
};

// What one conversion of colours or small images asks for.
struct ColorRequest {
  int32_t colorMode = 0;
  bool grayHandling = false;
  bool blackConversion = false;
  uint16_t* stepMask = nullptr;
  const DualColorTable* dual = nullptr;
  const IccProfileModel* standard = nullptr;
  const IccProfileModel* icc1 = nullptr;
  const ColorAdjustMatrix* matrix = nullptr;
  const GrayTone* tone = nullptr;
  int32_t* contentState = nullptr;
};

int ClrSetupJob(ColorSetup** where, OutputEngine& engine, HMODULE resources);
int ClrReadSettings(ColorSetup& setup, OutputEngine& engine, ColorSettings& settings);
int ClrBuildSteps(DeviceRecords& engine, uint16_t flags, ColorSetup& setup, const ColorSettings& settings);
int ClrRelease(ColorSetup** where);

// Conversion kind 0 (object kind 1) or 1 (object kind 2, every drawing
// colour of this system). 1 RGB, 2 gray, -1, -5 (a side above 65535).
int ClrConvertPixels(ColorSetup* setup, int32_t* contentState, OutputEngine& engine, const BYTE* source,
                     BYTE* output, uint32_t width, uint32_t height, int kind, int trust);
int ClrPlanSteps(int32_t* contentState, OutputEngine& engine, ColorRequest& request, const BYTE* pixels,
                 uint32_t width, uint32_t height, int trust);
int ClrRunSteps(JobRecords& engine, const ColorRequest& request, const BYTE* source, BYTE* output,
                uint32_t width, uint32_t height);

int ClrPrepareImage(ColorSetup* setup, ImageBatchState* batch, OutputEngine& engine, uint32_t width,
                    uint32_t height, uint32_t bitsPerPixel, int ropKind, uint32_t rop);
int ClrClassifyImage(EngineProperties& engine, ImageBatchState* batch, uint32_t width, uint32_t height,
                     uint32_t bitsPerPixel, int ropKind, uint32_t rop);
// Source and output may be the same buffer, as may the two palettes.
int ClrConvertBand(JobRecords& engine, ColorSetup* setup, int32_t* contentState, const BYTE* source,
                   BYTE* output, uint32_t width, uint32_t height, const BYTE* paletteIn, BYTE* paletteOut,
                   uint32_t paletteCount, uint8_t colorSpace, uint32_t bitsPerPixel, int grayFlag);
int ClrConvertPendingImages(ColorSetup* setup, PendingImageList* list, JobRecords& engine,
                            int32_t* contentState, int batch);
int ClrCheckIccProfile(EngineProperties& engine);
int ClrWarnIccUnusable(HMODULE resources, const ColorSettings& settings, int error);
// Whether a warning format names no insert but the file name (%1).
bool ClrWarnFormatUsable(const WCHAR* format);

// A profile path in the ANSI code page, the one conversion both the check
// and the load use; false when it does not convert exactly or is too long.
bool ClrProfilePathAnsi(const WCHAR* path, std::string& ansi);

}  // namespace Otrender
