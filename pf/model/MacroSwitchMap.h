#pragma once
// The switch values of the macros evaluated during one check: each switch
// subject with the value it had, ordered by subject. Its creator frees it.

#include <map>
#include <string>

namespace Otpf {

class CMacroSwitchMap final {
 public:
  using Map = std::map<std::string, std::string>;

  // Inserts or replaces the subject's value.
  virtual void SetValue(const std::string& subject, const std::string& value) { m_values[subject] = value; }
  virtual const Map& GetList() const { return m_values; }
  virtual void Clear() { m_values.clear(); }

 private:
  Map m_values;
};

}  // namespace Otpf
