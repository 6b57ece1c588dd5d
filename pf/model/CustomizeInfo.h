#pragma once
// Customisation marks of single features. A driver built for a site gives
// features a customised default, and may lock them, through the
// description's "*CustomizeFlag:"; the user interface asks here whether a
// control may be changed and which option it is fixed to. The marks are read
// through a device model manager or, where none exists, through the light
// access; they are read anew on every question.

#include <string>
#include <vector>

#include <windows.h>

namespace Otpf {

// The description's keyword of a feature's customisation lock.
inline constexpr char kCustomizeFlag[] = "*CustomizeFlag:";

class IDeviceModelMgr;

// What the marks are read from where no manager exists: the description's
// keywords of a feature, as the devmode's light access reads them.
class IFeatureKeywordSource {
 public:
  virtual ~IFeatureKeywordSource() = default;
  // Appends the values of the feature's description keyword.
  virtual HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                            std::vector<std::string>& values) = 0;
};

// The parsed "*CustomizeFlag:" of one feature.
class CCustomizeState {
 public:
  static constexpr WORD kNone = 1;               // explicitly not customised
  static constexpr WORD kCustomizedDefault = 2;  // the feature has a customised default
  static constexpr WORD kFixedToDefault = 4;     // the option may not be changed

  CCustomizeState() = default;
  virtual ~CCustomizeState();

  // "DefaultOption" adds kCustomizedDefault, "NotChange" adds it and
  // kFixedToDefault, "None" sets the word to kNone; any other text leaves
  // the word as it is. Compared exactly.
  void ParseCustomizeFlag(const std::string& flag);
  WORD GetState() const { return m_state; }

 private:
  WORD m_state = 0;
};

class CCustomizeInfo {
 public:
  // Reads through the manager when one is given, else through the light
  // access; neither is owned.
  explicit CCustomizeInfo(IDeviceModelMgr* manager, IFeatureKeywordSource* liteAccess = nullptr);
  virtual ~CCustomizeInfo();

  // Appends the values of the feature's attribute. The light access reads
  // description keywords, so "DefaultOption" is asked as "*DefaultOption:"
  // there. E_FAIL with neither source.
  HRESULT GetAttribute(const std::string& feature, const std::string& attribute, std::vector<std::string>& values);
  // The feature's "*CustomizeFlag:" (its first value) parsed into `state`;
  // false when it cannot be read.
  bool GetCustomizeState(const std::string& feature, CCustomizeState& state);
  bool IsLocked(const std::string& feature);
  bool HasCustomizedDefault(const std::string& feature);
  // The first value of the feature's "DefaultOption"; false when unreadable.
  bool GetCustomizedDefault(const std::string& feature, std::string& option);
  // Locked, and the customised default is exactly this option.
  bool IsLockedTo(const std::string& feature, const std::string& option);
  // The option is both the customised default and the feature's current
  // option. Needs a manager: false without one.
  bool IsCurrentCustomizedDefault(const std::string& feature, const std::string& option);

  // On first use a feature counts as customised when it has a customised
  // default; afterwards only when it is locked.
  static bool IsFeatureCustomized(const std::string& feature, IFeatureKeywordSource* liteAccess, bool firstUse);

 private:
  IDeviceModelMgr* m_manager;
  IFeatureKeywordSource* m_liteAccess;
};

}  // namespace Otpf
