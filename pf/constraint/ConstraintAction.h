#pragma once
// What a user's choice sets off, by the strongest action code of its check:
// refused, applied directly, or applied with the changes that the solution
// search finds, asking or informing the user through the messages of a
// creator. A true answer means the choice and its consequences were written.

#include <memory>
#include <string>

#include <windows.h>
#include "pf/constraint/FinalSolutionsInfo.h"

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

  // The action of a code: 0 and 5 direct, 1 to 4 searching, 6 refused, any
  // other none. Null only when memory is short.
  static std::unique_ptr<CConstraintAction> Create(DWORD code);

  // Runs the choice with its messages; a null creator shows nothing and
  // consents.
  virtual bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
                       CWhyCstInfo& why, ICstHandler* handler, CCstMessageCreator* creator) = 0;
  // Resolves the choice without asking: searches and applies what it finds.
  virtual bool ResolveSilently(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
                               ICstHandler* handler);
  // Writes every pair in order; a failed single write does not stop the
  // others. True.
  virtual bool ApplySolutions(IDeviceModelMgr* manager, const CFinalSolutionsInfo::PairList& pairs);

  DWORD GetCode() const { return m_code; }

 protected:
  // The final-solution search for the choice into `solutions`.
  static bool Search(ICstHandler* handler, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions);
  // After a failed search: the paper-size fallback that the customisation
  // rules found is written, and, with a creator, a solution that locked
  // features block is reported by its warning.
  void OnSearchFailed(IDeviceModelMgr* manager, const CFinalSolutionsInfo& solutions, CCstMessageCreator* creator);

 private:
  DWORD m_code;
};

// Codes 0 and 5: the option is written as chosen; no search, no message.
class CConstraintAction_Normal : public CConstraintAction {
 public:
  using CConstraintAction::CConstraintAction;
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* manager, CWhyCstInfo& why,
               ICstHandler* handler, CCstMessageCreator* creator) override;
  bool ResolveSilently(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
                       ICstHandler* handler) override;
};

// Code 1: the solution is written without a message.
class CConstraintAction_SilentChange : public CConstraintAction {
 public:
  CConstraintAction_SilentChange() : CConstraintAction(1) {}
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* manager, CWhyCstInfo& why,
               ICstHandler* handler, CCstMessageCreator* creator) override;
};

// Code 2: the solution is written, and the user told of it while warnings
// are shown.
class CConstraintAction_Change : public CConstraintAction {
 public:
  CConstraintAction_Change() : CConstraintAction(2) {}
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* manager, CWhyCstInfo& why,
               ICstHandler* handler, CCstMessageCreator* creator) override;
};

// Code 3: the user is asked first while warnings are shown.
class CConstraintAction_SelectionChange : public CConstraintAction {
 public:
  CConstraintAction_SelectionChange() : CConstraintAction(3) {}
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* manager, CWhyCstInfo& why,
               ICstHandler* handler, CCstMessageCreator* creator) override;

 protected:
  // For an action of this kind that carries another code.
  explicit CConstraintAction_SelectionChange(DWORD code) : CConstraintAction(code) {}
};

// Code 4: the user must accept the solution, whatever the warning setting.
class CConstraintAction_Selection : public CConstraintAction {
 public:
  CConstraintAction_Selection() : CConstraintAction(4) {}
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* manager, CWhyCstInfo& why,
               ICstHandler* handler, CCstMessageCreator* creator) override;
};

// Code 6: refused with the settings that refuse it; nothing is written.
class CConstraintAction_NotAllow : public CConstraintAction {
 public:
  CConstraintAction_NotAllow() : CConstraintAction(6) {}
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* manager, CWhyCstInfo& why,
               ICstHandler* handler, CCstMessageCreator* creator) override;
  bool ResolveSilently(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
                       ICstHandler* handler) override;
};

// Codes 7 to 10 and any other: refused silently.
class CConstraintAction_NoSolution : public CConstraintAction {
 public:
  using CConstraintAction::CConstraintAction;
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* manager, CWhyCstInfo& why,
               ICstHandler* handler, CCstMessageCreator* creator) override;
  bool ResolveSilently(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
                       ICstHandler* handler) override;
};

}  // namespace Otpf
