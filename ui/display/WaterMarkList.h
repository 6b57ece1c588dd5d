#pragma once
// The watermarks as one list of names: the description's predefined ones
// first, in the description's order, then the user's own in their order.
// The watermark a job prints is not held here: it is "wmName" and the other
// "wm" features of the caller's model, which the list fills from the two
// stores and stores back.
//
// A sheet keeps one list, made on first use with that sheet's data manager
// (two sheets of printers of different drivers never share one); callers
// without a sheet make their own on a data manager. The stores themselves
// are kept with the description they were made from.

#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/ddm/Watermark.h"
#include "pf/model/DataMgr.h"

namespace Otui {
class CSystemUIInfo;
}

namespace Otpf {

class CWaterMarkList {
 public:
  // Over the stores of the data manager's description.
  explicit CWaterMarkList(IDataMgr& dataMgr);
  CWaterMarkList(std::shared_ptr<CWaterMarkPreDef> preDefined, std::shared_ptr<CWaterMarkUserDef> userDefined);
  virtual ~CWaterMarkList();

  // The sheet's list, made on the first call for the sheet; null without a
  // sheet or a data manager.
  static CWaterMarkList* GetInstance(Otui::CSystemUIInfo* info, IDataMgr* dataMgr);

  // Names are compared exactly; the empty name is no watermark and never
  // held.
  virtual bool IsPredefined(const WString& name);
  virtual bool IsUserDefined(const WString& name);
  virtual bool Exists(const WString& name);
  // True when "wmName" names one of the user's watermarks whose stored
  // values differ from the current features.
  virtual bool IsCurrentModified(IDataMgr& dataMgr);
  // For the user's watermark that "wmName" names: `revert` loads its stored
  // values into the features, otherwise the features are stored over them.
  // E_FAIL for any other name.
  virtual HRESULT ResolveCurrentModified(IDataMgr& dataMgr, bool revert);
  // Makes the named watermark current: the editor's features (and the
  // watermark's own) back to their defaults, then the definition loaded,
  // the predefined one when both stores hold the name. The empty name
  // leaves no watermark; an unknown name too, with E_FAIL.
  virtual HRESULT Select(IDataMgr& dataMgr, const WString& name);
  // Removes one of the user's watermarks and leaves no watermark current;
  // E_FAIL, changing nothing, for the empty name and any other.
  virtual HRESULT Delete(IDataMgr& dataMgr, const WString& name);
  virtual HRESULT DeleteAllUser(IDataMgr& dataMgr);
  // Stores the current features as the user's watermark of that name;
  // E_FAIL for the empty and a predefined name, and a new name when the
  // user's store is full (callers compare GetCount with GetMaxCount first).
  virtual HRESULT Save(IDataMgr& dataMgr, const WString& name);
  // The predefined ones and as many of the user's as the store takes.
  virtual DWORD GetMaxCount(IDataMgr& dataMgr);
  // The options of "Watermark" less the one for none; 0 without options.
  virtual DWORD GetMaxUserCount(IDataMgr& dataMgr);
  // The predefined ones and the user's stored.
  virtual DWORD GetCount();
  // The whole list in list order; E_FAIL, empty, when the user's store
  // cannot be read.
  virtual HRESULT GetNames(std::vector<WString>& names);
  // Every feature of the watermark editor back to its default, and
  // "wmName" with the watermark's own features.
  virtual void ResetEditorFeatures(IDataMgr& dataMgr);

  CWaterMarkPreDef& PreDefined() { return *m_preDefined; }
  CWaterMarkUserDef& UserDefined() { return *m_userDefined; }

 private:
  std::shared_ptr<CWaterMarkPreDef> m_preDefined;
  std::shared_ptr<CWaterMarkUserDef> m_userDefined;
};

}  // namespace Otpf
