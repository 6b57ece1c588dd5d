/*
 * Picks a message class by warning name or by action code and allocates it with the three values
 * the creator was built with. Whatever matches no case becomes the base CCstMessage, so an unknown
 * name or code still yields an object that can be called.
 */
#include "pf/constraint/CstMessageCreator.h"

#include <new>

#include "pf/constraint/CstMessage.h"
#include "pf/model/CstActionCode.h"

namespace Otpf {

CCstMessage* CCstMessageCreator::CreateByName(const std::string& name) {
  if (name == "WARNING_113") return new (std::nothrow) CCstMessage_113(m_dataMgr, m_stringModules, m_ownerWindow);
  if (name == "WARNING_115") return new (std::nothrow) CCstMessage_115(m_dataMgr, m_stringModules, m_ownerWindow);
  return new (std::nothrow) CCstMessage(m_dataMgr, m_stringModules, m_ownerWindow);
}

CCstMessage* CCstMessageCreator::CreateForAction(DWORD code, const std::string&) {
  switch (code) {
    case CST_NOTALLOW: return new (std::nothrow) CCstMessage_07(m_dataMgr, m_stringModules, m_ownerWindow);
    case CST_SELECTION:
      return new (std::nothrow) CCstMessage_08(m_dataMgr, m_stringModules, m_ownerWindow, kCstStyleYesNo);
    // The check-box class below also passes a cast to CCstMessage_08, so one caller can handle
    // both consent codes.
    case CST_SELECTIONCHANGE:
      return new (std::nothrow) CCstMessage_08_WithCheck(m_dataMgr, m_stringModules, m_ownerWindow, kCstStyleYesNo);
    case CST_CHANGE: return new (std::nothrow) CCstMessage_16(m_dataMgr, m_stringModules, m_ownerWindow);
    default: return new (std::nothrow) CCstMessage(m_dataMgr, m_stringModules, m_ownerWindow);
  }
}

}  // namespace Otpf
