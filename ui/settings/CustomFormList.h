#pragma once
// The stored forms of both stores in one report list: common forms first,
// marked with an icon, then the user's own. Its selection follows
// "CustomFormListView" and loads the chosen form into the dialog; losing
// the selection starts a blank new form.

#include <string>
#include <vector>

#include <commctrl.h>
#include <windows.h>
#include "pf/model/Form.h"
#include "pf/model/PaperFormRecord.h"
#include "ui/controls/ListView.h"
#include "ui/settings/CustomFormChecks.h"

namespace Otpf {

// The size part of a form's display text: between its last "(" and its
// last character, both left out.
WString FormSizeText(const WString& displayText);

class CListView_FormList : public CListView, public CFormsKeeper {
 public:
  CListView_FormList(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name, int style);
  ~CListView_FormList() override;

  bool Create(CToolTip* toolTip) override;
  LRESULT Init() override;
  LRESULT Update() override;
  LRESULT OnItemChanged(CMsgInfo* msg) override;

  const std::vector<PaperFormRecord>& GetRecords() const { return m_records; }

 private:
  bool IsFormListChanged(const std::vector<PaperFormRecord>& forms) const;
  void InsertColumns();
  void SetColumnWidths();
  void FillRows();
  void UpdateTabStop();
  HIMAGELIST MakeImageList();

  std::vector<PaperFormRecord> m_records;
  HIMAGELIST m_images = nullptr;
  bool m_initialising = true;
};

}  // namespace Otpf
