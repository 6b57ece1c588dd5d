#pragma once
// Value holders: what stands between one control wrapper and one feature of
// the device model. A holder keeps the feature's name and display name, the
// control state that the constraint engine gives it and, by kind, the
// options with their states, a text with length limits or a number with
// value limits. Every step reports whether anything changed, which drives
// the control's refresh.

#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/model/CstActionCode.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DataQueries.h"

namespace Otpf {

class CCstMessageCreator;
class ICstHandler;

// Control states shared by controls, value holders and option records.
enum CtrlState : int {
  kCtrlStateNormal = 0,
  kCtrlStateSilentChange = 1,
  kCtrlStateChange = 2,
  kCtrlStateSelection = 3,
  kCtrlStateMarked = 4,
  kCtrlStateNotAllowed = 5,
  kCtrlStateChecked = 6,
  kCtrlStateDisabled = 7,
  kCtrlStateHidden = 8,
};

// The control state of a whole feature for its action code; `state` when
// the code does not set one.
int FeatureStateForAction(DWORD code, int state);
// The state of one option for its action code (`listed` false: the option
// has no entry); `locked` is the administrator's lock to this option.
int OptionStateForAction(bool listed, DWORD code, int state, bool warnings, bool locked);

class CDspInfo {
 public:
  // The holder of the kind the feature's description asks for; owned by the
  // caller.
  static std::unique_ptr<CDspInfo> Create(IDataMgr* dataMgr, const std::string& feature, ICstHandler* model);

  CDspInfo(IDataMgr* dataMgr, ICstHandler* model) : m_dataMgr(dataMgr), m_model(model) {}
  virtual ~CDspInfo() = default;
  CDspInfo(const CDspInfo&) = delete;
  CDspInfo& operator=(const CDspInfo&) = delete;

  virtual bool SetFeature(const std::string& feature);
  virtual bool UpdateState();
  virtual bool UpdateOptionStates() { return false; }
  virtual bool UpdateAll(const std::string& feature);
  virtual bool ReadValue() { return false; }
  virtual bool WriteValue() { return false; }
  virtual bool SetNumber(CCstMessageCreator*, int) { return false; }
  virtual bool SelectByCtrlIndex(CCstMessageCreator*, int) { return false; }
  virtual const std::string& GetFeatureName() const { return m_feature; }
  virtual const WString& GetValueText() const { return m_valueText; }
  virtual int GetState() const { return m_state; }
  virtual UINT GetOptionCount() const { return 0; }
  virtual const std::string& GetOptionKey(UINT) const { return m_emptyKey; }
  virtual const WString& GetOptionText(UINT) const { return m_emptyText; }
  virtual int GetOptionState(UINT) const { return 0; }
  virtual UINT GetSelIndex() const { return 0; }
  virtual void SetSelIndex(UINT) {}
  virtual UINT CountVisibleOptions(UINT) const { return 0; }
  // The option of a list position; the option count for a position that
  // names none (negative, or past the last shown option).
  virtual UINT VisibleToIndex(int) const { return 0; }
  virtual UINT FindOptionByText(const WString&) const { return 0; }
  virtual UINT NextSelectableOption() const { return 0; }
  virtual int GetMaxLength() const { return 0; }
  virtual int GetMinLength() const { return 0; }
  virtual const WString& GetText() const { return m_emptyText; }
  virtual void SetText(const WString&) {}
  virtual int GetMaxValue() const { return 0; }
  virtual int GetMinValue() const { return 0; }
  virtual int GetNumber() const { return 0; }
  virtual void SetNumberRaw(int) {}
  virtual IDataMgr* GetDataMgr() const { return m_dataMgr; }
  virtual ICstHandler* GetModel() const;

 protected:
  // The first value of a feature attribute read as a decimal integer (0 when
  // it is no number); false when the attribute has no value. `length` gets
  // the value's length in characters.
  bool ReadIntAttribute(const char* attribute, int& value, int* length = nullptr);
  // The length limits of a text: "*MaxLength:", and "*MinLength:" when given.
  void ReadLengthLimits(int& maxLength, int& minLength);

  IDataMgr* m_dataMgr;
  ICstHandler* m_model;
  std::string m_feature;
  WString m_valueText;
  int m_state = kCtrlStateNormal;
  std::string m_emptyKey;
  WString m_emptyText;
};

struct CDspOption {
  std::string key;
  WString text;
  int state = 0;
};

class CDspInfo_Select : public CDspInfo {
 public:
  using CDspInfo::CDspInfo;

  bool SetFeature(const std::string& feature) override;
  bool UpdateOptionStates() override;
  bool ReadValue() override;
  bool WriteValue() override;
  bool SelectByCtrlIndex(CCstMessageCreator* creator, int visibleIndex) override;
  UINT GetOptionCount() const override { return static_cast<UINT>(m_options.size()); }
  const std::string& GetOptionKey(UINT index) const override;
  const WString& GetOptionText(UINT index) const override;
  int GetOptionState(UINT index) const override;
  UINT GetSelIndex() const override { return m_selIndex; }
  void SetSelIndex(UINT index) override { m_selIndex = index; }
  UINT CountVisibleOptions(UINT count) const override;
  UINT VisibleToIndex(int visibleIndex) const override;
  UINT FindOptionByText(const WString& text) const override;
  UINT NextSelectableOption() const override;

