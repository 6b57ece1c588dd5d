#pragma once
// The add-inserts and add-exceptions dialogs: the paper, the pages and (for
// inserts) the quantity and placement of inserted sheets, or the paper and
// sides of page ranges, chosen in the dialog's features. They start from
// the selected rows of the sheet's job list, several edited at once showing
// what they share; OK adds or edits the rows and stores the list.

#include <string>

#include "ui/display/DspDlg.h"

namespace Otpf {

// Captions of the dialogs opened to edit rows.
inline constexpr UINT kSPStringEditInserts = 54122;
inline constexpr UINT kSPStringEditExceptions = 54144;

class CDlgAddInserts : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  INT_PTR OnInitDialog(CMsgInfo* msg) override;
  // A refused OK keeps the dialog open and the dialog counts as open.
  INT_PTR OnOK(CMsgInfo* msg) override;
  INT_PTR OnCancel(CMsgInfo* msg) override;

  virtual void SetOptionWithSolutions(const std::string& feature, const std::string& option);
  virtual void SetOptionIntWithSolutions(const std::string& feature, LONG value);
  virtual bool IsEditMode();
  // Editing, or adding while exactly one insert is selected.
  virtual bool HasPagesToLoad();
  // The selected inserts: what they share, a paper attribute that differs
  // marked by its no-change feature, all their pages in one list.
  virtual void LoadFromList();
  virtual void SetTitleFromString(UINT id);
};

class CDlgAddExceptions : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  INT_PTR OnInitDialog(CMsgInfo* msg) override;
  // A refused OK keeps the dialog open and the dialog counts as open.
  INT_PTR OnOK(CMsgInfo* msg) override;
  INT_PTR OnCancel(CMsgInfo* msg) override;

  virtual void SetOptionWithSolutions(const std::string& feature, const std::string& option);
  virtual void SetOptionIntWithSolutions(const std::string& feature, LONG value);
  virtual bool IsEditMode();
  // Editing, or adding while exactly one page range is selected.
  virtual bool HasPagesToLoad();
  // The selected page ranges as the inserts load theirs, with their sides;
  // adding from one selected range takes its paper but not its pages.
  virtual void LoadFromList();
  virtual void SetTitleFromString(UINT id);
};

}  // namespace Otpf
