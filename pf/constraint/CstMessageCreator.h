#pragma once
// Makes the numbered constraint messages that the constraint actions show,
// each bound to the creator's data manager, string modules and owner window.
// The data-manager facade makes one on its stack for each constraint action
// that may ask or inform the user.

#include <windows.h>

namespace Otpf {

class IDataMgr;

class CCstMessageCreator {
 public:
  // `stringModules`: the comma-separated string resource modules (copied).
  CCstMessageCreator(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow)
      : m_dataMgr(dataMgr), m_stringModules(stringModules), m_ownerWindow(ownerWindow) {}
  virtual ~CCstMessageCreator() = default;
  CCstMessageCreator(const CCstMessageCreator&) = delete;
  CCstMessageCreator& operator=(const CCstMessageCreator&) = delete;

  IDataMgr* GetDataMgr() const { return m_dataMgr; }
  const WString& GetStringModules() const { return m_stringModules; }
  HWND GetOwnerWindow() const { return m_ownerWindow; }

 private:
  IDataMgr* m_dataMgr;
  WString m_stringModules;
  HWND m_ownerWindow;
};

}  // namespace Otpf