  virtual void AddOption(const std::string& key, const WString& text, int state);
  virtual void ClearOptions();
  virtual bool ReloadOptions();
  virtual bool BuildOptionList(std::vector<CDspOption>& options);

 protected:
  std::vector<CDspOption> m_options;
  UINT m_selIndex = 0;
};

// A free text with its length limits, over a kind without a text of its
// own (a plain holder, or a selection for an editable list). A feature
// change empties the text and reads the limits again; writes go to the
// model only when the text differs from its value there.
template <class Base>
class CDspTextPart : public Base {
 public:
  using Base::Base;

  bool SetFeature(const std::string& feature) override {
    if (!Base::SetFeature(feature)) return false;
    m_text.clear();
    this->ReadLengthLimits(m_maxLength, m_minLength);
    return true;
  }
  bool WriteValue() override {
    WString current;
    if (SUCCEEDED(GetOptionWide(*this->m_dataMgr, this->m_feature, current)) && current == m_text) return false;
    return SUCCEEDED(SetOptionWide(*this->m_dataMgr, this->m_feature, m_text));
  }
  int GetMaxLength() const override { return m_maxLength; }
  int GetMinLength() const override { return m_minLength; }
  const WString& GetText() const override { return m_text; }
  void SetText(const WString& text) override { m_text = text; }

 protected:
  int m_maxLength = 0;
  int m_minLength = 0;
  WString m_text;
};

class CDspInfo_Text : public CDspTextPart<CDspInfo> {
 public:
  using CDspTextPart<CDspInfo>::CDspTextPart;
  bool ReadValue() override;
};

class CDspInfo_Value : public CDspInfo {
 public:
  using CDspInfo::CDspInfo;

  bool SetFeature(const std::string& feature) override;
  bool ReadValue() override;
  bool WriteValue() override;
  bool SetNumber(CCstMessageCreator* creator, int number) override;
  int GetMaxLength() const override { return m_maxLength; }
  int GetMinLength() const override { return m_minLength; }
  int GetMaxValue() const override { return m_maxValue; }
  int GetMinValue() const override { return m_minValue; }
  int GetNumber() const override { return m_number; }
  void SetNumberRaw(int number) override { m_number = number; }

 protected:
  int m_maxLength = 0;
  int m_minLength = 0;
  int m_maxValue = 0;
  int m_minValue = 0;
  int m_number = 0;
};

class CDspInfo_SelectText : public CDspTextPart<CDspInfo_Select> {
 public:
  using CDspTextPart<CDspInfo_Select>::CDspTextPart;
  bool ReadValue() override;
};

// The kinds of single tabs and dialogs. Their own behaviour lands with the
// controls that use them; until then each is its base kind.
#define OTPF_SPECIAL_DSPINFO(Class, Base) \
  class Class : public Base {             \
   public:                                \
    using Base::Base;                     \
  };
#undef OTPF_SPECIAL_DSPINFO

// The pages before which separator sheets go, typed as one line of page
// numbers between commas. What the line's parse finds:
enum SeparatorLineCode : int {
  kSeparatorLineValid = 0,
  kSeparatorLineCommasOnly = 1,
  kSeparatorLineBadCharacter = 2,
  kSeparatorLineOutOfRange = 3,  // a page below 2 or above 9999
  kSeparatorLineTooMany = 4,     // more than kSeparatorLocationCount pages
};
inline constexpr size_t kSeparatorLocationCount = 20;
// Empty pieces are skipped and duplicates kept; the pages come in the typed
// order (up to the first fault).
int ParseSeparatorLine(const WString& text, std::vector<int>& pages);

class CCtrlBase;

// The page line over the 20 location features, which hold the pages in
// ascending order and 0 for each place left. The holder's own feature only
// gives the line's length limits.
class CDspInfo_SeparatorLocations : public CDspInfo_Text {
 public:
  CDspInfo_SeparatorLocations(IDataMgr* dataMgr, CCtrlBase* owner);
  ~CDspInfo_SeparatorLocations() override;
  // A line the person typed stays as typed: the sorted form only replaces
  // an empty one.
  bool ReadValue() override;
  // False, and nothing written, for a line that does not parse.
  bool WriteValue() override;
  // The line of the stored pages, in their stored order.
  WString LineFromModel();
  CCtrlBase* GetOwner() const { return m_owner; }

