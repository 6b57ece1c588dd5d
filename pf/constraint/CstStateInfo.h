#pragma once
// The records in which the constraint engine hands feature states and
// option states to its callers. Adding keeps the strongest code of an entry;
// merging lets the later (forced) list win, except that a change code (0 to
// 5) never displaces a state code (6 to 10).

#include <list>
#include <string>

#include <windows.h>

namespace Otpf {

struct CstFeatureEntry {
  std::string feature;
  DWORD code = 0;
};

struct CstOptionEntry {
  std::string option;
  DWORD code = 0;
  std::string text;
};

// Feature states, in the order the features were first added.
class CCstFeaturesInfo {
 public:
  using EntryList = std::list<CstFeatureEntry>;

  CCstFeaturesInfo() = default;
  virtual ~CCstFeaturesInfo();
  CCstFeaturesInfo(const CCstFeaturesInfo&) = delete;
  CCstFeaturesInfo& operator=(const CCstFeaturesInfo&) = delete;

  virtual const EntryList& GetList() const { return m_entries; }
  // A listed feature keeps the larger code; otherwise it is appended.
  virtual void AddFeature(const std::string& feature, DWORD code);
  virtual void Merge(const CCstFeaturesInfo& other);
  virtual void Clear() { m_entries.clear(); }

 private:
  EntryList m_entries;
};

// Option states of one feature, in the order the options were first added.
class CCstOptionsInfo {
 public:
  using EntryList = std::list<CstOptionEntry>;

  CCstOptionsInfo() = default;
  virtual ~CCstOptionsInfo();
  CCstOptionsInfo(const CCstOptionsInfo&) = delete;
  CCstOptionsInfo& operator=(const CCstOptionsInfo&) = delete;

  virtual const EntryList& GetList() const { return m_entries; }
  // A listed option takes a higher code with its text; an equal or lower
  // code changes nothing. An option not listed is appended.
  virtual void AddOption(const std::string& option, DWORD code, const std::string& text);
  // A replaced entry takes the other's code and text.
  virtual void Merge(const CCstOptionsInfo& other);

 private:
  EntryList m_entries;
};

// Whether merging an entry with code `incoming` over one with `listed`
// replaces it.
constexpr bool MergeReplaces(DWORD listed, DWORD incoming) { return !(incoming <= 5 && listed >= 6); }

}  // namespace Otpf
