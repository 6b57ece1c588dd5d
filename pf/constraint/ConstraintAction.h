#pragma once
// What a user's choice sets off, by the strongest action code of its check:
// refused, applied directly, or applied with the changes that the solution
// search finds, asking or informing the user through the messages of a
// creator. A true answer means the choice and its consequences were written.

#include <string>

#include <windows.h>

namespace Otpf {

class CCstMessageCreator;
class CWhyCstInfo;
class ICstHandler;
class IDeviceModelMgr;

class CConstraintAction {
 public:
  explicit CConstraintAction(DWORD code) : m_code(code) {}
  virtual ~CConstraintAction() = default;
  CConstraintAction(const CConstraintAction&) = delete;
  CConstraintAction& operator=(const CConstraintAction&) = delete;

  virtual bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
                       CWhyCstInfo& why, ICstHandler* handler, CCstMessageCreator* creator) = 0;
  // Resolves the choice without asking.
  virtual bool ResolveSilently(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
                               ICstHandler* handler) = 0;

  DWORD GetCode() const { return m_code; }

 private:
  DWORD m_code;
};

}  // namespace Otpf
