#pragma once
// The options of the special-pages features that the description's
// constraints dim or hide while the add dialogs count as open, and whether
// an element uses one of them. One manager per sheet, kept by the sheet's
// context: two sheets in one process (two printers, or an application's
// sheet beside the printers folder's) never see each other's options.

#include <string>
#include <vector>

#include <windows.h>
#include "pf/model/DataMgr.h"

namespace Otui {
class CSystemUIInfo;
}

namespace Otpf {

class CSPElement;

class CSPConstraintMgr {
 public:
  CSPConstraintMgr();
  virtual ~CSPConstraintMgr();
  CSPConstraintMgr(const CSPConstraintMgr&) = delete;
  CSPConstraintMgr& operator=(const CSPConstraintMgr&) = delete;

  // The sheet's manager, made with empty lists on the first call for the
  // sheet.
  static CSPConstraintMgr* GetInstance(Otui::CSystemUIInfo* info);

  // Recomputes the five lists from the sheet's constraints as they act
  // while the three add dialogs are open; the dialogs' open flags end as
  // they were.
  void Update(IDataMgr* dataMgr);

  // True when the element uses an option of the last Update's lists;
  // false before the first Update.
  virtual bool IsElementRestricted(IDataMgr* dataMgr, const CSPElement* element) const;

  const std::vector<std::string>& GetCoverOptions() const { return m_coverOptions; }
  const std::vector<std::string>& GetPrintingOptions() const { return m_printingOptions; }
  const std::vector<std::string>& GetDuplexOptions() const { return m_duplexOptions; }
  const std::vector<std::string>& GetPaperSizes() const { return m_paperSizes; }
  const std::vector<std::string>& GetPaperTypes() const { return m_paperTypes; }

 protected:
  virtual void UpdateCoverLists(IDataMgr* dataMgr);
  virtual void UpdateInsertLists(IDataMgr* dataMgr);
  virtual void UpdateExceptionLists(IDataMgr* dataMgr);
  virtual void UpdatePaperLists(IDataMgr* dataMgr);
  // Appends the feature's dimmed and hidden options; NOTALLOW and the
  // weaker codes are not restrictions.
  virtual void CollectRestrictedOptions(IDataMgr* dataMgr, const std::string& feature,
                                        std::vector<std::string>& list);

 private:
  std::vector<std::string> m_coverOptions;
  std::vector<std::string> m_printingOptions;
  std::vector<std::string> m_duplexOptions;
  std::vector<std::string> m_paperSizes;
  std::vector<std::string> m_paperTypes;
};

}  // namespace Otpf
