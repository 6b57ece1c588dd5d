#pragma once
// Makes the numbered constraint messages that the constraint actions show,
// each bound to the creator's data manager, string modules and owner window.
// The data-manager facade makes one on its stack for each constraint action
// that may ask or inform the user; the user interface may hand in a creator
// of its own that answers some messages with other classes of the family.

#include <string>

#include <windows.h>

namespace Otpf {

class CCstMessage;
class IDataMgr;

class CCstMessageCreator {
 public:
  // `stringModules`: the comma-separated string resource modules (copied).
  CCstMessageCreator(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow)
      : m_dataMgr(dataMgr), m_stringModules(stringModules), m_ownerWindow(ownerWindow) {}
  virtual ~CCstMessageCreator() = default;
  CCstMessageCreator(const CCstMessageCreator&) = delete;
  CCstMessageCreator& operator=(const CCstMessageCreator&) = delete;

  // The caller owns the message; null when memory is short. "WARNING_113"
  // and "WARNING_115" (exact) give those warnings, any other name a message
  // that shows nothing.
  virtual CCstMessage* CreateByName(const std::string& name);
  // The message of a constraint action by its code: 6 refused, 4 consent
  // (plain box), 3 consent with the check box, 2 information; any other code
  // a message that shows nothing. `name` (the text of the constraint that
  // fired) is for derived creators; this one does not read it.
  virtual CCstMessage* CreateForAction(DWORD code, const std::string& name);

  IDataMgr* GetDataMgr() const { return m_dataMgr; }
  const WString& GetStringModules() const { return m_stringModules; }
  HWND GetOwnerWindow() const { return m_ownerWindow; }

 private:
  IDataMgr* m_dataMgr;
  WString m_stringModules;
  HWND m_ownerWindow;
};

}  // namespace Otpf
