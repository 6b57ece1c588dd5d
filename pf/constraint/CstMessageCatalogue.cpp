/*
 * Adds more numbered messages on top of the CCstMessage helpers. Those with one paragraph gather
 * their inserts as text and hand them to ShowOne, while those that list settings fill a CMessage
 * of their own, lead paragraph first. Limits arrive as text from the description and become
 * numbers only to be halved or tidied. Some messages create an inner message object and let it
 * show the box. Results differ by method: a raw button id, a consent flag, or a value of its own
 * when no box could be shown.
 */
#include "pf/constraint/CstMessageCatalogue.h"

#include <memory>
#include <new>

#include "pf/common/LocaleHelpers.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/Message.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DataQueries.h"

namespace Otpf {

namespace {

// A number as the user reads it: its leading decimal digits (after blanks
// and a sign), 0 when there are none; saturates instead of overflowing.
long LeadingDecimal(const std::string& text) {
  // Only spaces and tabs are skipped ahead of the sign, and reading stops at the first character
  // that is no digit. " -12pt" gives -12; "", "abc" and a lone "-" give 0.
  size_t pos = text.find_first_not_of(" \t");
  if (pos == std::string::npos) return 0;
  const bool negative = text[pos] == '-';
  if (text[pos] == '-' || text[pos] == '+') ++pos;
  long value = 0;
  constexpr long kLimit = 0x7FFFFFFF;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    value = value * 10 + (text[pos] - '0');
    if (value > kLimit) value = kLimit;
  }
  return negative ? -value : value;
}

// Writes plain digits without grouping, so a number read by LeadingDecimal and written here loses
// leading zeros and trailing text: "007" becomes "7". HalfOf uses the pair with integer division:
// "63" gives "31", and an empty maximum gives "0".
WString DecimalText(long value) { return Utf8ToWide(std::to_string(value)); }

// Half of a maximum length: what fits when every character takes two bytes.
WString HalfOf(const WString& maximum) { return DecimalText(LeadingDecimal(WideToUtf8(maximum)) / 2); }

// A global attribute read as a number and written back, "0" when absent.
WString GlobalNumberText(IDataMgr* dataMgr, const std::string& attribute) {
  // The text starts empty and the query's result is not checked, so a null data manager ends as
  // "0" through LeadingDecimal. A value such as "250 forms" ends as "250".
  std::string text;
  if (dataMgr != nullptr) dataMgr->GetGlobalAttributeString(attribute, text);
  return DecimalText(LeadingDecimal(text));
}

// The setting that needs a value, then the empty setting named with the
// text that asks for its value; false without a box when the first setting
// has no texts.
bool ShowValueNeeded(CCstMessage& self, UINT captionId, UINT textId, const std::string& feature,
                     const std::string& option, const std::string& needed, UINT askId) {
  // Works through the public interface of the message, so overrides of GetSettingText and
  // GetFeatureName in its class take effect. The texts are fetched before the box is built, which
  // lets the method leave early with nothing to undo.
  std::vector<WString> trigger;
  if (!self.GetSettingText(feature, option, trigger)) return false;
  CMessage message(self.GetDataMgr(), self.GetStringModules(), self.GetOwnerWindow(), kCstStyleOk);
  message.LoadCaption(captionId);
  message.AddTextById(textId, trigger);
  WString name;
  self.GetFeatureName(needed, name);
  WString ask;
  if (self.GetDataMgr() != nullptr) self.GetDataMgr()->LoadStringFromList(self.GetStringModules(), askId, ask);
  // Built by hand and not with AddSettingLine, because the second insert is a request for a value
  // where the option's text would stand. The exclusion list checked in GetSettingText therefore
  // does not apply to this line.
  message.AddTextById(kCstSettingLineId, {name, ask});
  return IsConsentAnswer(message.Show());
}

}  // namespace

// Chosen ids -----------------------------------------------------------------------------------------------------

int CCstMessage_97::ShowWithArgs(UINT captionId, UINT textId, const WString& text) {
  // The result is the raw id of a Yes/No box. No is 7 and thus nonzero as well, so a caller has to
  // compare the id or use IsConsentAnswer.
  return ShowOne(kCstStyleYesNo, captionId, textId, {text});
}

CCstMessage_90::CCstMessage_90(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow,
                               const std::string& feature)
    : CCstMessage(dataMgr, stringModules, ownerWindow), m_feature(feature) {}

// The insert is the display name in full: the cuts at "%s" and at a line feed belong to
// GetSettingText, which is not called here.
int CCstMessage_90::ShowWithArgs(UINT captionId, UINT textId) {
  WString name;
  GetFeatureName(m_feature, name);
  return ShowOne(kCstStyleOk, captionId, textId, {name});
}

