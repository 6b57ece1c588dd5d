/*
 * Keeps the why record by appending to three lists in call order; only causes are checked for a
 * repeated name before the append.
 */
#include "pf/constraint/WhyCstInfo.h"

#include <algorithm>

namespace Otpf {

CWhyCstInfo::~CWhyCstInfo() = default;

void CWhyCstInfo::Reset() {
  m_causes.clear();
  m_targets.clear();
  m_switchValues.clear();
  m_code = 0;
  m_text.clear();
}

void CWhyCstInfo::AddCause(const std::string& feature, const std::string& option, DWORD code) {
  // The scan compares names alone, so a later cause with another option or code is dropped too.
  const bool listed =
      std::any_of(m_causes.begin(), m_causes.end(), [&feature](const WhyCstEntry& e) { return e.name == feature; });
  if (!listed) m_causes.push_back({feature, option, code});
}

void CWhyCstInfo::AddSwitchValue(const std::string& subject, const std::string& value, DWORD code) {
  m_switchValues.push_back({subject, value, code});
}

void CWhyCstInfo::AddTarget(const std::string& feature, const std::string& option, DWORD code) {
  m_targets.push_back({feature, option, code});
}

}  // namespace Otpf
