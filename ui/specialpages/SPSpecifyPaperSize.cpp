#include "ui/specialpages/SPSpecifyPaperSize.h"

#include <string>
#include <utility>

#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/model/DataQueries.h"

namespace Otpf {
namespace {

struct SPSizeFeatures {
  const char* width;
  const char* length;
};
constexpr SPSizeFeatures kDocumentSize{"CustomPageWidth", "CustomPageLength"};
constexpr SPSizeFeatures kFirstSPSize{"SPCustomPageWidth", "SPCustomPageLength"};
constexpr SPSizeFeatures kSecondSPSize{"SPCustomPageWidth2nd", "SPCustomPageLength2nd"};

// Width and length as they stand after the turn to portrait: a width
// greater than the length is swapped with it, after message 87. False when
// either cannot be read.
bool TurnToPortrait(IDataMgr* dataMgr, HWND owner, const SPSizeFeatures& size, LONG& width, LONG& length) {
  if (FAILED(GetOptionInt(*dataMgr, size.width, width)) || FAILED(GetOptionInt(*dataMgr, size.length, length)))
    return false;
  if (width <= length) return true;
  WString modules;
  if (!dataMgr->GetResourceDlls("String", modules)) modules.clear();
  CCstMessage_87(dataMgr, modules, owner).Show();
  std::swap(width, length);
  SetOptionInt(*dataMgr, size.width, width);
  SetOptionInt(*dataMgr, size.length, length);
  return true;
}

// The special pages' dialogs: with both covers on one paper, the other
// paper takes the size too.
void FollowBothCovers(IDataMgr* dataMgr, const SPSizeFeatures& other, LONG width, LONG length) {
  std::string covers;
  if (FAILED(dataMgr->GetOptionString("CoverOptions", covers)) || covers != "Both") return;
  SetOptionInt(*dataMgr, other.width, width);
  SetOptionInt(*dataMgr, other.length, length);
}

}  // namespace

// The dialog is where the custom size is typed: while it is open the paper
// is the custom size, so the width and length that only mean something for
// that size are offered; Cancel puts the paper back with every setting the
// dialog's command backed up.
INT_PTR CDlgSpecifyPaperSize::OnInitDialog(CMsgInfo* msg) {
  m_dataMgr->SetOptionString("PaperSize", "SpecifySize");
  return CDspDlg::OnInitDialog(msg);
}

INT_PTR CDlgSpecifyPaperSize::OnOK(CMsgInfo* msg) {
  if (!Validate(msg)) return 0;
  LONG width = 0;
  LONG length = 0;
  TurnToPortrait(m_dataMgr, GetParentWnd(), kDocumentSize, width, length);
  m_dataMgr->SetOptionString("PaperSize", "SpecifySize");
  return EndDialog(m_window, IDOK);
}

INT_PTR CDlgSPSpecifyPaperSize::OnOK(CMsgInfo* msg) {
  if (!Validate(msg)) return 0;
  LONG width = 0;
  LONG length = 0;
  if (TurnToPortrait(m_dataMgr, GetParentWnd(), kFirstSPSize, width, length))
    FollowBothCovers(m_dataMgr, kSecondSPSize, width, length);
  return EndDialog(m_window, IDOK);
}

INT_PTR CDlgSPSpecifyPaperSize2nd::OnOK(CMsgInfo* msg) {
  if (!Validate(msg)) return 0;
  LONG width = 0;
  LONG length = 0;
  if (TurnToPortrait(m_dataMgr, GetParentWnd(), kSecondSPSize, width, length))
    FollowBothCovers(m_dataMgr, kFirstSPSize, width, length);
  return EndDialog(m_window, IDOK);
}

}  // namespace Otpf