CCstMessage_10::CCstMessage_10(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow,
                               const WString& insert, UINT style)
    : CCstMessage(dataMgr, stringModules, ownerWindow), m_insert(insert), m_style(style) {}

int CCstMessage_10::ShowWithArgs(UINT captionId, UINT textId) {
  return ShowOne(m_style, captionId, textId, {m_insert});
}

// Texts and length limits --------------------------------------------------------------------------------------

CCstMessage_24::CCstMessage_24(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow,
                               const std::string& feature)
    : CCstMessage(dataMgr, stringModules, ownerWindow), m_feature(feature) {}

int CCstMessage_24::Show() {
  WString name;
  WString minimum;
  WString maximum;
  GetFeatureName(m_feature, name);
  // The result is ignored and the texts are used as they stand. With "*MaxLength:" 32 and no
  // "*MinLength:" the last three inserts are "0", "32" and "16"; without a maximum they are "0",
  // an empty text and "0".
  GetLengthLimits(m_feature, minimum, maximum);
  return ShowOne(kCstStyleOk, 4016, 4017, {name, minimum, maximum, HalfOf(maximum)});
}

CCstMessage_05::CCstMessage_05(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow,
                               const std::string& feature)
    : CCstMessage(dataMgr, stringModules, ownerWindow), m_feature(feature) {}

int CCstMessage_05::ShowWithArgs(const WString& text) {
  WString minimum;
  WString maximum;
  GetLengthLimits(m_feature, minimum, maximum);
  return ShowOne(kCstStyleOk, 4125, 4126, {text, minimum, maximum});
}

// The second insert is the number passed in, not the minimum. GetLengthLimits fills both ends, and
// the box takes only the maximum from it.
int CCstMessage_55::ShowWithArgs(const std::string& feature, INT32 number) {
  WString name;
  WString minimum;
  WString maximum;
  GetFeatureName(feature, name);
  GetLengthLimits(feature, minimum, maximum);
  return ShowOne(kCstStyleOk, 4026, 4027, {name, Utf8ToWide(std::to_string(number)), maximum});
}

int CCstMessage_96::ShowWithArgs(const std::string& feature) {
  WString name;
  WString minimum;
  WString maximum;
  GetFeatureName(feature, name);
  GetLengthLimits(feature, minimum, maximum);
  return ShowOne(kCstStyleOk, 4095, 4096, {name, maximum});
}

// The first three inserts describe "FormFolder", the fourth is the maximum of "FormName", read
// directly because its minimum is not shown. With maxima of 64 and 32 and no minimum the inserts
// are "0", "64", "32" and "32".
int CCstMessage_48::Show() {
  WString minimum;
  WString maximum;
  GetLengthLimits("FormFolder", minimum, maximum);
  std::vector<std::string> values;
  if (GetDataMgr() != nullptr) GetDataMgr()->GetFeatureAttributeValues("FormName", "*MaxLength:", values);
  const WString nameMaximum = values.empty() ? WString() : Utf8ToWide(values.front());
  return ShowOne(kCstStyleOk, 4069, 4070, {minimum, maximum, HalfOf(maximum), nameMaximum});
}

// `name` is the caller's own string and is edited in place, so it keeps the shortened text after
// the box closes.
int CCstMessage_01::ShowWithArgs(WString& name, const WString& minimum, const WString& maximum) {
  // The label has to hold the range exactly as built here, with the full-width tilde U+FF5E and
  // the same digits, or nothing is cut. The cut runs to the end of the label: "Copies[1～99]" with
  // "1" and "99" becomes "Copies".
  const WString range = W("[") + minimum + W("\uFF5E") + maximum + W("]");
  if (const size_t at = name.find(range); at != WString::npos) name.erase(at);
  // Replaces only the first line feed that the cut left over. In "Copies\n[1～99]" the range goes
  // first, and the line feed then becomes a trailing blank.
  if (const size_t feed = name.find(u'\n'); feed != WString::npos) name[feed] = u' ';
  return ShowOne(kCstStyleOk, 4030, 4031, {name, minimum, maximum});
}

// A feature and a value ------------------------------------------------------------------------------------------

CCstMessage_29::CCstMessage_29(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow,
                               const std::string& feature, INT32 number)
    : CCstMessage(dataMgr, stringModules, ownerWindow), m_feature(feature), m_number(number) {}

int CCstMessage_29::Show() {
  WString name;
  GetFeatureName(m_feature, name);
  return ShowOne(kCstStyleOk, 4018, 4019, {name, Utf8ToWide(std::to_string(m_number))});
}

