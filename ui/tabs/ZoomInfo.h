#pragma once
// The text beside the paper choices that tells at which zoom the document
// prints: on the device's own language the paper names and the zoom, on the
// others the zoom alone; with several pages per sheet or a booklet a text
// that no single zoom applies.

#include <string>

#include "ui/controls/StaticText.h"

namespace Otpf {

class CStaticText_ZoomInfo_AdvancePaperSelection : public CStaticText {
 public:
  using CStaticText::CStaticText;
  LRESULT Update() override;
  LRESULT GetToolTipText(CMsgInfo* msg) override;
  bool UseToolTip() override;

  // The texts as Update builds them.
  WString MakeZoomText();
  WString MakeRZLZoomText();

 private:
  WString m_zoomText;
};

// A paper's display name cut before its first "(" with the blanks before
// it dropped ("A4 (210 x 297 mm)" gives "A4").
WString TrimPaperName(const WString& name);

}  // namespace Otpf
