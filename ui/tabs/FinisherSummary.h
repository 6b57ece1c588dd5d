#pragma once
// The two small finisher pictures of the Paper/Output tab: A shows folding,
// booklet folding or stapling with its position, else whether copies are
// collated; B shows hole punching with its position. Each picks its bitmap
// from several finishing features by fixed tables, so both are chosen and
// drawn again at every update of the tab.

#include <string>

#include "ui/controls/BitmapCtrl.h"

namespace Otpf {

// What the pictures share: the feature tests and the Z-folded half sheet's
// binding side.
class CBitmapCtrl_FinisherSummary : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;

  bool NeedsRedraw(int, bool) override { return true; }
  bool IsRotatedMixedSize() const { return m_rotatedMixedSize; }

 protected:
  enum class BindSide { Left, Right, Neither };

  bool Is(const char* feature, const char* option);
  std::string Option(const char* feature);
  // Recomputes the rotated-mixed-size flag; the side a Z-folded half sheet
  // is bound on.
  BindSide ReadZFoldBindSide();

  bool m_rotatedMixedSize = false;
};

class CBitmapCtrl_FinisherSummaryA : public CBitmapCtrl_FinisherSummary {
 public:
  using CBitmapCtrl_FinisherSummary::CBitmapCtrl_FinisherSummary;
  UINT GetBitmapId() override;

 private:
  UINT StaplePicture();
  UINT ZFoldPicture(BindSide side);
};

class CBitmapCtrl_FinisherSummaryB : public CBitmapCtrl_FinisherSummary {
 public:
  using CBitmapCtrl_FinisherSummary::CBitmapCtrl_FinisherSummary;
  UINT GetBitmapId() override;
};

}  // namespace Otpf
