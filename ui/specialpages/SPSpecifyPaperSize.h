#pragma once
// The custom paper size dialogs: the document's ("PaperSize" "SpecifySize")
// and the first and second paper of the special pages. On OK a size wider
// than it is long is turned to portrait with a warning; the special pages'
// dialogs give the other cover the same size while front and back covers
// share one paper ("CoverOptions" "Both"). The controls are checked first:
// a refused OK changes nothing.

#include "ui/display/DspDlg.h"

namespace Otpf {

class CDlgSpecifyPaperSize : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  INT_PTR OnInitDialog(CMsgInfo* msg) override;
  INT_PTR OnOK(CMsgInfo* msg) override;
};

class CDlgSPSpecifyPaperSize : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  INT_PTR OnOK(CMsgInfo* msg) override;
};

class CDlgSPSpecifyPaperSize2nd : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  INT_PTR OnOK(CMsgInfo* msg) override;
};

}  // namespace Otpf
