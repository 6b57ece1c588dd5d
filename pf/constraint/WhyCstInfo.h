#pragma once
// The explanation of one selection check: the strongest action code that the
// constraints gave, their text, and three lists: the causes (a feature and
// its current option), the targets (a feature and the option it must take)
// and the switch values of the macros that were evaluated.

#include <list>
#include <string>

#include <windows.h>

namespace Otpf {

// One entry of a why record: a feature (or switch subject), an option (or
// switch value) and the action code of the constraint that added it.
struct WhyCstEntry {
  std::string name;
  std::string value;
  DWORD code = 0;
};

class CWhyCstInfo {
 public:
  using EntryList = std::list<WhyCstEntry>;

  CWhyCstInfo() = default;
  virtual ~CWhyCstInfo();
  CWhyCstInfo(const CWhyCstInfo&) = delete;
  CWhyCstInfo& operator=(const CWhyCstInfo&) = delete;

  // Empties the three lists and clears the code and the text.
  virtual void Reset();
  virtual const EntryList& GetCauses() const { return m_causes; }
  virtual const EntryList& GetSwitchValues() const { return m_switchValues; }
  virtual const EntryList& GetTargets() const { return m_targets; }
  virtual DWORD GetActionCode() const { return m_code; }
  virtual const std::string& GetText() const { return m_text; }
  virtual void SetActionCode(DWORD code) { m_code = code; }
  virtual void SetText(const std::string& text) { m_text = text; }
  // A feature is listed as a cause once: a second cause for it is ignored.
  virtual void AddCause(const std::string& feature, const std::string& option, DWORD code);
  virtual void AddSwitchValue(const std::string& subject, const std::string& value, DWORD code);
  virtual void AddTarget(const std::string& feature, const std::string& option, DWORD code);

 private:
  DWORD m_code = 0;
  std::string m_text;
  EntryList m_causes;
  EntryList m_targets;
  EntryList m_switchValues;
};

}  // namespace Otpf
