/*
 * Turns a job's colour settings into ready conversion steps and runs them over pixels, palettes
 * and deferred images. ClrSetupJob reads the settings into flags, builds the tables, profile
 * models and engine handle the flags ask for, and leaves them in a ColorSetup that ClrRelease must
 * dispose of. ClrConvertPixels plans a step mask and runs it at once. Images take another way:
 * ClrPrepareImage must first leave the image mask in the setup, and ClrConvertBand or
 * ClrConvertPendingImages then follows it.
 */
#include "render/output/color/ColorSetup.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "pf/ddm/PropertyIds.h"
#include "render/output/color/ColorDetect.h"
#include "render/output/raster/RasterBlit.h"
#include "render/output/rzl/OutputEngine.h"
#include "render/output/sequence/SeqRecords.h"

namespace Otrender {
namespace {

using Otpf::kPropBlackConversion;
using Otpf::kPropColorMode;
using Otpf::kPropGrayHandling;
using Otpf::kPropIccProfile1On;
using Otpf::kPropIccProfile1Path;
using Otpf::kPropIccProfile2IsProfile1;
using Otpf::kPropIccProfile2On;
using Otpf::kPropIccProfile2Path;
using Otpf::kPropJoinColorBatch;

// The answer of a failed property read. It differs from a 16-bit -1, which arrives as 0xFFFF and
// is a usable value.
constexpr uint32_t kUnreadable = 0xFFFFFFFFu;
// Counts the terminator, so a converted path may have 257 bytes; a longer one fails to convert.
constexpr size_t kMostAnsiPath = 258;
constexpr uint32_t kMostSide = 65535;

// White point and gamma by the settings' indices; 0 for an accepted index
// that builds no model.
constexpr int kWhitePoints[6] = {5000, 6500, 9300, 0, 0, 0};
constexpr int kGammaKinds[10] = {10, 14, 18, 22, 26, 0, 0, 0, 0, 0};

// The settings of brightness, saturation and contrast: common, kinds 1..3.
constexpr uint16_t kAdjustProperties[4][3] = {{274, 278, 282}, {275, 279, 283}, {276, 280, 284}, {277, 281, 285}};
// Indexed by kind 0 to 2, while the settings keep those kinds at adjust[1] to adjust[3] and the
// common triple at adjust[0].
constexpr uint16_t kMatrixFlags[3] = {kClrMatrixKind1, kClrMatrixKind2, kClrMatrixKind3};
constexpr uint16_t kToneFlags[2] = {kClrToneKind1, kClrToneKind2};

// The warning's strings in the resource module, and its built-in text.
constexpr UINT kWarnFormatString = 4090;
constexpr UINT kWarnCaptionString = 4089;
constexpr int kWarnStringMost = 256;
constexpr DWORD kWarnTextMost = 385;
constexpr const WCHAR* kWarnBuiltIn =
    W("ICCプロファイルが使用できません。\n色補正を実施せず印刷処理を続行します。");

// The colour engine's entry points, in binding order.
constexpr const char* kZieEntryPoints[7] = {"ZIE_LoadZIE32",         "ZIE_FreeZIE32",     "ZIE_CreateParam_Begin32",
                                            "ZIE_CreateParam32",     "ZIE_CreateParam_End32", "ZIE_DeleteParam32",
                                            "ZIE_ColorConvert32"};
constexpr int kZieModuleEngine = 1;     // "*RMZieDLL:"
constexpr int kZieModuleInterface = 4;  // "*RMZieIFDLL:"

bool Read16(EngineProperties& engine, uint16_t id, uint32_t& value) {
  value = engine.PropNumber(id, 2);
  return value != kUnreadable;
}

// Settings are signed 16-bit numbers: 0xFFF6 becomes -10.
int32_t Signed16(uint32_t v) { return static_cast<int16_t>(v & 0xFFFF); }

bool AnyNonZero(const int32_t v[3]) { return v[0] != 0 || v[1] != 0 || v[2] != 0; }

bool PageIsMonochrome(JobRecords& engine) { return engine.State().pageColorMode == 1; }

// Reads a triple of adjustments; false when any read fails.
bool ReadAdjust(EngineProperties& engine, int which, int32_t out[3]) {
  for (int i = 0; i < 3; ++i) {
    uint32_t v = 0;
    // A failure can leave the first values written, so callers must use the triple only after a
    // true result.
    if (!Read16(engine, kAdjustProperties[which][i], v)) return false;
    out[i] = Signed16(v);
  }
  return true;
}

// Everything the engine binding took: the engine's parameters and handle
// first, then its module.
void UnbindEngine(ColorSetup& setup) {
  // The calls go through pointers into the module, so they must come before FreeLibrary. The
  // pointers are then cleared along with the module they led into.
  if (setup.engine) {
    if (setup.deleteParam) setup.deleteParam(setup.engine);
    if (setup.freeZie) setup.freeZie(setup.engine);
    setup.engine = 0;
  }
  if (setup.engineModule) FreeLibrary(setup.engineModule);
  setup.engineModule = nullptr;
  setup.loadZie = nullptr;
  setup.freeZie = nullptr;
  setup.createParamBegin = nullptr;
  setup.createParam = nullptr;
  setup.createParamEnd = nullptr;
  setup.deleteParam = nullptr;
  setup.colorConvert = nullptr;
}

// Reports nothing: a failure at any step leaves the handle at 0, and the job goes on without the
// engine.
void BindEngine(DeviceRecords& engine, ColorSetup& setup) {
  if (setup.engine) return;
  WString interfacePath;
  if (!engine.ColorModulePath(kZieModuleInterface, interfacePath) || interfacePath.empty()) return;
  if (!setup.engineModule) setup.engineModule = LoadLibraryW(interfacePath.c_str());
  if (!setup.engineModule) return;
  FARPROC entries[7] = {};
  for (int i = 0; i < 7; ++i) entries[i] = GetProcAddress(setup.engineModule, kZieEntryPoints[i]);
  // All seven or none. The pointers are filled together, so a handle that is not 0 means that
  // every entry point is there; the conversion relies on this when it calls some of them
  // unchecked.
  if (std::any_of(std::begin(entries), std::end(entries), [](FARPROC p) { return p == nullptr; })) return;
  setup.loadZie = reinterpret_cast<ZieLoadZie>(entries[0]);
  setup.freeZie = reinterpret_cast<ZieFreeZie>(entries[1]);
  setup.createParamBegin = reinterpret_cast<ZieCreateParamBegin>(entries[2]);
  setup.createParam = reinterpret_cast<ZieCreateParam>(entries[3]);
  setup.createParamEnd = reinterpret_cast<ZieCreateParamEnd>(entries[4]);
  setup.deleteParam = reinterpret_cast<ZieDeleteParam>(entries[5]);
  setup.colorConvert = reinterpret_cast<ZieColorConvert>(entries[6]);
  WString enginePath;
  if (!engine.ColorModulePath(kZieModuleEngine, enginePath) || enginePath.empty()) return;
  setup.engine = setup.loadZie(enginePath.c_str());
}

// One ICC profile into a model block; the builder's result for a failure.
bool LoadProfile(IccProfileModel& model, const WString& path) {
  std::string ansi;
  if (!ClrProfilePathAnsi(path.c_str(), ansi)) {
    // A path that cannot be converted leaves the model emptied instead of holding earlier content.
    IccFreeModel(&model);
    return false;
  }
  return IccLoadProfile(&model, ansi.c_str()) == kIccOk;
}

// The first factor is widened so the product is formed in size_t: 40000 x 40000 pixels need
// 4,800,000,000 bytes, more than 32 bits can hold.
size_t PixelBytes(uint32_t width, uint32_t height) { return size_t{width} * height * 3; }

// Pixels turned to gray bytes in place, as the colour steps count gray:
// the common value of a gray pixel, else a weighted mean.
void ToGrayBytes(BYTE* pixels, size_t count) {
  // Writing byte i never overtakes reading at 3i, which is why one buffer is enough. The weights
  // add up to 256: pure red gives 255 * 85 >> 8 = 84.
  for (size_t i = 0; i < count; ++i) {
    const BYTE* p = pixels + i * 3;
    const BYTE b = p[0], g = p[1], r = p[2];
    pixels[i] = b == g && g == r ? g : static_cast<BYTE>(((r + b) * 85 + g * 86) >> 8);
  }
}

// Image pixels turned to ink-counting gray bytes in place.
void ToInkBytes(BYTE* pixels, size_t count) {
  // The weights again add up to 256 and the last step inverts: white becomes 0, black 255, and
  // pure red 76 turned into 179.
  for (size_t i = 0; i < count; ++i) {
    const BYTE* p = pixels + i * 3;
    pixels[i] = static_cast<BYTE>(((p[1] * 151 + p[0] * 28 + p[2] * 77) >> 8) ^ 0xFF);
  }
}

// The steps of an image before the colour engine, in place.
void ImageStepsBefore(JobRecords& engine, const ColorSetup& setup, int32_t* content, uint16_t mask, BYTE* pixels,
                      uint32_t width, uint32_t height) {
  const size_t count = size_t{width} * height;
  if ((mask & kImageDual) && setup.dual) {
    ClrApplyCurves(setup.dual->entries, pixels, pixels, count);
    // Called for its effect on the page state, since the curves may have brought colour into the
    // image; the answer itself is not used.
    RasCheckColorContentEx(content, engine, pixels, width, height, nullptr, 0, kContentSpaceRgb, 24);
  }
  // Needs no null check of its own because ClrPrepareImage sets this bit only when the model
  // exists.
  if (mask & kImageStandard) IccConvertPixels(setup.standard, pixels, pixels, count);
  if ((mask & kImageIccBefore) && setup.icc2) IccConvertPixels(setup.icc2, pixels, pixels, count);
}

// The matrix comes last, so it works on pixels the engine and the profile have already changed.
// Images use the third matrix.
void ImageStepsAfter(const ColorSetup& setup, uint16_t mask, BYTE* pixels, size_t count) {
  if ((mask & kImageIccAfter) && setup.icc2) IccConvertPixels(setup.icc2, pixels, pixels, count);
  if (mask & kImageMatrix) ClrApplyLinearTone(setup.matrix[2], pixels, pixels, count);
}

}  // namespace

bool ClrWarnFormatUsable(const WCHAR* format) {
  // The message is formatted with a single argument, so a higher insert would make FormatMessageW
  // read past the array. "%1" passes, while "%2" and "%10" are refused.
  for (const WCHAR* p = format; *p; ++p) {
    if (*p != u'%') continue;
    const WCHAR next = p[1];
    // A lone percent sign at the end has no second character to skip; stepping over it would run
    // past the terminator.
    if (next == 0) break;
    if (next >= u'1' && next <= u'9') {
      if (next != u'1' || (p[2] >= u'0' && p[2] <= u'9')) return false;
    }
    ++p;  // "%%", "%n", "%1" and the like take their second character with them
  }
  return true;
}

bool ClrProfilePathAnsi(const WCHAR* path, std::string& ansi) {
  ansi.clear();
  if (!path || !*path) return false;
  char buffer[kMostAnsiPath] = {};
  // The length of -1 makes the terminator part of the conversion, and a buffer that is too small
  // gives 0.
  const int n = WideCharToMultiByte(CP_ACP, 0, path, -1, buffer, static_cast<int>(sizeof buffer), nullptr, nullptr);
  if (n <= 0) return false;
  // A path the code page cannot carry would name another file.
  WCHAR back[kMostAnsiPath] = {};
  const int m = MultiByteToWideChar(CP_ACP, 0, buffer, -1, back, static_cast<int>(kMostAnsiPath));
  // A character missing from the code page comes back as something else, so comparing the round
  // trip catches the substitution.
  if (m <= 0 || WString(back) != WString(path)) return false;
  ansi = buffer;
  return true;
}

// On failure the caller's pointer is left alone and the partly built setup is released. On success
// it is overwritten, so an older setup must have been released before.
int ClrSetupJob(ColorSetup** where, OutputEngine& engine, HMODULE resources) {
  if (!where) return -1;
  std::unique_ptr<ColorSetup> setup(new (std::nothrow) ColorSetup());
  if (!setup) return kClrNoMemory;
  ClrReadSettings(*setup, engine, setup->settings);
  int rc = ClrBuildSteps(engine, setup->flags, *setup, setup->settings);
  // For an unusable profile the user decides: OK turns the code into 0 and the job goes on without
  // that profile, otherwise the code stands.
  if (rc == kClrProfile1Unusable || rc == kClrProfile2Unusable) rc = ClrWarnIccUnusable(resources, setup->settings, rc);
  // Ownership leaves the smart pointer because ClrRelease must also free the models, the engine
  // and the gray table.
  ColorSetup* made = setup.release();
  if (rc != 0) {
    ClrRelease(&made);
    return rc;
  }
  *where = made;
  return 0;
}

int ClrReadSettings(ColorSetup& setup, OutputEngine& engine, ColorSettings& s) {
  setup.flags = 0;
  s = ColorSettings{};
  uint32_t v[7];
  static constexpr uint16_t kFirst[7] = {270, 1314, 273, 286, 1326, 1327, 291};
  // If one of the seven cannot be read, the flags stay 0 and the settings stay at their defaults.
  // That still counts as success, and the job runs with no colour steps.
  for (int i = 0; i < 7; ++i)
    if (!Read16(engine, kFirst[i], v[i])) return 0;
  s.colorMode = Signed16(v[0]);
  s.perKind = Signed16(v[1]);
  s.kinds = Signed16(v[2]);
  s.model = Signed16(v[3]);
  s.grayTone[0] = Signed16(v[4]);
  s.grayTone[1] = Signed16(v[5]);
  s.engineUse = Signed16(v[6]);
  uint16_t flags = 0;
  // The tone belongs to gray handling, which colour mode 1 does not use.
  const bool toneAllowed = s.colorMode != 1;
  if (s.perKind == 1) {
    for (int kind = 0; kind < 3; ++kind) {
      // One bit for each kind: a value of 5 selects kinds 0 and 2.
      if (!(s.kinds & (1 << kind))) continue;
      // Three zeros change nothing, so such a kind gets no matrix, and no tone either.
      if (!ReadAdjust(engine, kind + 1, s.adjust[kind + 1]) || !AnyNonZero(s.adjust[kind + 1])) continue;
      flags |= kMatrixFlags[kind];
      // Only the first two kinds have a tone curve; images, the third kind, have none.
      if (kind < 2 && toneAllowed && s.grayTone[kind] == 1) flags |= kToneFlags[kind];
    }
  } else if (s.kinds & 0x7) {
    // One triple serves all kinds here, and a gray tone asked for by either of the first two is
    // enough to build the common curve.
    if (ReadAdjust(engine, 0, s.adjust[0]) && AnyNonZero(s.adjust[0])) {
      flags |= kClrMatrixCommon;
      if (toneAllowed && (s.grayTone[0] == 1 || s.grayTone[1] == 1)) flags |= kClrToneCommon;
    }
  }
  if (s.model == 1) {
    uint32_t white = 0, gamma = 0;
    // The ranges guard the table reads below. White 1 with gamma 3 gives 6500 and 22.
    if (Read16(engine, 287, white) && Read16(engine, 288, gamma) && white < 6 && gamma < 10) {
      s.whitePoint = kWhitePoints[white];
      s.gammaKind = kGammaKinds[gamma];
      flags |= kClrStandardModel;
    }
  } else if (s.model == 2) {
    uint32_t on1 = 0, on2 = 0;
    if (Read16(engine, kPropIccProfile1On, on1) && Read16(engine, kPropIccProfile2On, on2)) {
      s.profileOn[0] = Signed16(on1);
      s.profileOn[1] = Signed16(on2);
      if (s.profileOn[0] == 1) {
        // The string may be missing; the flag is then not set, so the switch alone does not ask
        // for a profile.
        if (const WCHAR* path = engine.PropGetString(kPropIccProfile1Path)) s.path[0] = path;
        if (!s.path[0].empty()) flags |= kClrIccProfile1;
      }
      uint32_t same = 0;
      if (s.profileOn[1] == 1 && Read16(engine, kPropIccProfile2IsProfile1, same)) {
        s.profile2IsProfile1 = Signed16(same);
        if (const WCHAR* path = engine.PropGetString(kPropIccProfile2Path)) s.path[1] = path;
        // Profile 2 either borrows the first path or brings its own; with neither path filled in,
        // or any other value of the setting, it is left out.
        if ((s.profile2IsProfile1 == 1 && !s.path[0].empty()) || (s.profile2IsProfile1 == 0 && !s.path[1].empty()))
          flags |= kClrIccProfile2;
      }
    }
  }
  if (s.engineUse != 0) flags |= kClrEngine;
  s.dualSelector = engine.Settings().dualColor;
  s.dualSaturation = engine.Settings().dualColorSaturation;
  if (!PageIsMonochrome(engine) && s.dualSelector != 0) {
    flags |= kClrDualColor;
    // Dual colour and the engine exclude each other, so the engine is not even loaded for such a
    // job.
    flags &= static_cast<uint16_t>(~kClrEngine);
  }
  setup.flags = flags;
  return 0;
}

int ClrBuildSteps(DeviceRecords& engine, uint16_t flags, ColorSetup& setup, const ColorSettings& s) {
  int rc = 0;
  for (int kind = 0; kind < 3; ++kind) {
    if (!(flags & kMatrixFlags[kind])) continue;
    const int32_t* a = s.adjust[kind + 1];
    // A builder that fails leaves the pointer null. Later code takes null as no such step, so this
    // is not an error.
    if (ClrBuildToneCurve(&setup.matrixStore[kind], a[0], a[1], a[2]) == 0) setup.matrix[kind] = &setup.matrixStore[kind];
  }
  for (int kind = 0; kind < 2; ++kind) {
    if (!(flags & kToneFlags[kind])) continue;
    const int32_t* a = s.adjust[kind + 1];
    // The tone takes the first and third adjustment and leaves out the second, saturation, which
    // means nothing for gray.
    if (ClrBuildLinearTone(&setup.toneStore[kind], a[0], a[2]) == 0) setup.tone[kind] = &setup.toneStore[kind];
  }
  if (flags & kClrMatrixCommon) {
    const int32_t* a = s.adjust[0];
    // All three kinds point at one table in store 0. The settings never ask for common and
    // separate adjustments together, so that store is not needed twice.
    if (ClrBuildToneCurve(&setup.matrixStore[0], a[0], a[1], a[2]) == 0)
      setup.matrix[0] = setup.matrix[1] = setup.matrix[2] = &setup.matrixStore[0];
  }
  if (flags & kClrToneCommon) {
    const int32_t* a = s.adjust[0];
    if (ClrBuildLinearTone(&setup.toneStore[0], a[0], a[2]) == 0) setup.tone[0] = setup.tone[1] = &setup.toneStore[0];
  }
  // The standard model and the first profile use the same block; they cannot meet, as the model
  // setting picks one or the other.
  if ((flags & kClrStandardModel) && IccBuildStandardModel(&setup.model[0], s.whitePoint, s.gammaKind) == 0)
    setup.standard = &setup.model[0];
  bool profile1Failed = false;
  if (flags & kClrIccProfile1) {
    if (LoadProfile(setup.model[0], s.path[0])) {
      setup.icc1 = &setup.model[0];
    } else {
      profile1Failed = true;
      rc = kClrProfile1Unusable;
    }
  }
  // After a failed first profile the second is not tried, so the code keeps naming the first and
  // the warning shows its path.
  if ((flags & kClrIccProfile2) && !profile1Failed) {
    if (s.profile2IsProfile1 == 1) {
      // The first profile's model, loaded here when the first profile is off.
      if (setup.icc1) setup.icc2 = setup.icc1;
      else if (LoadProfile(setup.model[0], s.path[0])) setup.icc2 = &setup.model[0];
      else rc = kClrProfile2Unusable;
    } else if (LoadProfile(setup.model[1], s.path[1])) {
      setup.icc2 = &setup.model[1];
    } else {
      rc = kClrProfile2Unusable;
    }
  }
  if (flags & kClrEngine) BindEngine(engine, setup);
  if (flags & kClrDualColor) {
    // This code replaces an earlier profile error, so ClrSetupJob fails without asking the user.
    if (ClrBuildGrayTable(&setup.dualStore, s.dualSelector, s.dualSaturation) == 0) setup.dual = &setup.dualStore;
    else rc = kClrDualFailed;
  }
  return rc;
}

// Sets the caller's pointer to null, so a second call finds nothing to do and returns 0.
int ClrRelease(ColorSetup** where) {
  if (!where) return -1;
  ColorSetup* setup = *where;
  if (!setup) return 0;
  // A model that two pointers share is freed once: freeing empties it.
  IccFreeModel(&setup->model[0]);
  IccFreeModel(&setup->model[1]);
  UnbindEngine(*setup);
  ClrFreeGrayTable(&setup->dualStore);
  delete setup;
  *where = nullptr;
  return 0;
}

// Kind is 0 or 1 and selects the matrix, the tone and the place where the step mask is kept. The
// result is 1 when the output holds three bytes a pixel and 2 when it holds one gray byte.
int ClrConvertPixels(ColorSetup* setup, int32_t* contentState, OutputEngine& engine, const BYTE* source,
                     BYTE* output, uint32_t width, uint32_t height, int kind, int trust) {
  if (!setup || !contentState || !source || !output || (kind != 0 && kind != 1)) return -1;
  ColorRequest request;
  uint32_t mode = 0;
  // An unreadable colour mode counts as 0, while the next two settings stop the conversion when
  // they cannot be read.
  request.colorMode = Read16(engine, kPropColorMode, mode) ? Signed16(mode) : 0;
  request.standard = setup->standard;
  request.icc1 = setup->icc1;
  const uint32_t gray = engine.PropNumber(kPropGrayHandling, 1);
  if (gray == kUnreadable) return -1;
  const uint32_t black = engine.PropNumber(kPropBlackConversion, 1);
  if (black == kUnreadable) return -1;
  // Conversion kind 1 answers to values 2 and 3, kind 0 to 1 and 3.
  const uint32_t ownValue = kind == 1 ? 2 : 1;
  // Gray handling needs a colour mode other than 1 and black conversion needs 1, so the two never
  // hold together.
  request.grayHandling = request.colorMode != 1 && (gray == ownValue || gray == 3);
  request.blackConversion = request.colorMode == 1 && (black == ownValue || black == 3);
  request.stepMask = &setup->stepMask[kind];
  request.matrix = setup->matrix[kind];
  request.tone = setup->tone[kind];
  request.contentState = contentState;
  // The page's mode is asked again because it can differ from what it was when the setup was made.
  if (!PageIsMonochrome(engine) && engine.Settings().dualColor != 0) request.dual = setup->dual;
  ClrPlanSteps(contentState, engine, request, source, width, height, trust);
  return ClrRunSteps(engine, request, source, output, width, height);
}

// Turns the request into a step mask without touching the pixels.
int ClrPlanSteps(int32_t* contentState, OutputEngine& engine, ColorRequest& request, const BYTE* pixels,
                 uint32_t width, uint32_t height, int trust) {
  uint16_t mask = 0;
  // A stamp skips the gray, colour and black steps; the dual curves, decided further down, still
  // apply.
  if (!engine.JobIsStampDrawing()) {
    const int32_t content = contentState ? *contentState : kContentUntested;
    bool gray = content == kContentGray;
    // A state of gray is believed as it is, a state of colour only with trust. In the other cases
    // the pixels are tested exactly, so near gray does not pass as gray.
    if (!gray && !(content == kContentColor && trust) && pixels)
      gray = RasIsGray24(pixels, width, height, kGrayTestExact) == kContentGray;
    if (request.grayHandling && gray) {
      mask |= kStepGray;
      if (request.tone) mask |= kStepTone;
    }
    // Pixels taken as gray skip the colour steps, and so do pixels about to be turned black, since
    // their colours would be lost anyway.
    const bool colourSteps = request.colorMode == 1 ? !request.blackConversion : !(request.grayHandling && gray);
    if (colourSteps) {
      if (request.matrix) mask |= kStepMatrix;
      if (request.standard) mask |= kStepStandard;
      if (request.icc1) mask |= kStepIcc1;
    }
    if (request.blackConversion) mask |= kStepBlack;
  }
  if (request.dual) mask |= kStepDual;
  if (request.stepMask) *request.stepMask = mask;
  return 0;
}

// Runs the planned steps in place on the output, which must have room for three bytes a pixel even
// when the result is gray.
int ClrRunSteps(JobRecords& engine, const ColorRequest& request, const BYTE* source, BYTE* output,
                uint32_t width, uint32_t height) {
  if (width > kMostSide || height > kMostSide) return kClrTooLarge;
  if (!source || !output || !request.stepMask) return -1;
  uint16_t mask = *request.stepMask;
  const size_t count = size_t{width} * height;
  // memmove, as the two buffers may overlap; an empty mask then leaves a plain copy and answers 1.
  if (source != output) std::memmove(output, source, count * 3);
  if (mask == 0) return 1;
  BYTE* px = output;
  if (mask & kStepDual) {
    ClrApplyCurves(request.dual ? request.dual->entries : nullptr, px, px, count);
    // The curves have changed the colours, so the plan made from the source may no longer fit. If
    // the result is exactly gray, the gray steps replace the colour ones.
    const int answer =
        RasCheckColorContentEx(request.contentState, engine, px, width, height, nullptr, 0, kContentSpaceRgb, 24);
    if (request.grayHandling && answer == kContentGray) {
      mask |= kStepGray;
      if (request.tone) mask |= kStepTone;
      mask &= static_cast<uint16_t>(~(kStepMatrix | kStepStandard | kStepIcc1));
    }
  }
  if (mask & kStepGray) {
    ToGrayBytes(px, count);
    // The tone works on the single gray bytes, so it has to follow the reduction and come before
    // the inversion.
    if ((mask & kStepTone) && request.tone)
      for (size_t i = 0; i < count; ++i) px[i] = ClrApplyGrayTone(*request.tone, px[i]);
    // Ink counts the other way round: white 255 becomes 0 and black becomes 255.
    for (size_t i = 0; i < count; ++i) px[i] = static_cast<BYTE>(255 - px[i]);
    return 2;
  }
  if (mask & kStepStandard) IccConvertPixels(request.standard, px, px, count);
  if (mask & kStepIcc1) IccConvertPixels(request.icc1, px, px, count);
  if (mask & kStepMatrix) ClrApplyLinearTone(request.matrix, px, px, count);
  if (mask & kStepBlack) {
    for (size_t i = 0; i < count; ++i) {
      BYTE* p = px + i * 3;
      // Everything but pure white turns black, so even 254, 255, 255 ends as 0, 0, 0.
      if (p[0] != 255 || p[1] != 255 || p[2] != 255) p[0] = p[1] = p[2] = 0;
    }
  }
  return 1;
}

// Compares an image with the open batch and says whether it joins, starts a new one or cannot be
// batched. The batch record is updated on the way, so the result depends on the order of the
// images.
int ClrClassifyImage(EngineProperties& engine, ImageBatchState* batch, uint32_t width, uint32_t height,
                     uint32_t bitsPerPixel, int ropKind, uint32_t rop) {
  if (!batch) return -1;
  // Raster operation 0xCC is a plain copy of the source; the image does not mix with what lies
  // beneath it.
  const bool batchable = (bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32) && ropKind == kRopKindRop3 &&
                         (rop & 0xFF) == 0xCC;
  if (!batchable) {
    *batch = ImageBatchState{};
    return kBatchNone;
  }
  const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  if (batch->state == 3 && batch->bitsPerPixel == bitsPerPixel) {
    // With joining switched on, the depth alone has to match and the sizes do not count.
    if (engine.PropNumber(kPropJoinColorBatch, 1) == 1) return kBatchSame;
    if (batch->width != 0 && batch->height != 0) {
      const bool sameWidth = batch->width == w, sameHeight = batch->height == h;
      if (sameWidth && sameHeight) return kBatchSame;
      if (sameWidth) {
        // A zero marks the side that no longer matters. After 40x20 and 40x30 the height is 0, and
        // further images of width 40 join.
        batch->height = 0;
        return kBatchSame;
      }
      if (sameHeight) {
        batch->width = 0;
        return kBatchSame;
      }
    } else {
      if ((batch->width != 0 && batch->width == w) || (batch->height != 0 && batch->height == h)) return kBatchSame;
      // The side that held the batch together does not fit, so the image is measured against the
      // first one. After 40x20 and 40x30, an image of 60x20 still joins by the first height, while
      // 60x50 falls through to a new batch.
      batch->width = w;
      batch->height = h;
      if (batch->firstWidth == w || batch->firstHeight == h) return kBatchSame;
    }
  }
  // State 3 marks an open batch. The first image, another depth and a size that does not fit all
  // arrive here.
  batch->state = 3;
  batch->bitsPerPixel = static_cast<uint16_t>(bitsPerPixel);
  batch->width = batch->firstWidth = w;
  batch->height = batch->firstHeight = h;
  return kBatchNew;
}

// Must run for an image before its conversion, as it leaves the mask the conversion follows. The
// mask is completed even if a flush fails, and that failure is returned at the end.
int ClrPrepareImage(ColorSetup* setup, ImageBatchState* batch, OutputEngine& engine, uint32_t width,
                    uint32_t height, uint32_t bitsPerPixel, int ropKind, uint32_t rop) {
  if (!setup || !batch) return -1;
  uint32_t mode = 0, use = 0;
  if (!Read16(engine, kPropColorMode, mode) || !Read16(engine, 291, use)) return -1;
  setup->engineUse = static_cast<uint16_t>(use);
  // The batch bit is carried over from the image before, because a flush below may still need it;
  // the other bits are built anew.
  uint16_t mask = setup->imageMask & kImageEngineBatch;
  if (setup->matrix[2]) mask |= kImageMatrix;
  if (setup->standard) mask |= kImageStandard;
  if (setup->icc2) {
    // A negative step means not asked yet. The answer is kept in the setup, so the profile is
    // examined once and not for every image.
    if (setup->imageProfileStep < 0) setup->imageProfileStep = ClrCheckIccProfile(engine);
    mask |= static_cast<uint16_t>(setup->imageProfileStep);
  }
  setup->imageMask = mask;
  int rc = 0;
  if (setup->engineUse != 0 && setup->engine != 0) {
    switch (ClrClassifyImage(engine, batch, width, height, bitsPerPixel, ropKind, rop)) {
      case kBatchNone:
        // Images waiting from before must go out ahead of one that cannot join them. The bit is
        // cleared after the flush, so they can still pass through the engine.
        if (engine.RasFlushPendingImages(1) != 0) rc = -1;
        setup->imageMask &= static_cast<uint16_t>(~kImageEngineBatch);
        break;
      case kBatchNew:
        // The old batch is closed before the new image is queued, so the two do not reach the
        // engine as one.
        if (engine.RasFlushPendingImages(1) != 0) rc = -1;
        setup->imageMask |= kImageEngineBatch;
        break;
      case kBatchSame:
        setup->imageMask |= kImageEngineBatch;
        break;
      default:
        break;
    }
  }
  if (Signed16(mode) == 1) setup->imageMask |= kImageGray;
  if (!PageIsMonochrome(engine) && engine.Settings().dualColor != 0) setup->imageMask |= kImageDual;
  return rc;
}

// Converts a band at once, without the engine. For an indexed band the palette is converted and
// the pixels keep their indices.
int ClrConvertBand(JobRecords& engine, ColorSetup* setup, int32_t* contentState, const BYTE* source,
                   BYTE* output, uint32_t width, uint32_t height, const BYTE* paletteIn, BYTE* paletteOut,
                   uint32_t paletteCount, uint8_t colorSpace, uint32_t bitsPerPixel, int grayFlag) {
  if (width > kMostSide || height > kMostSide) return kClrTooLarge;
  if (!setup) return -1;
  const bool indexed = colorSpace == kContentSpacePalette;
  // An indexed band needs both palettes but may come without pixels; a direct band needs both
  // buffers.
  if (indexed ? (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8) || !paletteIn || !paletteOut
              : colorSpace != kContentSpaceRgb || bitsPerPixel != 24 || !source || !output)
    return -1;
  uint16_t mask = setup->imageMask;
  // The caller's gray flag counts for indexed bands alone; a direct band follows the mask.
  if (indexed && grayFlag) mask |= kImageGray;
  const BYTE* from = indexed ? paletteIn : source;
  BYTE* px = indexed ? paletteOut : output;
  // The palette is treated as an image one row high: 256 entries make 256 x 1 pixels, or 768
  // bytes.
  const uint32_t w = indexed ? paletteCount : width, h = indexed ? 1 : height;
  if (from != px) std::memmove(px, from, PixelBytes(w, h));
  // An indexed band's pixels stay as they are; its palette is converted.
  if (indexed && source && output && source != output) {
    const uint64_t rowBytes = (uint64_t{width} * bitsPerPixel + 7) / 8;
    std::memmove(output, source, rowBytes * height);
  }
  const size_t count = size_t{w} * h;
  if ((mask & kImageDual) && setup->dual) {
    ClrApplyCurves(setup->dual->entries, px, px, count);
    RasCheckColorContentEx(contentState, engine, px, w, h, nullptr, 0, kContentSpaceRgb, 24);
  }
  if (mask & kImageStandard) IccConvertPixels(setup->standard, px, px, count);
  // Before or after makes no difference here because no engine step lies between, so either bit
  // applies the profile once.
  if ((mask & (kImageIccBefore | kImageIccAfter)) && setup->icc2) IccConvertPixels(setup->icc2, px, px, count);
  if (mask & kImageMatrix) ClrApplyLinearTone(setup->matrix[2], px, px, count);
  if (mask & kImageGray) {
    // From here the buffer holds one byte a pixel, or a palette entry, at its start; the result 2
    // tells the caller so.
    ToInkBytes(px, count);
    return 2;
  }
  return 1;
}

// Converts the waiting images in place in two passes. The first prepares the pixels and shows them
// to the engine, the second converts them with the parameters gathered from all of them. The list
// itself is not emptied.
int ClrConvertPendingImages(ColorSetup* setup, PendingImageList* list, JobRecords& engine, int32_t* contentState,
                            int batch) {
  if (!setup || !list || !list->first) return 0;
  if (!batch) setup->imageMask &= static_cast<uint16_t>(~kImageEngineBatch);
  const bool engineOnEntry = (setup->imageMask & kImageEngineBatch) && setup->engine && setup->createParamBegin;
  // A refused begin returns directly: there are no parameters to drop yet.
  if (engineOnEntry && setup->createParamBegin(setup->engine, static_cast<uint8_t>(setup->engineUse)) != 0)
    return kClrEngineFailed;
  // After a begun batch, the engine's parameters are dropped on every way out.
  auto finish = [&](int rc) {
    if (engineOnEntry && setup->deleteParam) setup->deleteParam(setup->engine);
    return rc;
  };
  // With no bit set there is nothing to do to the pixels, so the images are not locked at all.
  if (setup->imageMask == 0) return finish(0);
  // Kept apart from engineOnEntry: the engine may turn out not to be needed, but the begun
  // parameters must still be deleted.
  bool engineBatch = engineOnEntry;

  // Each image of the list locked in turn, handed to `step` when its data
  // holds whole three-byte pixels, and unlocked; the first failure ends it.
  auto eachImage = [&](auto&& step) {
    for (PendingImage* node = list->first; node; node = node->next) {
      BYTE* data = nullptr;
      HGLOBAL handle = nullptr;
      if (RasLockPendingData(*node, &data, &handle) != 0) return -1;
      const RzlImageHeader& h = node->header;
      // An image in another colour space, or with less data than its size claims, is passed over
      // unchanged and is not an error.
      const bool usable = h.colorSpace == kContentSpaceRgb && uint64_t{h.width} * h.height * 3 <= h.dataBytes;
      const int rc = usable ? step(data, h.width, h.height) : 0;
      // Unlocking comes before the step's result is looked at, so a failing step does not leave
      // its image locked.
      if (RasUnlockPendingData(*node, data, handle) != 0) return -1;
      if (rc != 0) return rc;
    }
    return 0;
  };

  // Every image must be handed over before the parameters are closed, which is why converting
  // cannot happen in this pass. A failure here leaves earlier images with their first steps
  // already applied.
  int rc = eachImage([&](BYTE* data, uint16_t w, uint16_t h) {
    ImageStepsBefore(engine, *setup, contentState, setup->imageMask, data, w, h);
    return engineBatch && setup->createParam(setup->engine, data, w, h) != 0 ? kClrEngineFailed : 0;
  });
  if (rc != 0) return finish(rc);
  if (engineBatch) {
    const uint16_t end = setup->createParamEnd(setup->engine);
    // The answer 1 means that no conversion is needed: the engine is left out of the second pass,
    // which still runs for the later steps. Other answers than 0 and 1 are failures.
    if (end == 1) {
      engineBatch = false;
      setup->imageMask &= static_cast<uint16_t>(~kImageEngineBatch);
    } else if (end != 0) {
      return finish(kClrEngineFailed);
    }
  }
  // One buffer serves all images and is resized for each.
  std::vector<BYTE> converted;
  rc = eachImage([&](BYTE* data, uint16_t w, uint16_t h) {
    if (engineBatch) {
      const size_t bytes = PixelBytes(w, h);
      try {
        converted.resize(bytes);
      } catch (const std::bad_alloc&) {
        return kClrNoMemory;
      }
      if (setup->colorConvert(setup->engine, data, converted.data(), w, h) != 0) return kClrEngineFailed;
      // Copied back after a successful call only, so a failed conversion does not damage the
      // image's pixels.
      std::memcpy(data, converted.data(), bytes);
    }
    ImageStepsAfter(*setup, setup->imageMask, data, size_t{w} * h);
    return 0;
  });
  return finish(rc);
}

// Finds out where profile 2 belongs in the image steps: before the engine, after it, or nowhere
// when the result is 0.
int ClrCheckIccProfile(EngineProperties& engine) {
  auto isSet = [&](uint16_t id) {
    const uint32_t v = engine.PropNumber(id, 4);
    // An unreadable setting counts as switched off.
    return v != 0 && v != kUnreadable;
  };
  if (!isSet(kPropIccProfile2On)) return 0;
  // The first path is taken when profile 2 is set to be profile 1 and profile 1 is on; otherwise
  // profile 2's own path is used.
  const bool first = isSet(kPropIccProfile2IsProfile1) && isSet(kPropIccProfile1On);
  const WCHAR* path = engine.PropGetString(first ? kPropIccProfile1Path : kPropIccProfile2Path);
  std::string ansi;
  if (!ClrProfilePathAnsi(path, ansi)) return 0;
  switch (IccCheckProfile(ansi.c_str())) {
    case 1: return kImageIccBefore;
    case 2: return kImageIccAfter;
    default: return 0;
  }
}

// Asks the user whether to print without the profile. OK gives 0, any other answer gives the error
// back.
int ClrWarnIccUnusable(HMODULE resources, const ColorSettings& settings, int error) {
  const WString& path = settings.path[error == kClrProfile1Unusable ? 0 : 1];
  WCHAR format[kWarnStringMost + 1] = {};
  WCHAR caption[kWarnStringMost + 1] = {};
  bool haveFormat = false, haveCaption = false;
  if (resources) {
    haveFormat = LoadStringW(resources, kWarnFormatString, format, kWarnStringMost + 1) > 0;
    haveCaption = LoadStringW(resources, kWarnCaptionString, caption, kWarnStringMost + 1) > 0;
  }
  WString text = kWarnBuiltIn;
  // The file name is shown only if both resource strings were loaded and the format is usable;
  // otherwise the built-in text stands.
  if (!path.empty() && haveCaption && haveFormat && ClrWarnFormatUsable(format)) {
    // Only the part behind the last backslash is shown, so C:\icc\a.icm appears as a.icm; a path
    // without one is shown whole.
    const size_t slash = path.find_last_of(u'\\');
    const WString name = slash == WString::npos ? path : path.substr(slash + 1);
    // The array holds a pointer into name, which therefore has to live until the formatting is
    // done.
    const DWORD_PTR arguments[1] = {reinterpret_cast<DWORD_PTR>(name.c_str())};
    WCHAR message[kWarnTextMost] = {};
    // If formatting fails, text keeps the built-in message, so the box is never empty.
    if (FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, format, 0, 0, message,
                       kWarnTextMost, reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(arguments))) > 0)
      text = message;
  }
  const int answer = MessageBoxW(GetActiveWindow(), text.c_str(), haveCaption ? caption : W(""),
                                 MB_OKCANCEL | MB_ICONINFORMATION);
  return answer == IDOK ? 0 : error;
}

}  // namespace Otrender
