#pragma once
// The covers and separators dialog: the trays of the covers and separator
// sheets, and the pages before which a separator sheet goes, typed as one
// line of page numbers that is checked, sorted and kept in the twenty
// location features.

#include <string>

#include "ui/controls/EditBox.h"
#include "ui/tabs/BookletCreation.h"

namespace Otpf {

// The page line. Its check runs when the line is left, for any button
// (Cancel included: the line is kept as it is typed), and when OK checks
// the dialog; a line that does not parse shows its message and the stored
// pages again.
class CEditBox_SeparatorLocations : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
  ~CEditBox_SeparatorLocations() override;
  bool Create(CToolTip* toolTip) override;
  bool Validate() override;
  LRESULT OnKillFocus(CMsgInfo* msg) override;

 private:
  // Writes a line that parses; else shows the stored pages, says why and
  // takes the focus back. True for a written line.
  bool CommitLine(const WString& line);
};

// The message of a page line's fault; nothing for a valid line.
void ShowSeparatorLineMessage(IDataMgr* dataMgr, HWND owner, int code);

// Separator sheets chosen with no page stored to put one before: says so
// with the message the dialog's OK gives and returns false.
bool TellMissingSeparatorPages(IDataMgr& dataMgr, HWND owner);

class CDlgSeparatorsCovers : public CDspDlgMarkedOpen {
 public:
  CDlgSeparatorsCovers(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
      : CDspDlgMarkedOpen(info, dataMgr, std::move(name), permission, "IsOpenSeparatorsCoversDialog") {}
  ~CDlgSeparatorsCovers() override;
  // Separators with no page to go before keep the dialog open.
  INT_PTR OnOK(CMsgInfo* msg) override;
};

}  // namespace Otpf
