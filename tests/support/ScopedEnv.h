#pragma once
// An environment switch for one scope: the variable is set (or removed) while
// the guard lives and gets back the value it had before, or stays unset if
// it had none. A failed assertion returns from the test, so a switch set
// with a bare setenv would stay on for every test after it.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

namespace ottest {

class ScopedEnv {
 public:
  // Keeps the current value; Set changes it within the scope.
  explicit ScopedEnv(std::string name) : m_name(std::move(name)) {
    if (const char* previous = std::getenv(m_name.c_str())) m_previous = previous;
  }
  // A null value removes the variable for the scope.
  ScopedEnv(std::string name, const char* value) : ScopedEnv(std::move(name)) { Set(value); }
  ScopedEnv(std::string name, const std::string& value) : ScopedEnv(std::move(name), value.c_str()) {}
  ~ScopedEnv() {
    if (m_previous)
      setenv(m_name.c_str(), m_previous->c_str(), 1);
    else
      unsetenv(m_name.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  // Changes the value within the scope; the end of the scope still puts back
  // the value from before the guard.
  void Set(const char* value) {
    if (value != nullptr)
      setenv(m_name.c_str(), value, 1);
    else
      unsetenv(m_name.c_str());
  }
  void Set(const std::string& value) { Set(value.c_str()); }

 private:
  std::string m_name;
  std::optional<std::string> m_previous;
};

// The time zone for one scope: the C library reads TZ again when it is set,
// changed and put back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) : m_zone(std::in_place, "TZ", zone) { tzset(); }
  explicit ScopedTimeZone(const std::string& zone) : ScopedTimeZone(zone.c_str()) {}
  ~ScopedTimeZone() {
    m_zone.reset();
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  void Set(const char* zone) {
    m_zone->Set(zone);
    tzset();
  }

 private:
  std::optional<ScopedEnv> m_zone;
};

}  // namespace ottest
