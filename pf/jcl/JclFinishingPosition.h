#pragma once
// The position words of staples and punch holes ("TOPLEFT", "LEFTDUAL",
// "COIL" ...) from the staple, punch, orientation, N-up and mixed-size
// settings. One object per query, on the caller's stack.

#include <string>

namespace Otpf {

class IDeviceModelMgr;

class CFinishingPositionText {
 public:
  explicit CFinishingPositionText(IDeviceModelMgr* manager) : m_manager(manager) {}
  virtual ~CFinishingPositionText() = default;
  CFinishingPositionText(const CFinishingPositionText&) = delete;
  CFinishingPositionText& operator=(const CFinishingPositionText&) = delete;

  // Each empties `out` first; true when a word is left in it.
  bool GetPunchHoles(std::string& out) const;
  bool GetPunchLocation(std::string& out) const;
  bool GetStapleLocation(std::string& out) const;

  bool IsSheetPortrait() const;
  bool IsLargeMixPair() const;
  bool IsMixSizePrint() const;

  // Each sets `out` only when its rule gives a word.
  void GetMixStaple1Location(std::string& out) const;
  void GetMixStaple2Location(std::string& out) const;
  void GetMixStaple4Location(std::string& out) const;
  void GetStaple1Location(std::string& out) const;
  void GetStaple2Location(std::string& out) const;
  void GetStaple4Location(std::string& out) const;
  void GetMixPatternStapleLocation(std::string& out, const std::string& stapleOption) const;

 private:
  bool Read(const char* feature, std::string& option) const;
  bool Is(const char* feature, const char* option) const;
  // "pfsst_MixSizeSettingPattern" "Second" with "FitToOrientation" "On".
  bool IsSecondPatternFitted() const;

  IDeviceModelMgr* m_manager;
};

}  // namespace Otpf