CCstMessage_36::CCstMessage_36(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow,
                               const std::string& feature)
    : CCstMessage(dataMgr, stringModules, ownerWindow), m_feature(feature) {}

// Reads the feature's value from the data manager and passes it to ShowWithArgs; with no data
// manager the insert is an empty text and the box is still shown.
int CCstMessage_36::Show() {
  WString value;
  if (GetDataMgr() != nullptr) GetOptionWide(*GetDataMgr(), m_feature, value);
  return ShowWithArgs(value);
}

int CCstMessage_36::ShowWithArgs(const WString& value) { return ShowOne(kCstStyleOkCancel, 4022, 4023, {value}); }

int CCstMessage_98::ShowWithArgs(const WString& value) { return ShowOne(kCstStyleOk, 4077, 4078, {value}); }

// `first` and `second` are finished texts placed straight into a setting line, so no display name
// is looked up for them and the line cannot be left out.
int CCstMessage_86::ShowWithArgs(const std::string& feature, const WString& first, const WString& second) {
  WString name;
  GetFeatureName(feature, name);
  CMessage message(GetDataMgr(), GetStringModules(), GetOwnerWindow(), kCstStyleOk);
  message.LoadCaption(4097);
  message.AddTextById(4098, {name});
  message.AddTextById(kCstSettingLineId, {first, second});
  return message.Show();
}

// Lists of settings ----------------------------------------------------------------------------------------------

CCstListMessage::CCstListMessage(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow,
                                 const std::string& feature, const WString& text)
    : CCstMessage(dataMgr, stringModules, ownerWindow), m_feature(feature), m_text(text) {}

// The lead paragraph receives the feature's name and the text, the closing one the text alone. A
// `closing` of 0 means no closing paragraph. The settings are listed in order, repeats included,
// and those without texts are passed over.
int CCstListMessage::ShowList(const CstMessageRow& row, UINT closing, const CstSettingList& settings) {
  WString name;
  GetFeatureName(m_feature, name);
  CMessage message(GetDataMgr(), GetStringModules(), GetOwnerWindow(), row.style);
  message.LoadCaption(row.caption);
  message.AddTextById(row.text, {name, m_text});
  for (const CstSetting& setting : settings) AddSettingLine(message, *setting.feature, *setting.option);
  if (closing != 0) message.AddTextById(closing, {m_text});
  return message.Show();
}

// A question with OK and Cancel, so only OK gives true. It is the one list message here with a
// closing paragraph, 4141.
bool CCstMessage_59::ShowForList(const CstSettingList& settings) {
  return IsConsentAnswer(ShowList({4139, 4140, kCstStyleOkCancel}, 4141, settings));
}

// The box only informs: OK is its single button, so the answer is dropped and true lets the caller
// carry on.
bool CCstMessage_60::ShowForList(const CstSettingList& settings) {
  ShowList({4142, 4143, kCstStyleOk}, 0, settings);
  return true;
}

bool CCstMessage_61::ShowForList(const CstSettingList& settings) {
  ShowList({4146, 4147, kCstStyleOk}, 0, settings);
  return true;
}

int CCstMessage_25::ShowWithArgs(UINT captionId, UINT textId, const std::string& feature, const std::string& option,
                                 const CstPairList& pairs) {
  CMessage message(GetDataMgr(), GetStringModules(), GetOwnerWindow(), kCstStyleOk);
  message.LoadCaption(captionId);
  std::vector<WString> trigger;
  // 0 is not the id of a button, so a caller can tell a box that was not shown from one that was
  // answered.
  if (!GetSettingText(feature, option, trigger)) return 0;
  message.AddTextById(textId, trigger);
  for (const FeatureOptionPair& pair : pairs) AddSettingLine(message, pair.feature, pair.option);
  return message.Show();
}

int CCstMessage_25::ShowDefault(const std::string& feature, const std::string& option, const CstPairList& pairs) {
  return ShowWithArgs(4129, 4132, feature, option, pairs);
}

CCstMessage_26::CCstMessage_26(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow,
                               const CstMessageContext& context)
    : CCstMessage(dataMgr, stringModules, ownerWindow), m_context(context) {}

// The inner message is built from the stored context, so that context's data manager, modules and
// window serve the box, not the ones handed to the base class. The nothrow form of new returns
// null when memory runs out, which is reported as -1, distinct from the 0 of a trigger without
// texts.
int CCstMessage_26::ShowWithArgs(const std::string& feature, const std::string& option, const CstPairList& pairs) {
  std::unique_ptr<CCstMessage_25> inner(
      new (std::nothrow) CCstMessage_25(m_context.dataMgr, m_context.stringModules, m_context.ownerWindow));
  if (!inner) return -1;
  return inner->ShowWithArgs(4133, 4134, feature, option, pairs);
}

