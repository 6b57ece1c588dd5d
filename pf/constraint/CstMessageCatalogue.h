#pragma once
// The numbered messages that the user interface makes itself: values out of
// range, texts too long or empty, limits of custom forms, settings that a
// dialog is about to change. Most differ only in their string ids, inserts
// and buttons and are one template over a constant row; the others have an
// algorithm of their own.

#include <string>
#include <vector>

#include <windows.h>
#include "pf/constraint/CstMessage.h"

namespace Otpf {

// A message's caption and text string ids and its box style.
struct CstMessageRow {
  UINT caption;
  UINT text;
  UINT style;
};

// Fixed texts: Show() gives the box's answer.
template <CstMessageRow Row>
class CCstFixedMessage : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  int Show() override { return ShowOne(Row.style, Row.caption, Row.text, {}); }
};

class CCstMessage_31 : public CCstFixedMessage<CstMessageRow{4061, 4062, kCstStyleOkCancel}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_44 : public CCstFixedMessage<CstMessageRow{4113, 4114, kCstStyleOkCancel}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_50 : public CCstFixedMessage<CstMessageRow{4107, 4108, kCstStyleOk}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_51 : public CCstFixedMessage<CstMessageRow{4109, 4110, kCstStyleOk}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_68 : public CCstFixedMessage<CstMessageRow{4043, 4044, kCstStyleOk}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_70 : public CCstFixedMessage<CstMessageRow{4045, 4046, kCstStyleOk}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_75 : public CCstFixedMessage<CstMessageRow{4036, 4037, kCstStyleOk}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_76 : public CCstFixedMessage<CstMessageRow{4028, 4029, kCstStyleOk}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_78 : public CCstFixedMessage<CstMessageRow{4032, 4033, kCstStyleOkCancel}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_79 : public CCstFixedMessage<CstMessageRow{4034, 4035, kCstStyleOk}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_80 : public CCstFixedMessage<CstMessageRow{4073, 4074, kCstStyleOk}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_81 : public CCstFixedMessage<CstMessageRow{4071, 4072, kCstStyleOk}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_87 : public CCstFixedMessage<CstMessageRow{4047, 4048, kCstStyleOk}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_104 : public CCstFixedMessage<CstMessageRow{4119, 4120, kCstStyleOk}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_106 : public CCstFixedMessage<CstMessageRow{4144, 4145, kCstStyleOk}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_107 : public CCstFixedMessage<CstMessageRow{4150, 4151, kCstStyleOk}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_108 : public CCstFixedMessage<CstMessageRow{4152, 4153, kCstStyleOk}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_109 : public CCstFixedMessage<CstMessageRow{4154, 4155, kCstStyleOk}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_110 : public CCstFixedMessage<CstMessageRow{4156, 4157, kCstStyleOk}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_111 : public CCstFixedMessage<CstMessageRow{4148, 4149, kCstStyleOk}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_112 : public CCstFixedMessage<CstMessageRow{4166, 4167, kCstStyleOk}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_114 : public CCstFixedMessage<CstMessageRow{4164, 4165, kCstStyleOk}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_116 : public CCstFixedMessage<CstMessageRow{4162, 4163, kCstStyleOk}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};
class CCstMessage_117 : public CCstFixedMessage<CstMessageRow{4168, 4169, kCstStyleOk}> {
 public:
  using CCstFixedMessage::CCstFixedMessage;
};

// The caller chooses the string ids: ShowWithArgs(caption id, text id).
template <UINT Style>
class CCstIdsMessage : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual int ShowWithArgs(UINT captionId, UINT textId) { return ShowOne(Style, captionId, textId, {}); }
};

class CCstMessage_32 : public CCstIdsMessage<kCstStyleOk> {
 public:
  using CCstIdsMessage::CCstIdsMessage;
};
class CCstMessage_94 : public CCstIdsMessage<kCstStyleYesNo> {
 public:
  using CCstIdsMessage::CCstIdsMessage;
};
class CCstMessage_102 : public CCstIdsMessage<kCstStyleOkCancel> {
 public:
  using CCstIdsMessage::CCstIdsMessage;
};

// The chosen text with one insert, the caller's text.
class CCstMessage_97 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual int ShowWithArgs(UINT captionId, UINT textId, const WString& text);
};

// The chosen text with the feature's name as its insert.
class CCstMessage_90 : public CCstMessage {
 public:
  CCstMessage_90(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow, const std::string& feature);
  virtual int ShowWithArgs(UINT captionId, UINT textId);

 private:
  const std::string& m_feature;
};

// The chosen text with the constructed insert and style.
class CCstMessage_10 : public CCstMessage {
 public:
  CCstMessage_10(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow, const WString& insert,
                 UINT style);
  virtual int ShowWithArgs(UINT captionId, UINT textId);

