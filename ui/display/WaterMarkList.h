#pragma once
// The watermarks a sheet's dialogs work on: the description's predefined
// ones and the user's own. One list per sheet, made on first use with that
// sheet's data manager and kept by its context, so two sheets of different
// printers never share one.

#include <memory>
#include <string>

#include <windows.h>
#include "pf/model/DataMgr.h"

namespace Otui {
class CSystemUIInfo;
}

namespace Otpf {

// The description's predefined watermarks ("WaterMarkDefaultList").
class CWaterMarkPreDef {
 public:
  virtual ~CWaterMarkPreDef() = default;
  virtual bool Contains(const WString& name) = 0;
  virtual DWORD GetCount() = 0;
};

// The user's watermarks under the user store's "WaterMark" key.
class CWaterMarkUserDef {
 public:
  virtual ~CWaterMarkUserDef() = default;
  virtual bool Contains(const WString& name) = 0;
  // The values stored under the key.
  virtual DWORD GetStoredCount() = 0;
};

class CWaterMarkList {
 public:
  CWaterMarkList(std::unique_ptr<CWaterMarkPreDef> preDefined, std::unique_ptr<CWaterMarkUserDef> userDefined);
  virtual ~CWaterMarkList();

  // The sheet's list, made on the first call for the sheet.
  static CWaterMarkList* GetInstance(Otui::CSystemUIInfo* info, IDataMgr* dataMgr);

  virtual bool IsPreDefined(const WString& name);
  virtual bool IsUserDefined(const WString& name);
  virtual bool Exists(const WString& name);
  // Predefined entries plus the user's as the "Watermark" feature lists them.
  virtual DWORD GetDisplayCount(IDataMgr* dataMgr);
  // The options of "Watermark" less its "None".
  virtual DWORD GetUserDisplayCount(IDataMgr* dataMgr);
  virtual DWORD GetStoredCount();

 private:
  std::unique_ptr<CWaterMarkPreDef> m_preDefined;
  std::unique_ptr<CWaterMarkUserDef> m_userDefined;
};

}  // namespace Otpf
