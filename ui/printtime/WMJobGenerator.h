#pragma once
// The PostScript core's watermark: the painter's drawing code, written by
// the PostScript back end, and the PostScript that places it on the sheet
// (the imageable area's origin, N-up sheets, repetition over the sheet,
// the image turned by 180 degrees, mirroring). A text or time stamp that is
// neither repeated over the sheet nor printed with mixed paper sizes is
// defined once a document as the global procedure "DrawWatermark", which
// every page then calls. Every line ends in CR LF; numbers are written in
// the "C" locale.

#include <memory>
#include <string>

#include <windows.h>
#include "pf/ddm/Watermark.h"
#include "ui/drawing/Graphics.h"

namespace Otpf {
class IDeviceModelMgr;
}

namespace Otui {

// Makes the watermark's drawing code for a page; tests give their own.
class CWMJobGenerator {
 public:
  CWMJobGenerator() = default;
  virtual ~CWMJobGenerator() = default;
  CWMJobGenerator(const CWMJobGenerator&) = delete;
  CWMJobGenerator& operator=(const CWMJobGenerator&) = delete;

  // The watermark record of the settings; false when it cannot be read.
  virtual bool LoadWatermark(Otpf::IDeviceModelMgr* model, Otpf::WatermarkRecord& record);
  // The painter's PostScript for a paper of `paper` and an imageable area
  // of `area` (micrometres, from the sheet's top left); empty when it
  // cannot be made.
  virtual std::string GenerateWatermarkCode(Otpf::IDeviceModelMgr* model, SIZE paper, const RECT& area,
                                            HANDLE printer, const DEVMODEW* devmode);

  // The screen's resolution, at which the painter lays the watermark out.
  Otpf::GDIInfo m_gdiInfo;
};

// What a page's watermark texts are made from.
struct WMJobParams {
  std::unique_ptr<CWMJobGenerator> generator;
  WORD nupCount = 1;
  INT32 resolution = 0;  // device pixels per inch
  Otpf::IDeviceModelMgr* model = nullptr;
  const DEVMODEW* devmode = nullptr;
  BYTE landscape = 0;
  INT16 paperLength = -1;       // tenths of a millimetre
  INT16 paperWidth = -1;        // tenths of a millimetre
  INT32 imageableArea[4] = {};  // left, top, right, bottom in micrometres
  HANDLE printer = nullptr;
  WORD pageCounter = 0;  // the document's pages before this one
};

// 2, 4, 6, 9 or 16 for the "MultipleUp" options of that many pages, else 1.
WORD GetNupCount(const WMJobParams& params);
// The feature's option (from the settings, else from the devmode) is
// `value`; an unreadable or empty option equals nothing.
bool FeatureEquals(const WMJobParams& params, const char* feature, const char* value);

// A paper option's imageable area as the wrapping reads it: (left, top,
// right, bottom) in micrometres; false when it cannot be read.
bool ReadImageableMicrons(Otpf::IDeviceModelMgr* model, const std::string& paper, RECT& area);

// The texts of the three injection points: the page setup's, the document
// setup's (asked on a document's first page) and the one before showpage.
std::string EmitBackgroundWatermark(const WMJobParams& params);
std::string EmitWatermarkProcedure(const WMJobParams& params);
std::string EmitForegroundWatermark(const WMJobParams& params);

// The pieces they are made of.
std::string BuildWatermarkTransform(const WMJobParams& params);
std::string EmitWatermarkBlock(const WMJobParams& params);
std::string EmitSinglePageWatermark(const WMJobParams& params);

// A one-up page printed reduced onto another sheet (a booklet's sheet, or
// a new paper it is fitted to): the watermark is placed and clipped in the
// output sheet's frame. True when the output paper differs from the
// document's.
bool UsesOtherOutputSheet(const WMJobParams& params);
// The output sheet's watermark block; empty when the record cannot be read.
std::string EmitOutputSheetWatermark(const WMJobParams& params);
// The percentage by which the page is reduced onto the output sheet; 0
// when it cannot be determined.
LONG GetOutputZoom(const WMJobParams& params);
// The paper of a booklet's sheet; false when it cannot be determined.
bool GetBookletSheetPaper(const WMJobParams& params, std::string& paper);
// The output sheet's imageable area and paper (micrometres, across in
// landscape); the document's when the page keeps its sheet. False when
// the output paper's values cannot be read.
bool GetOutputImageableMicrons(const WMJobParams& params, RECT& area);
bool GetOutputPaperMicrons(const WMJobParams& params, SIZE& paper);

}  // namespace Otui
