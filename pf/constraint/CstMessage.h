#pragma once
// The numbered constraint messages: the base with the text helpers that name
// settings as the user sees them, and the messages that the constraint
// actions show (refused, consent, information, no solution). Each message
// builds one CMessage within the call that shows it.

#include <list>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/WhyCstInfo.h"

namespace Otpf {

class CMessage;
class IDataMgr;

// Box styles of the family.
constexpr UINT kCstStyleOk = 48;        // MB_OK | MB_ICONEXCLAMATION
constexpr UINT kCstStyleOkCancel = 65;  // MB_OKCANCEL | MB_ICONINFORMATION
constexpr UINT kCstStyleYesNo = 68;     // MB_YESNO | MB_ICONINFORMATION

// The paragraph that names one setting: its feature's name, then its option.
constexpr UINT kCstSettingLineId = 4106;

// One setting named by a list: the feature and option keywords of a record
// that the caller keeps alive (a cause of a why record, a solution pair).
struct CstSetting {
  const std::string* feature;
  const std::string* option;
};
using CstSettingList = std::vector<CstSetting>;
CstSettingList SettingListOf(const CWhyCstInfo::EntryList& entries);
CstSettingList SettingListOf(const CFinalSolutionsInfo::PairList& pairs);

// A list of pairs (feature keyword, option keyword), in order.
using CstPairList = CFinalSolutionsInfo::PairList;

// True for the answers that count as consent: OK and Yes.
inline bool IsConsentAnswer(int result) { return result == IDOK || result == IDYES; }

class CCstMessage {
 public:
  // `stringModules`: the comma-separated string resource modules (copied).
  CCstMessage(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow);
  virtual ~CCstMessage();
  CCstMessage(const CCstMessage&) = delete;
  CCstMessage& operator=(const CCstMessage&) = delete;

  // The base shows nothing: 0, true and true.
  virtual int Show();
  virtual bool ShowForList(const CstSettingList& settings);
  virtual bool ShowForSetting(const std::string& feature, const std::string& option, const CstSettingList& settings);
  // Appends the feature's name and the option's text as the user reads them;
  // false (nothing appended) when the feature has no name or the description's
  // "@CM_NoConstraintMessageFeatures" lists it.
  virtual bool GetSettingText(const std::string& feature, const std::string& option, std::vector<WString>& texts);
  // The display name without keyed alternatives and accelerator marks.
  virtual void GetFeatureName(const std::string& feature, WString& name);
  // Minimum: the first "*MinLength:", else "0". Maximum: the first
  // "*MaxLength:" (true); without one the maximum is untouched (false).
  virtual bool GetLengthLimits(const std::string& feature, WString& minimum, WString& maximum);
  virtual IDataMgr* GetDataMgr() { return m_dataMgr; }
  virtual const WString& GetStringModules() { return m_stringModules; }
  virtual HWND GetOwnerWindow() { return m_ownerWindow; }

 protected:
  // The display name reduced to the alternative of `key` (the empty key: the
  // default), accelerator marks removed.
  WString KeyedFeatureName(const std::string& feature, const std::string& key);
  // A string of the string modules; empty when none holds it.
  WString LoadText(UINT id);
  // Adds the setting line of one setting; false (no line) when the setting
  // has no texts.
  bool AddSettingLine(CMessage& message, const std::string& feature, const std::string& option);
  // Caption and one paragraph with its inserts, shown with the style.
  int ShowOne(UINT style, UINT captionId, UINT textId, const std::vector<WString>& inserts);

 private:
  IDataMgr* m_dataMgr;
  WString m_stringModules;
  HWND m_ownerWindow;
};

// "NOTALLOW": the choice is refused, the settings that refuse it listed
// (each feature once).
class CCstMessage_07 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  bool ShowForSetting(const std::string& feature, const std::string& option, const CstSettingList& settings) override;
};

// "SELECTION": the consent message, a plain Yes/No box. Its ShowForSetting
// is the base one (true, nothing shown).
class CCstMessage_08 : public CCstMessage {
 public:
  CCstMessage_08(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow, UINT style = kCstStyleYesNo);
  // Names the trigger, the causes and the changes (the trigger's own feature
  // left out); true on consent.
  virtual bool ShowWithArgs(const std::string& feature, const std::string& option, const CstSettingList& causes,
                            const CstSettingList& solution);
  // How the finished box is shown.
  virtual int ShowWithCheck(CMessage& message);

  UINT GetStyle() const { return m_style; }

 protected:
  // A paragraph of two line feeds ends the text before Windows Vista, whose
  // boxes leave room below the text themselves.
  static void AddLegacyEnding(CMessage& message);

 private:
  UINT m_style;
};

// "SELECTIONCHANGE": the consent box that the user can switch off per
// printer; ticked and accepted, "WarningDisplaying" becomes "NotShow".
class CCstMessage_08_WithCheck : public CCstMessage_08 {
 public:
  using CCstMessage_08::CCstMessage_08;
  // "wmName" is named by the "Watermark" feature.
  void GetFeatureName(const std::string& feature, WString& name) override;
  int ShowWithCheck(CMessage& message) override;
};

// "CHANGE": the settings that a choice changes.
class CCstMessage_16 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  // With its own copy of the pairs.
  CCstMessage_16(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow, const CstPairList& pairs);
  // ShowWithArgs(4127, 4128) over the own pairs.
  int Show() override;
  // The listed settings except the trigger itself; true whatever the button.
  bool ShowForSetting(const std::string& feature, const std::string& option, const CstSettingList& settings) override;
  void GetFeatureName(const std::string& feature, WString& name) override;
  // A setting line for every pair; the box's answer.
  virtual int ShowWithArgs(UINT captionId, UINT textId, const CstPairList& pairs);
  // The same over the own pairs (as the property sheets call it).
  int ShowWithArgs(UINT captionId, UINT textId);

  const CstPairList& GetPairs() const { return m_pairs; }

 private:
  CstPairList m_pairs;
};

// The two warnings of a conflict without solution.
class CCstMessage_113 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  int Show() override;
};

class CCstMessage_115 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  int Show() override;
};

}  // namespace Otpf