 private:
  std::vector<std::string> m_locations;
  CCtrlBase* m_owner;
};

// The long edge of the paper a booklet's trim is measured on, in tenths of
// a millimetre: that of the paper the "StandardPaperSize" feature names
// while "BookletTrim" is on, else the stored "TrimWidthLongEdgeSize". False
// when a step cannot be read.
bool ReadBookletLongEdge(IDataMgr& dataMgr, LONG& edge);
// Half the long edge minus `value`: a trim width gives the finished width
// and a finished width the trim width. 0 when the edge cannot be read.
INT32 GetBookletTrimWidth(INT32 value, IDataMgr* dataMgr);

// The trim width shown as the booklet's finished width: the number and both
// limits are finished widths, the model keeps the trim width.
class CDspInfo_TrimWidth : public CDspInfo_Value {
 public:
  explicit CDspInfo_TrimWidth(IDataMgr* dataMgr) : CDspInfo_Value(dataMgr, nullptr) {}
  bool ReadValue() override;
  // Without a readable long edge nothing is written: the stored trim width
  // stays.
  bool WriteValue() override;
  int GetMaxValue() const override;
  int GetMinValue() const override;
};

// The header and footer font: the options are the printer's font names
// (its device fonts, then the TrueType fonts), built when the holder learns
// its feature. The feature holds the chosen name: as its text, or, when it
// is a font record (a LOGFONTW), as the record's face name. A choice writes
// the name and resolves no constraints.
class CDspInfo_HFFont : public CDspInfo_Select {
 public:
  using CDspInfo_Select::CDspInfo_Select;
  ~CDspInfo_HFFont() override;

  bool SetFeature(const std::string& feature) override;
  bool ReadValue() override;
  bool SelectByCtrlIndex(CCstMessageCreator* creator, int visibleIndex) override;
  // Fills the options from the font substitution table; an empty feature
  // gets the default font (description string 20540).
  virtual void BuildFontList();

  // The stored font name, the default font stored first when it is empty.
  WString CurrentFont();
  // The stored font name (empty when a record holds none yet) and its
  // write; a record keeps everything but its face name.
  bool ReadFont(WString& font);
  bool WriteFont(const WString& font);

 private:
  bool IsFontRecord();
  bool ReadRecord(LOGFONTW& record);
};

// The value of a margin box of the print-margins dialog. Margins are kept
// for the paper in its portrait position: in any other orientation the
// holder binds to the margin of the side the box then shows (a "Left" name
// binds to "Bottom", "Bottom" to "Right", "Right" to "Top", "Top" to
// "Left"), while its value text stays that of the name it was given.
class CDspInfo_Margins : public CDspInfo_Value {
 public:
  using CDspInfo_Value::CDspInfo_Value;
  ~CDspInfo_Margins() override;

  bool UpdateAll(const std::string& feature) override;
  const WString& GetValueText() const override;

  // The name with its first side word ("Bottom", "Left", "Right", "Top",
  // tried in that order) and all after it replaced by the side it shows
  // in an orientation other than portrait.
  static std::string TurnedSide(const std::string& feature);

 private:
  std::string m_keptName;
  mutable std::string m_textName;
  mutable WString m_keptText;
};

// The option text of a paper size: the custom size ("SpecifySize") shows
// the width and length of the two features in whole millimetres in place
// of the two "%s" of its display text. The text is a resource text, so
// only those two placeholders are filled; a text without exactly two is
// shown as it stands, as is the text when a size cannot be read.
WString CustomSizeOptionText(IDataMgr& dataMgr, const std::string& option, const WString& displayText,
                             const std::string& widthFeature, const std::string& lengthFeature);

// The paper sizes with the custom size of "CustomPageWidth" and
// "CustomPageLength".
class CDspInfo_PaperSize : public CDspInfo_Select {
 public:
  using CDspInfo_Select::CDspInfo_Select;
  const WString& GetOptionText(UINT index) const override;

 private:
  mutable WString m_customSizeText;
};

// A paper feature of the special pages, whose custom size is
// "SPCustomPageWidth" by "SPCustomPageLength".
class CDspInfo_SPPaper : public CDspInfo_Select {
 public:
  using CDspInfo_Select::CDspInfo_Select;
  const WString& GetOptionText(UINT index) const override;

 private:
  mutable WString m_customSizeText;
};

// The text of the entry that keeps each edited element's own value.
inline constexpr UINT kNoChangeEntryString = 54210;

// A special-page feature edited for several inserts or page ranges at once:
// ahead of the feature's options stands the entry "NoChange", chosen while
// the feature's flag (its name followed by "NoChange") is "On". Choosing it
// raises the flag and leaves the feature as it is; choosing an option
// lowers the flag and sets the option.
class CDspInfo_NoChange : public CDspInfo_Select {
 public:
  using CDspInfo_Select::CDspInfo_Select;
  bool SetFeature(const std::string& feature) override;
  bool ReadValue() override;
  bool WriteValue() override;
  bool SelectByCtrlIndex(CCstMessageCreator* creator, int visibleIndex) override;
  const WString& GetOptionText(UINT index) const override;
  bool BuildOptionList(std::vector<CDspOption>& options) override;
  virtual const std::string& GetNoChangeFeatureName() const { return m_noChangeFeature; }

 private:
  bool IsNoChangeOn() const;

  std::string m_noChangeFeature;
  mutable WString m_customSizeText;
};

}  // namespace Otpf