 private:
  const WString& m_insert;
  UINT m_style;
};

// A feature's texts and length limits --------------------------------------------------------------------------

// The feature's name, minimum and maximum length (style 48).
template <CstMessageRow Row>
class CCstLengthMessage : public CCstMessage {
 public:
  CCstLengthMessage(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow, const std::string& feature)
      : CCstMessage(dataMgr, stringModules, ownerWindow), m_feature(feature) {}
  int Show() override {
    WString name;
    WString minimum;
    WString maximum;
    GetFeatureName(m_feature, name);
    GetLengthLimits(m_feature, minimum, maximum);
    return ShowOne(Row.style, Row.caption, Row.text, {name, minimum, maximum});
  }

 private:
  const std::string& m_feature;
};

class CCstMessage_119 : public CCstLengthMessage<CstMessageRow{4172, 4173, kCstStyleOk}> {
 public:
  using CCstLengthMessage::CCstLengthMessage;
};
class CCstMessage_41 : public CCstLengthMessage<CstMessageRow{4067, 4068, kCstStyleOk}> {
 public:
  using CCstLengthMessage::CCstLengthMessage;
};
class CCstMessage_54 : public CCstLengthMessage<CstMessageRow{4024, 4025, kCstStyleOk}> {
 public:
  using CCstLengthMessage::CCstLengthMessage;
};

// As CCstMessage_41, with half of the maximum as a fourth insert (a text of
// double-byte characters holds half as many).
class CCstMessage_24 : public CCstMessage {
 public:
  CCstMessage_24(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow, const std::string& feature);
  int Show() override;

 private:
  const std::string& m_feature;
};

// The document-name messages of the retrieve dialog name the feature as the
// control `key` labels it.
template <class Base>
class CCstKeyedNameMessage : public Base {
 public:
  CCstKeyedNameMessage(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow, const std::string& feature,
                       const std::string& key)
      : Base(dataMgr, stringModules, ownerWindow, feature), m_key(key) {}
  void GetFeatureName(const std::string& feature, WString& name) override {
    name = this->KeyedFeatureName(feature, m_key);
  }

 private:
  const std::string& m_key;
};

class CCstMessage_24_forRetrieveDocName : public CCstKeyedNameMessage<CCstMessage_24> {
 public:
  using CCstKeyedNameMessage::CCstKeyedNameMessage;
};
class CCstMessage_119_forRetrieveDocName : public CCstKeyedNameMessage<CCstMessage_119> {
 public:
  using CCstKeyedNameMessage::CCstKeyedNameMessage;
};

// The caller's text with the feature's limits.
class CCstMessage_05 : public CCstMessage {
 public:
  CCstMessage_05(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow, const std::string& feature);
  virtual int ShowWithArgs(const WString& text);

 private:
  const std::string& m_feature;
};

// The feature's name, a number and its maximum.
class CCstMessage_55 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual int ShowWithArgs(const std::string& feature, INT32 number);
};

// The feature's name and its maximum.
class CCstMessage_96 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual int ShowWithArgs(const std::string& feature);
};

// The limits of a custom form's folder and name.
class CCstMessage_48 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  int Show() override;
};

// A number field's value out of range. The label loses its range text
// ("[min～max]" and what follows) and its first line feed, in the caller's
// string itself.
class CCstMessage_01 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual int ShowWithArgs(WString& name, const WString& minimum, const WString& maximum);
};

// A feature and a value ------------------------------------------------------------------------------------------

class CCstMessage_29 : public CCstMessage {
 public:
  CCstMessage_29(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow, const std::string& feature,
                 INT32 number);
  int Show() override;

 private:
  const std::string& m_feature;
  INT32 m_number;
};

// The feature's name and the constructed text.
template <CstMessageRow Row>
class CCstFeatureTextMessage : public CCstMessage {
 public:
  CCstFeatureTextMessage(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow, const std::string& feature,
                         const WString& text)
      : CCstMessage(dataMgr, stringModules, ownerWindow), m_feature(feature), m_text(text) {}
  int Show() override {
    WString name;
    GetFeatureName(m_feature, name);
    return ShowOne(Row.style, Row.caption, Row.text, {name, m_text});
  }

 private:
  const std::string& m_feature;
  WString m_text;
};

class CCstMessage_30 : public CCstFeatureTextMessage<CstMessageRow{4020, 4021, kCstStyleOkCancel}> {
 public:
  using CCstFeatureTextMessage::CCstFeatureTextMessage;
};
class CCstMessage_57 : public CCstFeatureTextMessage<CstMessageRow{4099, 4105, kCstStyleOk}> {
 public:
  using CCstFeatureTextMessage::CCstFeatureTextMessage;
};