// The inner message is created without pairs of its own, so they have to go through the overload
// that takes them. Its GetFeatureName also decides the wording: "wmName" is listed under the name
// of "Watermark".
int ShowInner(const CstMessageContext& context, UINT captionId, UINT textId, const CstPairList& pairs) {
  std::unique_ptr<CCstMessage_16> inner(
      new (std::nothrow) CCstMessage_16(context.dataMgr, context.stringModules, context.ownerWindow));
  if (!inner) return -1;
  return inner->ShowWithArgs(captionId, textId, pairs);
}

// Only the changes are listed: the trigger's option and the causes are ignored, and the trigger's
// feature serves just to leave out its own entry. As no trigger text is needed, there is no early
// return and the box is shown even when no line is added. The answer passes through ShowWithCheck
// like that of the other consent messages.
bool CCstMessage_118::ShowWithArgs(const std::string& feature, const std::string&, const CstSettingList&,
                                   const CstSettingList& solution) {
  CMessage message(GetDataMgr(), GetStringModules(), GetOwnerWindow(), GetStyle());
  message.LoadCaption(4170);
  message.AddTextById(4171, {});
  for (const CstSetting& change : solution)
    if (*change.feature != feature) AddSettingLine(message, *change.feature, *change.option);
  AddLegacyEnding(message);
  return IsConsentAnswer(ShowWithCheck(message));
}

// Empty values ---------------------------------------------------------------------------------------------------

bool CCstMessage_07_forNullUserID::ShowWithArgs(const std::string& feature, const std::string& option) {
  // Uses the same caption and lead paragraph as the refusal in CCstMessage_07, but follows them
  // with the request for a user ID and not with a list of causes.
  return ShowValueNeeded(*this, 4011, 4012, feature, option, "SecurePrintUserID", 4040);
}

bool CCstMessage_42_forNullMailboxNumber::ShowWithArgs(const std::string& feature, const std::string& option) {
  return ShowValueNeeded(*this, 4038, 4039, feature, option, "MailboxNumber", 4041);
}

// Has the same two-part shape as ShowValueNeeded, but takes keyed alternatives of the display
// names, which GetSettingText does not offer. With GetSettingText out of the path, the exclusion
// list is not consulted and the box is shown in each case.
bool CCstMessage_42_forNullDocName::ShowWithArgs(UINT textId, const std::string& feature) {
  CMessage message(GetDataMgr(), GetStringModules(), GetOwnerWindow(), kCstStyleOk);
  message.LoadCaption(4038);
  // The text is a label: named in a message without its key mark.
  message.AddTextById(4039,
                      {RemoveMnemonics(LoadText(textId)), KeyedFeatureName(feature, "CMB_D005_RetrieveDocType")});
  // Text 4042 stands in the place of the option.
  message.AddTextById(kCstSettingLineId,
                      {KeyedFeatureName("RetrieveDocName", "EDT_D005_RetrieveDocName"), LoadText(4042)});
  return IsConsentAnswer(message.Show());
}

// Custom forms ---------------------------------------------------------------------------------------------------

bool CCstMessage_99::ShowForSetting(const std::string&, const std::string&, const CstSettingList&) {
  // The setting passed in plays no part; the box names the limit for common forms and asks whether
  // to go on. An absent limit reads as "0".
  return IsConsentAnswer(
      ShowOne(kCstStyleOkCancel, 4079, 4080, {GlobalNumberText(GetDataMgr(), "*MaxCommonForm:")}));
}

bool CCstMessage_100::ShowForSetting(const std::string& feature, const std::string& option, const CstSettingList&) {
  std::string sharing = option;
  // When the trigger is "ShareCustomForm" itself, the option passed in decides and the data
  // manager is not asked. For another feature the stored option is read, and if that fails the
  // result is false with no box.
  if (feature != "ShareCustomForm") {
    if (GetDataMgr() == nullptr || FAILED(GetDataMgr()->GetOptionString("ShareCustomForm", sharing))) return false;
  }
  // Only "Off" selects the local limit; any other option, the empty one included, selects the
  // common one. The trigger "ShareCustomForm" with "Off" and a "*MaxLocalForm:" of 50 puts "50"
  // into the text.
  const char* limit = sharing == "Off" ? "*MaxLocalForm:" : "*MaxCommonForm:";
  ShowOne(kCstStyleOk, 4081, 4082, {GlobalNumberText(GetDataMgr(), limit)});
  // True says that the limit was reported; the box's own answer is dropped.
  return true;
}

}  // namespace Otpf
