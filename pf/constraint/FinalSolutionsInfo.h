#pragma once
// A solution of the constraint engine: the (feature, option) changes that
// make a selection consistent, in the order they were found, with the flags
// that the constraint actions read when they present it.

#include <list>
#include <string>

#include <windows.h>

namespace Otpf {

struct FeatureOptionPair {
  std::string feature;
  std::string option;
};

class CFinalSolutionsInfo {
 public:
  using PairList = std::list<FeatureOptionPair>;

  CFinalSolutionsInfo() = default;
  virtual ~CFinalSolutionsInfo();
  CFinalSolutionsInfo(const CFinalSolutionsInfo&) = delete;
  CFinalSolutionsInfo& operator=(const CFinalSolutionsInfo&) = delete;

  virtual const PairList& GetList() const { return m_pairs; }
  // True when an entry has both the feature and the option.
  virtual bool Contains(const std::string& feature, const std::string& option) const;
  // A listed feature takes the option in place; otherwise the pair is
  // appended, so each feature is listed once.
  virtual void SetSolution(const std::string& feature, const std::string& option);
  // Empties the list; the flags stay.
  virtual void Clear() { m_pairs.clear(); }
  virtual void SetNoSolution(bool noSolution) { m_noSolution = noSolution; }
  virtual bool HasNoSolution() const { return m_noSolution; }
  virtual bool UseAlternateWarning() const { return m_alternateWarning; }
  virtual void SetAlternateWarning(bool alternate) { m_alternateWarning = alternate; }

  bool IsPaperSizeFallback() const { return m_paperSizeFallback; }
  void SetPaperSizeFallback(bool fallback) { m_paperSizeFallback = fallback; }

 private:
  PairList m_pairs;
  bool m_noSolution = false;
  bool m_alternateWarning = false;
  bool m_paperSizeFallback = false;
};

}  // namespace Otpf
