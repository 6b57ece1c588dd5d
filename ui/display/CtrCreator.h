#pragma once
// The factory of control wrappers and menu entries. A control's class comes
// first from its exact layout name (the name tables of the tabs and
// dialogs), else from the kind of its layout item. The creator keeps
// nothing: every object goes to the caller. Dialogs and controls make
// their controls and menus through it, so the framework declares it; the
// factory's stage defines it with the name tables and every class they name.

#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/layout/DXDLayoutAccess.h"
#include "pf/model/DataMgr.h"
#include "ui/display/CtrlBase.h"
#include "ui/display/Menu.h"
#include "ui/common/SystemUIInfo.h"

namespace Otpf {

class CCtrCreator {
 public:
  CCtrCreator(Otui::CSystemUIInfo* info, IDataMgr* dataMgr) : m_info(info), m_dataMgr(dataMgr) {}
  virtual ~CCtrCreator() = default;

  // Null when neither the name nor the layout kind gives a class (also for
  // a name the layout does not hold), and when the class cannot be made:
  // nothing throws out of the creator, the page goes on without the control.
  virtual std::unique_ptr<CCtrlBase> CreateCtrl(const std::string& name, HWND parent, const std::string& display,
                                                void* userData);
  // Built already; null when none.
  virtual std::unique_ptr<CMenuEntry> CreateMenuEntry(HWND parent, INT32 kind, const std::string& name,
                                                      WORD firstCommandId);
  virtual std::unique_ptr<CMenuEntry> CreateMenuEntryByKind(HWND parent, INT32 kind, const std::string& name,
                                                            WORD firstCommandId);
  virtual std::unique_ptr<CMenuEntry> CreateMenuEntryByName(HWND parent, INT32 kind, const std::string& name,
                                                            WORD firstCommandId);
  virtual std::unique_ptr<CCtrlBase> CreateCtrlByKind(const std::string& name, HWND parent,
                                                      const std::string& display, void* userData, int reserved);

  // The name tables of the tabs and dialogs; null for a name none holds and
  // for a row whose class is pending.
  std::unique_ptr<CCtrlBase> CreateCtrlByName(const std::string& name, HWND parent, const std::string& display,
                                              void* userData);
  // "*InputType:" "Text" or "Integer"; null for anything else.
  std::unique_ptr<CCtrlBase> CreateEditBox(const std::string& name, HWND parent);

  Otui::CSystemUIInfo* GetSystemUIInfo() const { return m_info; }
  IDataMgr* GetDataMgr() const { return m_dataMgr; }

 private:
  // The layout kind of a name; -1 when the layout does not hold it.
  INT32 LayoutType(const std::string& name);
  std::string FeatureOf(const std::string& name);
  // The feature's attribute values; false when it cannot be read.
  bool AttributeValues(const std::string& feature, const char* attribute, std::vector<std::string>& values);
  bool IsFeatureHidden(const std::string& name);

  Otui::CSystemUIInfo* m_info;
  IDataMgr* m_dataMgr;
};

}  // namespace Otpf
