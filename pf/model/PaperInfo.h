#pragma once
// The geometry of a paper option of "PaperSize": its size, imageable area
// and margins, the area left by the printer's unprintable border or the
// specified margins, the area an output paper offers after a margin shift
// or as a poster, and the zoom that fits one paper's content onto another.
// Everything is read through the device model manager; lengths are
// micrometres. "SameAsPaperSize" (an output paper's option) stands for the
// current paper size where an output paper is asked for.

#include <memory>
#include <string>

#include <windows.h>

namespace Otpf {

class IDeviceModelMgr;

// A width and a height.
struct PaperArea {
  LONG width = 0;
  LONG height = 0;
};

// The edges of a paper option's "ImageableArea" by name, in micrometres.
// The manager lists them top, bottom, right, left; read them through here,
// never by their place in the list.
struct ImageableEdges {
  LONG top = 0;
  LONG bottom = 0;
  LONG right = 0;
  LONG left = 0;
};
// False when the option's area cannot be read (or has fewer than four values).
bool ReadImageableEdges(IDeviceModelMgr* manager, const std::string& option, ImageableEdges& edges);

class CPaperInfo {
 public:
  virtual ~CPaperInfo() = default;

  // A snapshot of the option's "PaperDimension" and "ImageableArea"; what
  // cannot be read stays 0. Null only when memory runs out.
  static std::unique_ptr<CPaperInfo> Create(IDeviceModelMgr* manager, const std::string& option);

  // The zoom in whole percent, rounded to the nearest, that fits the
  // content of `from` onto the output area of `to`; 0 when an area cannot
  // be computed or the content has no width or height.
  static LONG ComputeFitZoom(IDeviceModelMgr* manager, const std::string& from, const std::string& to);
  // The content area of a paper: its printable area, or the paper less the
  // specified margins.
  static bool GetSourceArea(IDeviceModelMgr* manager, const std::string& option, PaperArea& size);
  // The area an output paper offers: its printable area, less a margin
  // shift that the margin does not already hold, times the poster tiles.
  static bool GetTargetArea(IDeviceModelMgr* manager, const std::string& option, PaperArea& size);
  // The paper less its printable origin on each side ("PDLKind" "PS": the
  // imageable area; "Margins" "None": the whole paper). False, the size
  // untouched, only when a PostScript paper has no imageable area.
  static bool GetPrintableArea(IDeviceModelMgr* manager, const std::string& option, const CPaperInfo& info,
                               PaperArea& size);
  // The option's "*PrintableOrigin:" converted from the description's
  // master units.
  static bool GetPrintableOrigin(IDeviceModelMgr* manager, const std::string& option, LONG& x, LONG& y);
  // One origin attribute of the custom size "SpecifySize", converted alike.
  static bool GetCustomPrintableOrigin(IDeviceModelMgr* manager, const std::string& keyword, LONG& value);
  // "PosterMode" as columns "x" rows.
  static bool GetPosterTiles(IDeviceModelMgr* manager, WORD& columns, WORD& rows);
  static bool IsCurrentOption(IDeviceModelMgr* manager, const std::string& feature, const std::string& option);

  const std::string& GetOption() const { return m_option; }
  LONG GetPaperWidth() const { return m_paperWidth; }
  LONG GetPaperHeight() const { return m_paperHeight; }
  LONG GetImageableWidth() const { return m_imageableWidth; }
  LONG GetImageableHeight() const { return m_imageableHeight; }
  LONG GetLeftMargin() const { return m_leftMargin; }
  LONG GetBottomMargin() const { return m_bottomMargin; }
  LONG GetRightMargin() const { return m_rightMargin; }
  LONG GetTopMargin() const { return m_topMargin; }

 protected:
  CPaperInfo(IDeviceModelMgr* manager, std::string option);

 private:
  void Load();

  IDeviceModelMgr* m_manager;
  std::string m_option;
  LONG m_paperWidth = 0;
  LONG m_paperHeight = 0;
  LONG m_imageableWidth = 0;
  LONG m_imageableHeight = 0;
  LONG m_leftMargin = 0;
  LONG m_bottomMargin = 0;
  LONG m_rightMargin = 0;
  LONG m_topMargin = 0;
};

}  // namespace Otpf
