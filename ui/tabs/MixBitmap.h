#pragma once
// The picture of the mixed-size settings dialog: the two papers of the pair
// in their orientations with the staple, punch and Z-fold marks. Devices of
// the second mixed-size pattern pick one bitmap from a grid of paper class,
// orientations, rotation and fit; RZL devices lay the picture together from
// parts (the papers, the Z-folded sheet, staples, holes); the others pick
// one bitmap by a picture code of the settings.

#include <map>
#include <memory>
#include <string>

#include "ui/controls/BitmapCtrl.h"
#include "ui/tabs/FinishingBitmap.h"

namespace Otpf {

// The pictures shown instead of the mixed job when mixed-size printing is
// off, by "Orientation".
inline constexpr UINT kMixPicturePortrait = 56568;
inline constexpr UINT kMixPictureLandscape = 56569;
inline constexpr UINT kMixSecondPicturePortrait = 27264;
inline constexpr UINT kMixSecondPictureLandscape = 27265;

struct MixPictureRow {
  UINT32 code;
  UINT32 bitmapId;
};

// The 770 pictures by picture code, in the order they are loaded.
const MixPictureRow* MixPictureTable(size_t& count);
// The 96 pictures of the second pattern, in the order they are searched.
const MixPictureRow* MixSecondPictureGrid(size_t& count);

class CBitmapCtrl_MixBitmap : public CBitmapCtrl {
 public:
  CBitmapCtrl_MixBitmap(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name);
  ~CBitmapCtrl_MixBitmap() override;

  // The mixed job while the dialog's check box is ticked (the box, not the
  // feature: the picture follows the click at once), else the orientation.
  UINT GetBitmapId() override;
  // The picture hangs on many features besides the control's own.
  bool NeedsRedraw(int, bool) override { return true; }
  // The picture keeps the place and size of its dialog item.
  void MoveTo(const RECT&) override {}
  bool FillBackground(HDC target, LONG width, LONG height) override;

  virtual UINT GetMixedPictureId();
  virtual void InitBitmapTable();

  size_t GetPictureCount() const { return m_pictures.size(); }

 private:
  UINT OrientationPicture();
  void DropCopy();

  std::map<UINT32, UINT32> m_pictures;
  // The last value read of each setting the picture code is made of; a
  // failed read keeps it. Kept per control: a process may show the dialogs
  // of several printers at once.
  std::map<std::string, std::string> m_lastValues;
  HDC m_copyDc = nullptr;
  HBITMAP m_copy = nullptr;
  HGDIOBJ m_copyOld = nullptr;
};

class CBitmapCtrl_MixBitmap_Second : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
  UINT GetBitmapId() override;
  bool NeedsRedraw(int, bool) override { return true; }
};

// What the layered picture is drawn from; it is drawn again only when this
// changes.
struct MixPictureState {
  INT16 zFold = 0;     // 0 to 7
  INT16 pair = 0;      // 0 to 255, kNoMixLayer without a pair
  INT16 bigZFold = 0;  // 0, or kNoMixLayer
  INT16 staple = 0;    // 0 to 11
  INT16 punch = 0;     // 0 to 15
  UINT8 mixActive = 0;
  INT16 zFoldBinding = 0;  // 0 off, 1 left, 2 right
  bool operator==(const MixPictureState&) const = default;
};
inline constexpr INT16 kNoMixLayer = 0x7fff;

// A part of the layered picture: bitmap, place, and kind (3 for a part, 0
// for an empty row that draws nothing).
struct MixLayer {
  UINT32 id;
  INT32 x;
  INT32 y;
  UINT32 kind;
};

// The rows of the three tables by pair index (256 each).
const MixLayer* MixPairedPaperLayers();
const MixLayer* MixBigPaperLayers();
const MixLayer* MixMainPaperLayers();

class CBitmapCtrl_MixBitmap_RZL : public CFinishingBitmap {
 public:
  CBitmapCtrl_MixBitmap_RZL(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name);
  ~CBitmapCtrl_MixBitmap_RZL() override;

  LRESULT Update() override;
  // Pushes the parts of the kept state; true when every step found one.
  bool BuildPicture() override;

  // The state of the current settings.
  MixPictureState ComputeState();
  const MixPictureState* GetPictureState() const { return m_state.get(); }

 private:
  bool PushRow(const MixLayer* table, size_t count, INT16 index);
  // The keyed part of `key`, else the table row.
  bool PushKeyed(const std::string& key, const MixLayer* table, size_t count, INT16 index);
  void Push(const MixLayer& layer);

  std::unique_ptr<MixPictureState> m_state;
  std::map<std::string, MixLayer> m_keyed;
};

}  // namespace Otpf
