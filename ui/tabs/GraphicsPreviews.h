#pragma once
// The pictures of the colour, density and image-settings pages: the image
// type preview chosen from the colour mode, image type, quality and colour
// correction; the density indicator's three gauges for the chosen toner
// colour; the image-settings preview, a 256-colour picture whose palette is
// recoloured by the lightness, contrast and saturation settings; and the
// gauges stretched to their control's width.

#include <array>
#include <map>
#include <string>

#include "ui/controls/BitmapCtrl.h"

namespace Otpf {

class CBitmapCtrl_ImageTypePreview : public CBitmapCtrl {
 public:
  CBitmapCtrl_ImageTypePreview(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name);
  ~CBitmapCtrl_ImageTypePreview() override;

  bool NeedsRedraw(int changes, bool reread) override;
  // The picture of the settings; 0 (none) for a page language without
  // pictures or a combination the table lacks.
  UINT GetBitmapId() override;

  int ComputeKeyPS();
  int ComputeKeyRZL();
  // The code of a feature's current option; 0 when it cannot be read or
  // the table does not list it.
  int CodeOf(const char* feature);

 private:
  void InitOptionTable();
  void InitBitmapTable();

  std::map<int, UINT> m_pictures;
  std::map<std::string, int> m_codes;
};

// Three rows of seven cells (M3 to P3) over the placeholders of the dialog,
// filled in the toner colour's shade of the row up to the row's density.
class CBitmapCtrl_Indicator : public CBitmapCtrl {
 public:
  static constexpr int kRows = 3;
  static constexpr int kColumns = 7;
  static constexpr int kCells = kRows * kColumns;

  using CBitmapCtrl::CBitmapCtrl;
  ~CBitmapCtrl_Indicator() override;

  LRESULT Init() override;
  LRESULT Update() override;
  LRESULT OnPaint(CMsgInfo* msg) override;

  // A cell outlined by a black pen one pixel wide, filled with the colour.
  void FillCell(const RECT& rect, COLORREF color);
  // Whether a cell of a row at a density from -3 to +3 is filled.
  static bool IsCellFilled(int column, int density) { return column <= density + 3; }

  const RECT& GetCell(int index) const { return m_cells[static_cast<size_t>(index)]; }
  HBITMAP GetMemoryBitmap() const { return m_memoryBitmap; }

 private:
  void ReleaseMemory();

  bool m_initialised = false;
  HDC m_memoryDc = nullptr;
  HBITMAP m_memoryBitmap = nullptr;
  HGDIOBJ m_memoryOld = nullptr;
  std::array<RECT, kCells> m_cells{};
};

class CBitmapCtrl_ImageSettingsPreview : public CBitmapCtrl {
 public:
  enum Element { kElementAll, kElementImage, kElementText, kElementGraphics };
  struct ElementSettings {
    WORD first = 0;
    WORD last = 0;
    SHORT lightness = 0;
    SHORT saturation = 0;
    SHORT contrast = 0;
  };
  // 16.16 fixed point: rows are the output red, green and blue, columns
  // the input ones; one offset per output channel.
  struct ColorMatrix {
    INT32 c[3][3]{};
    INT32 offset[3]{};
  };

  using CBitmapCtrl::CBitmapCtrl;
  ~CBitmapCtrl_ImageSettingsPreview() override;

  bool NeedsRedraw(int changes, bool reread) override;
  // A picture with a 256-entry colour table comes recoloured; any other is
  // loaded as it is. A resource too short for its header, colour table and
  // pixels gives no picture.
  HBITMAP LoadBitmapResource(HMODULE module, UINT id) override;

  // `table` is the 256 entries of the colour table.
  void AdjustPalette(RGBQUAD* table);
  ElementSettings LoadElementSettings(Element element);
  bool ApplyElementSettings(RGBQUAD* table, const ElementSettings& settings);
  bool IsMonochrome();
  static ColorMatrix BuildColorMatrix(int lightness, int saturation, int contrast);
  static void TransformPalette(const ColorMatrix& matrix, RGBQUAD* entries, int count);
  // `info` is the header followed by its colour table.
  static HPALETTE CreatePaletteFromDib(const BITMAPINFO* info);
  static HBITMAP CreateAdjustedBitmap(HWND window, const BITMAPINFO* info, const void* bits, HPALETTE palette);
};

// The gauge is stretched to the control's width; its height scales as
// any picture's.
class CBitmapCtrl_Lightness : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
  ~CBitmapCtrl_Lightness() override;
  LONG ScaleX(LONG value) override;
};

}  // namespace Otpf