// The feature's current value (Show) or a given one.
class CCstMessage_36 : public CCstMessage {
 public:
  CCstMessage_36(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow, const std::string& feature);
  int Show() override;
  virtual int ShowWithArgs(const WString& value);

 private:
  const std::string& m_feature;
};

class CCstMessage_98 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual int ShowWithArgs(const WString& value);
};

// The feature's name, then a setting line of the two values.
class CCstMessage_86 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual int ShowWithArgs(const std::string& feature, const WString& first, const WString& second);
};

// Lists of settings ----------------------------------------------------------------------------------------------

// The feature's name and the constructed text, then the listed settings.
class CCstListMessage : public CCstMessage {
 public:
  CCstListMessage(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow, const std::string& feature,
                  const WString& text);

 protected:
  // The box's answer; `closing`, when not 0, repeats the text after the list.
  int ShowList(const CstMessageRow& row, UINT closing, const CstSettingList& settings);

 private:
  const std::string& m_feature;
  WString m_text;
};

// True on OK.
class CCstMessage_59 : public CCstListMessage {
 public:
  using CCstListMessage::CCstListMessage;
  bool ShowForList(const CstSettingList& settings) override;
};

// Information only: true whatever the button.
class CCstMessage_60 : public CCstListMessage {
 public:
  using CCstListMessage::CCstListMessage;
  bool ShowForList(const CstSettingList& settings) override;
};

class CCstMessage_61 : public CCstListMessage {
 public:
  using CCstListMessage::CCstListMessage;
  bool ShowForList(const CstSettingList& settings) override;
};

// A setting and the settings that go with it; 0 without a box when the
// setting has no texts.
class CCstMessage_25 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual int ShowWithArgs(UINT captionId, UINT textId, const std::string& feature, const std::string& option,
                           const CstPairList& pairs);
  virtual int ShowDefault(const std::string& feature, const std::string& option, const CstPairList& pairs);
};

// The data manager, string modules and owner window that an inner message is
// made with.
struct CstMessageContext {
  IDataMgr* dataMgr;
  WString stringModules;
  HWND ownerWindow;
};

// The pairs through a CCstMessage_16 of the context.
int ShowInner(const CstMessageContext& context, UINT captionId, UINT textId, const CstPairList& pairs);

// Shown through an inner message made with the context; -1 without a box
// when it cannot be made.
class CCstMessage_26 : public CCstMessage {
 public:
  CCstMessage_26(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow, const CstMessageContext& context);
  virtual int ShowWithArgs(const std::string& feature, const std::string& option, const CstPairList& pairs);

 private:
  CstMessageContext m_context;
};

template <CstMessageRow Row>
class CCstPairsMessage : public CCstMessage {
 public:
  CCstPairsMessage(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow, const CstMessageContext& context)
      : CCstMessage(dataMgr, stringModules, ownerWindow), m_context(context) {}
  virtual int ShowWithArgs(const CstPairList& pairs) { return ShowInner(m_context, Row.caption, Row.text, pairs); }

 private:
  CstMessageContext m_context;
};

class CCstMessage_34 : public CCstPairsMessage<CstMessageRow{4135, 4136, kCstStyleOk}> {
 public:
  using CCstPairsMessage::CCstPairsMessage;
};
class CCstMessage_35 : public CCstPairsMessage<CstMessageRow{4137, 4138, kCstStyleOk}> {
 public:
  using CCstPairsMessage::CCstPairsMessage;
};

// The consent box of a dialog's changes, with the check box per printer; the
// trigger and the causes are not named.
class CCstMessage_118 : public CCstMessage_08_WithCheck {
 public:
  using CCstMessage_08_WithCheck::CCstMessage_08_WithCheck;
  bool ShowWithArgs(const std::string& feature, const std::string& option, const CstSettingList& causes,
                    const CstSettingList& solution) override;
};

// A setting that needs a value that is still empty ------------------------------------------------------------

class CCstMessage_07_forNullUserID : public CCstMessage_07 {
 public:
  using CCstMessage_07::CCstMessage_07;
  virtual bool ShowWithArgs(const std::string& feature, const std::string& option);
};

class CCstMessage_42_forNullMailboxNumber : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual bool ShowWithArgs(const std::string& feature, const std::string& option);
};

class CCstMessage_42_forNullDocName : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual bool ShowWithArgs(UINT textId, const std::string& feature);
};

// Limits of custom forms ---------------------------------------------------------------------------------------

// The common-form limit; true on OK.
class CCstMessage_99 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  bool ShowForSetting(const std::string& feature, const std::string& option, const CstSettingList& settings) override;
};

// The form limit of the sharing state ("ShareCustomForm": "Off" keeps forms
// local); false without a box when the state cannot be read.
class CCstMessage_100 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  bool ShowForSetting(const std::string& feature, const std::string& option, const CstSettingList& settings) override;
};

}  // namespace Otpf
