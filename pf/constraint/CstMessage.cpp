/*
 * Builds the constraint message boxes out of a caption, a lead paragraph and one line for each
 * setting that has texts. AddSettingLine asks GetSettingText for the words, and that calls the
 * virtual GetFeatureName, so a class that overrides GetFeatureName rewords its setting lines
 * without touching the rest. A box is a local CMessage: paragraphs are added in reading order and
 * the box is shown last. Results come back either as the raw button id or, through
 * IsConsentAnswer, as a bool.
 */
#include "pf/constraint/CstMessage.h"

#include <algorithm>
#include <set>

#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/LocaleHelpers.h"
#include "pf/common/PrinterId.h"
#include "pf/common/ProcessEnvironment.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/Message.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/model/CustomizeInfo.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DataQueries.h"

namespace Otpf {

namespace {

constexpr char kNoMessageFeaturesMacro[] = "@CM_NoConstraintMessageFeatures";
constexpr char kWarningDisplaying[] = "WarningDisplaying";

// Features whose option is a position of a header or footer item: an empty
// option reads as the header and footer being off.
constexpr const char* kHeaderFooterPositions[] = {
    "HFUserNamePosition", "HFUserIDPosition",     "HFDocNamePosition",
    "HFPageNumberPosition", "HFDatePosition", "HFTimePosition",
};

bool IsHeaderFooterPosition(const std::string& feature) {
  return std::any_of(std::begin(kHeaderFooterPositions), std::end(kHeaderFooterPositions),
                     [&feature](const char* name) { return feature == name; });
}

// A label cut for naming inside a message: at the first "%s", at the first
// line feed, without trailing blanks (blanks only stay as they are).
WString MessageName(const WString& text) {
  // A missing mark makes find return npos, and substr(0, npos) keeps the whole text, so both cuts
  // work unguarded. "Copies: %s" becomes "Copies: " and then "Copies:". A label of blanks alone
  // stays as it is, so GetSettingText does not take it for a missing name.
  WString name = text.substr(0, text.find(u"%s"));
  name = name.substr(0, name.find(u'\n'));
  const size_t last = name.find_last_not_of(u' ');
  if (last != WString::npos) name.erase(last + 1);
  return name;
}

// The consent and information messages name a watermark by the feature
// that the user chose it with.
std::string ShownFeature(const std::string& feature) { return feature == "wmName" ? "Watermark" : feature; }

}  // namespace

// The loop variable has to stay a reference. The list stores addresses, and a copied entry would
// leave them pointing at a local that ends with each pass.
CstSettingList SettingListOf(const CWhyCstInfo::EntryList& entries) {
  CstSettingList settings;
  for (const WhyCstEntry& entry : entries) settings.push_back({&entry.name, &entry.value});
  return settings;
}

CstSettingList SettingListOf(const CFinalSolutionsInfo::PairList& pairs) {
  CstSettingList settings;
  for (const FeatureOptionPair& pair : pairs) settings.push_back({&pair.feature, &pair.option});
  return settings;
}

// Base ------------------------------------------------------------------------------------------------------------

CCstMessage::CCstMessage(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow)
    : m_dataMgr(dataMgr), m_stringModules(stringModules), m_ownerWindow(ownerWindow) {}

CCstMessage::~CCstMessage() = default;

int CCstMessage::Show() { return 0; }

bool CCstMessage::ShowForList(const CstSettingList&) { return true; }

bool CCstMessage::ShowForSetting(const std::string&, const std::string&, const CstSettingList&) { return true; }

// Not virtual, so an override of GetFeatureName can call it with a substituted keyword and not end
// up in itself. The keyed alternative is picked before the accelerator marks are removed.
WString CCstMessage::KeyedFeatureName(const std::string& feature, const std::string& key) {
  WString name;
  if (m_dataMgr != nullptr) GetFeatureDisplayNameString(*m_dataMgr, feature, name);
  return RemoveMnemonics(SelectKeyedText(key, name));
}

void CCstMessage::GetFeatureName(const std::string& feature, WString& name) { name = KeyedFeatureName(feature, ""); }

bool CCstMessage::GetSettingText(const std::string& feature, const std::string& option, std::vector<WString>& texts) {
  WString name;
  GetFeatureName(feature, name);
  name = MessageName(name);
  // Beyond this test the data manager is known to be non-null, which the dereferences below rely
  // on.
  if (name.empty() || m_dataMgr == nullptr) return false;

  std::vector<std::string> unnamed;
  // The exclusion applies only when the macro evaluates; if it does not, the feature is named as
  // usual. The keyword has to match exactly.
  if (m_dataMgr->EvaluateMacro(kNoMessageFeaturesMacro, "", unnamed) &&
      std::find(unnamed.begin(), unnamed.end(), feature) != unnamed.end()) {
    return false;
  }

  // The lookups below are not checked: once a feature has passed the tests above, both texts are
  // appended and the result is true, whatever the option lookup found.
  WString text;
  if (feature == "wmName") {
    if (option.empty()) {
      GetOptionDisplayNameString(*m_dataMgr, "Watermark", "None", text);
    } else {
      // The watermark's own name, not the keyword it is listed under.
      GetOptionWide(*m_dataMgr, feature, text);
    }
  } else if (IsHeaderFooterPosition(feature)) {
    // The six positions share one wording for an empty option. "HFDatePosition" with "" takes the
    // text of option "Off" of "HFUserIDToPrint", not an option of its own.
    if (option.empty()) {
      GetOptionDisplayNameString(*m_dataMgr, "HFUserIDToPrint", "Off", text);
    } else {
      GetOptionDisplayNameString(*m_dataMgr, feature, option, text);
    }
  } else if (feature == "HFFont") {
    text = Utf8ToWide(option);  // a font name
  } else {
    GetOptionDisplayNameString(*m_dataMgr, feature, option, text);
  }
  text = SelectKeyedText("", text);
  // The name goes in before the option because the texts serve directly as the inserts of a
  // paragraph, in this order.
  texts.push_back(RemoveMnemonics(name));
  texts.push_back(RemoveMnemonics(text));
  return true;
}

// The limits stay text as the description gives them. The minimum is written even when the result
// is false. The values are cleared between the two queries so that a minimum cannot be taken for
// the maximum.
bool CCstMessage::GetLengthLimits(const std::string& feature, WString& minimum, WString& maximum) {
  std::vector<std::string> values;
  if (m_dataMgr != nullptr) m_dataMgr->GetFeatureAttributeValues(feature, "*MinLength:", values);
  minimum = values.empty() ? WString(W("0")) : Utf8ToWide(values.front());
  values.clear();
  if (m_dataMgr != nullptr) m_dataMgr->GetFeatureAttributeValues(feature, "*MaxLength:", values);
  if (values.empty()) return false;
  maximum = Utf8ToWide(values.front());
  return true;
}

WString CCstMessage::LoadText(UINT id) {
  WString text;
  if (m_dataMgr != nullptr) m_dataMgr->LoadStringFromList(m_stringModules, id, text);
  return text;
}

// GetSettingText appends, so a fresh vector for each call keeps the inserts to this setting's two
// texts.
bool CCstMessage::AddSettingLine(CMessage& message, const std::string& feature, const std::string& option) {
  std::vector<WString> texts;
  if (!GetSettingText(feature, option, texts)) return false;
  message.AddTextById(kCstSettingLineId, texts);
  return true;
}

// For boxes of a single paragraph; messages with setting lines build their own CMessage. The raw
// button id is returned, so a caller that needs consent has to convert it.
int CCstMessage::ShowOne(UINT style, UINT captionId, UINT textId, const std::vector<WString>& inserts) {
  CMessage message(GetDataMgr(), GetStringModules(), GetOwnerWindow(), style);
  message.LoadCaption(captionId);
  message.AddTextById(textId, inserts);
  return message.Show();
}

// Refused -----------------------------------------------------------------------------------------------------------

bool CCstMessage_07::ShowForSetting(const std::string& feature, const std::string& option,
                                    const CstSettingList& settings) {
  CMessage message(GetDataMgr(), GetStringModules(), GetOwnerWindow(), kCstStyleOk);
  message.LoadCaption(4011);
  std::vector<WString> trigger;
  // Without texts for the trigger there is nothing to open the message with, so the method leaves
  // before Show and the result is false with no box.
  if (!GetSettingText(feature, option, trigger)) return false;
  message.AddTextById(4012, trigger);
  std::set<std::string> seen;
  for (const CstSetting& setting : settings) {
    // The first entry of a feature wins. Duplex=On, Staple=Left, Duplex=Book gives two lines,
    // Duplex=On and Staple=Left.
    if (!seen.insert(*setting.feature).second) continue;
    AddSettingLine(message, *setting.feature, *setting.option);
  }
  // The box has an OK button alone, so true says that the refusal was acknowledged, not that the
  // choice is accepted.
  return IsConsentAnswer(message.Show());
}

// Consent -----------------------------------------------------------------------------------------------------------

CCstMessage_08::CCstMessage_08(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow, UINT style)
    : CCstMessage(dataMgr, stringModules, ownerWindow), m_style(style) {}

void CCstMessage_08::AddLegacyEnding(CMessage& message) {
  if (!IsVistaOrGreater()) message.AddText(W("\n\n"), {});
}

// The trigger is left out of both lists by feature alone, whatever its option there. Unlike the
// refusal, a feature listed twice gets two lines. The finished box goes through the virtual
// ShowWithCheck, so a derived class can change how it is shown and keep this text.
bool CCstMessage_08::ShowWithArgs(const std::string& feature, const std::string& option,
                                  const CstSettingList& causes, const CstSettingList& solution) {
  CMessage message(GetDataMgr(), GetStringModules(), GetOwnerWindow(), m_style);
  message.LoadCaption(4013);
  std::vector<WString> trigger;
  if (!GetSettingText(feature, option, trigger)) return false;
  message.AddTextById(4014, trigger);
  for (const CstSetting& cause : causes)
    if (*cause.feature != feature) AddSettingLine(message, *cause.feature, *cause.option);
  // Separates the causes from the changes, and is added even when either list gives no line.
  message.AddTextById(4015, {});
  for (const CstSetting& change : solution)
    if (*change.feature != feature) AddSettingLine(message, *change.feature, *change.option);
  AddLegacyEnding(message);
  return IsConsentAnswer(ShowWithCheck(message));
}

int CCstMessage_08::ShowWithCheck(CMessage& message) { return message.Show(); }

void CCstMessage_08_WithCheck::GetFeatureName(const std::string& feature, WString& name) {
  name = KeyedFeatureName(ShownFeature(feature), "");
}

int CCstMessage_08_WithCheck::ShowWithCheck(CMessage& message) {
  IDataMgr* dataMgr = GetDataMgr();
  WString identity;
  // The identity names the stored tick, so without one the plain box is shown. The null test comes
  // first because GetPrinter is called on the data manager.
  if (dataMgr == nullptr || !GetPrinterId(dataMgr->GetPrinter(), &identity)) return message.Show();
  // With the warnings locked on by the customisation the box never offers
  // to switch them off.
  CCustomizeInfo customization(dataMgr->GetDeviceModelMgr());
  if (customization.IsLockedTo(kWarningDisplaying, "Show")) return message.Show();

  // With the default Yes/No style the buttons give IDYES or IDNO, so IDOK stands apart from a
  // user's answer, yet still counts as consent in IsConsentAnswer. Only a result other than IDOK
  // leads to the registry lookup.
  const int result = message.ShowWithCheck(IDOK, identity);
  if (result != IDOK) {
    // The shell keeps the ticked box as a value named by the identity.
    CCurrentUserRegAccess dontShowAgain(kDontShowAgainKey);
    WString remembered;
    // The presence of the value is what counts; its content is not looked at.
    if (dontShowAgain.GetString(identity.c_str(), remembered)) dataMgr->SetOptionString(kWarningDisplaying, "NotShow");
  }
  return result;
}

// Information -------------------------------------------------------------------------------------------------------

CCstMessage_16::CCstMessage_16(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow,
                               const CstPairList& pairs)
    : CCstMessage(dataMgr, stringModules, ownerWindow), m_pairs(pairs) {}

int CCstMessage_16::Show() { return ShowWithArgs(4127, 4128, m_pairs); }

bool CCstMessage_16::ShowForSetting(const std::string& feature, const std::string& option,
                                    const CstSettingList& settings) {
  CMessage message(GetDataMgr(), GetStringModules(), GetOwnerWindow(), kCstStyleOk);
  message.LoadCaption(4127);
  message.AddTextById(4128, {});
  // An entry is skipped only when both feature and option match the trigger. For the trigger
  // Duplex=On, an entry Duplex=Off is still listed, whereas the consent message would drop it.
  for (const CstSetting& setting : settings)
    if (*setting.feature != feature || *setting.option != option)
      AddSettingLine(message, *setting.feature, *setting.option);
  message.Show();
  return true;
}

void CCstMessage_16::GetFeatureName(const std::string& feature, WString& name) {
  name = KeyedFeatureName(ShownFeature(feature), "");
}

// Lists the pairs as they come, with no trigger to leave out and no check for repeats. With an
// empty list the caption and lead paragraph are still shown.
int CCstMessage_16::ShowWithArgs(UINT captionId, UINT textId, const CstPairList& pairs) {
  CMessage message(GetDataMgr(), GetStringModules(), GetOwnerWindow(), kCstStyleOk);
  message.LoadCaption(captionId);
  message.AddTextById(textId, {});
  for (const FeatureOptionPair& pair : pairs) AddSettingLine(message, pair.feature, pair.option);
  return message.Show();
}

int CCstMessage_16::ShowWithArgs(UINT captionId, UINT textId) { return ShowWithArgs(captionId, textId, m_pairs); }

// No solution -------------------------------------------------------------------------------------------------------

int CCstMessage_113::Show() { return ShowOne(kCstStyleOk, 4158, 4159, {}); }

int CCstMessage_115::Show() { return ShowOne(kCstStyleOk, 4160, 4161, {}); }

}  // namespace Otpf
