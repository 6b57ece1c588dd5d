#pragma once
// The paper-size features. Every option of "PaperSize" stands for a paper
// form: a spooler form found for a description option ("fixed"), a custom
// form of the spooler's database ("common") or of the user ("local"), or the
// free custom size "SpecifySize". The feature keeps the forms as records,
// builds its option list from them under switches, maps an option to the
// public devmode's paper fields and back, and answers per-form attributes
// that the rest of the driver reads instead of the description's.
//
// Sizes and areas are micrometres, areas in the record's convention
// (PaperFormRecord.h). What depends on the core driver beneath the plug-in
// is left to the two variants (Feature_PaperSizeCores.h).

#include <string>
#include <vector>

#include "pf/model/Feature_PlugIn.h"
#include "pf/model/PaperFormRecord.h"

namespace Otpf {

// Switches of the paper-size option list; 0 means all but kNoMacro.
inline constexpr DWORD kPaperFixedForms = 0x01;
inline constexpr DWORD kPaperCustomSize = 0x02;
inline constexpr DWORD kPaperCommonForms = 0x04;
inline constexpr DWORD kPaperLocalForms = 0x08;
inline constexpr DWORD kPaperEmulationForms = 0x10;
inline constexpr DWORD kPaperNoMacro = 0x20;

// The custom-size numbers of dmPaperSize under the two cores.
inline constexpr DWORD kUniCustomSizeNumber = 256;
inline constexpr DWORD kPsCustomSizeNumber = 32767;

// DMFields bits of the paper.
inline constexpr DWORD kDmPaperSize = 0x2;
inline constexpr DWORD kDmPaperLength = 0x4;
inline constexpr DWORD kDmPaperWidth = 0x8;
inline constexpr DWORD kDmFormName = 0x10000;

// The custom size limits of the description ("*MinValue:" and "*MaxValue:"
// of "CustomPageWidth" and "CustomPageLength"), micrometres.
struct CustomSizeLimits {
  DWORD minWidth = 0;
  DWORD maxWidth = 0;
  DWORD minLength = 0;
  DWORD maxLength = 0;

  // Bounds included.
  bool Holds(DWORD width, DWORD length) const {
    return width >= minWidth && width <= maxWidth && length >= minLength && length <= maxLength;
  }
};

// False when any of the four cannot be read as a decimal number.
bool ReadCustomSizeLimits(IDeviceModelMgr* manager, CustomSizeLimits& limits);

// A plug-in feature whose default follows the user's country ("Letter" or
// "A4"); the base of every paper-size feature.
class CFeature_PaperSize_Common : public CFeature_PlugIn {
 public:
  CFeature_PaperSize_Common(IDeviceModelMgr* owner, CDeviceModelContainer* container, const char* name,
                            const DxdNodeRef& node, BYTE needOptionUpdate = 1);

  // "DefaultOption" is the country's paper; the rest as the description.
  HRESULT GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;
  virtual const char* GetLocaleDefaultOption();

 protected:
  // What the features that borrow the paper size's forms share.
  // The option attribute of "PaperSize", "DisplayName" asked as
  // "DisplayNameBase".
  HRESULT BorrowAttribute(const char* option, const char* attribute, DWORD* type, const BYTE** data, DWORD* size);
  // Options of "PaperSize" under the switches, copied.
  bool PaperSizeOptions(DWORD switches, std::vector<std::string>& options);
  // Those whose "PaperDimension" the limits hold.
  bool WithinLimits(const std::vector<std::string>& options, const CustomSizeLimits& limits,
                    std::vector<std::string>& kept);
  // A string of the description's string module, loaded into `text` once.
  HRESULT AnswerDescriptionString(UINT id, WString& text, DWORD* type, const BYTE** data, DWORD* size);
  HRESULT AnswerText(const char* text, DWORD* type, const BYTE** data, DWORD* size);
  // Keeps the options and answers them as the feature's list.
  HRESULT AnswerList(const std::vector<std::string>& options, const char* const** names, DWORD* count);

 private:
  std::vector<std::string> m_listed;
  std::vector<const char*> m_listedPointers;
};

class CFeature_PaperSize : public CFeature_PaperSize_Common {
 public:
  CFeature_PaperSize(IDeviceModelMgr* owner, CDeviceModelContainer* container, const char* name,
                     const DxdNodeRef& node, BYTE needOptionUpdate = 1);
  ~CFeature_PaperSize() override;

  // The whole list (switches 0), rebuilt on every call.
  HRESULT GetOptionList(const char* const** names, DWORD* count) override;
  // The keys of the records that the switches select; always succeeds. The
  // pointers stay valid until the next list.
  HRESULT GetOptionListBySelection(const char* const** names, DWORD* count, DWORD switches) override;
  HRESULT GetOptionAttribute(const char* option, const char* attribute, DWORD* type, const BYTE** data,
                             DWORD* size) override;
  HRESULT GetOptionRaw(const char** option) override;
  HRESULT GetOptionFromDevmodeRaw(const DEVMODEW* devmode, DWORD devmodeSize, const char** option) override;
  HRESULT SetOptionsInDevmodeRaw(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                 const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                 DWORD* result) override;
  HRESULT SetOptionRaw(const char* option, DWORD* result) override;

  // Writes a custom size (micrometres) into a devmode (null: the current
  // settings).
  virtual HRESULT SetCustomSizeInDevmode(DEVMODEW* devmode, DWORD devmodeSize, DWORD width, DWORD length,
                                         DWORD* result) = 0;
  // Width and length of an option, micrometres.
  virtual HRESULT GetOptionDimension(const char* option, LONG size[2]) = 0;
  // The name by which an option is looked up among the spooler's forms.
  virtual bool GetOptionFormName(const char* option, WString& name) = 0;
  // "*dmPaperSize:" of the option, 0 when absent or not a number.
  virtual DWORD GetOptionDmPaperSize(const char* option);
  // Position in `forms` of the form that stands for the option; `count`
  // when none. The spooler's predefined forms are positions 0 to 117; the
  // ones after them are searched first, so a user's form wins over a
  // predefined one of the same name.
  virtual DWORD FindFormIndex(const char* option, const FORM_INFO_1W* forms, DWORD count);
  // The record named by "SelectedFormName", null when none.
  virtual const PaperFormRecord* GetSelectedFormRecord(const DEVMODEW* devmode, DWORD devmodeSize);
  virtual void GetSelectedFormName(WString& name, const DEVMODEW* devmode, DWORD devmodeSize);
  virtual bool IsSelectedFormLocal();
  // The description feature's own reading.
  virtual HRESULT GetOptionFromDevmodeBase(const DEVMODEW* devmode, DWORD devmodeSize, const char** option);
  static void SwapAreaTopBottom(DWORD area[4]);
  virtual bool IsOversizedPaperHidden();
  // Points from `value` in units of which `unitsPerMillimetre` make a
  // millimetre, and back; integer arithmetic through tenths of a millimetre.
  static LONG ToPoints(LONG value, LONG unitsPerMillimetre, bool rounded);
  static LONG FromPoints(LONG points, LONG unitsPerMillimetre, bool rounded);
  // The public devmode's paper fields (null: the current devmode).
  virtual DWORD GetDevmodePaperSize(const DEVMODEW* devmode, DWORD devmodeSize);
  virtual HRESULT GetDevmodePaperLength(const DEVMODEW* devmode, DWORD devmodeSize, LONG* length);
  virtual HRESULT GetDevmodePaperWidth(const DEVMODEW* devmode, DWORD devmodeSize, LONG* width);
  // The current devmode's form name, converted from the ANSI code page.
  virtual HRESULT GetDevmodeFormName(WString& name);
  virtual bool IsCustomSizeReady();
  virtual bool LoadCustomSize();
  virtual bool ComputeCustomSizeArea() = 0;
  virtual bool ComputeCustomFormArea(PaperFormRecord& record);
  virtual bool LoadOptionArea(PaperFormRecord& record);
  virtual bool ApplyNoMargins(PaperFormRecord& record);
  virtual bool ApplySpecifiedMargins(PaperFormRecord& record);
  virtual bool LoadPublicCustomSize(LONG* width, LONG* length);
  virtual bool LoadPluginCustomSize(LONG* width, LONG* length);
  virtual HRESULT SetUserSizeInDevmode(DEVMODEW* devmode, DWORD devmodeSize, DWORD width, DWORD length,
                                       DWORD* result);
  virtual DWORD GetUserSizeDmNumber();
  virtual DWORD GetCustomSizeDmNumber() = 0;

  // The forms as loaded (for the features that borrow them and for tests).
  const std::vector<PaperFormRecord>& GetOptionForms();
  const std::vector<PaperFormRecord>& GetCustomForms();

 protected:
  // The custom size and its area, micrometres.
  LONG m_customWidth = 0;
  LONG m_customLength = 0;
  DWORD m_customArea[4] = {};

  // The record whose key is the option: option forms, then custom forms.
  PaperFormRecord* FindRecord(const char* option);
  // The forms front's records (switch 1 local, 2 common; `alternate` asks
  // for the common store's other set).
  virtual bool EnumFrontForms(std::vector<PaperFormRecord>& forms, DWORD switches, bool alternate);

 private:
  void LoadOptionForms();
  void LoadCustomForms(bool force);
  void LoadEmulationForms(std::vector<PaperFormRecord>& forms);
  bool ReadsOn(const char* feature);
  bool MatchesDevmode(const PaperFormRecord& record, const DEVMODEW* devmode, DWORD devmodeSize);
  HRESULT ChangeDmFields(DEVMODEW* devmode, DWORD devmodeSize, DWORD set, DWORD clear);
  HRESULT PublicRead(const DEVMODEW* devmode, DWORD devmodeSize, const char* field, LONG* value);
  HRESULT PublicWrite(DEVMODEW* devmode, DWORD devmodeSize, const char* field, const std::string& value);
  HRESULT AnswerWide(const WString& text, DWORD* type, const BYTE** data, DWORD* size);
  HRESULT AnswerNumber(DWORD value, DWORD dataType, DWORD* type, const BYTE** data, DWORD* size);
  HRESULT AnswerRect(const DWORD area[4], DWORD* type, const BYTE** data, DWORD* size);

  bool m_formChosen = false;
  std::vector<PaperFormRecord> m_customForms;
  std::vector<PaperFormRecord> m_optionForms;
  std::vector<const char*> m_list;
  std::string m_readOption;
  WString m_answerText;
  DWORD m_answerNumber = 0;
  DWORD m_answerArea[4] = {};
  LONG m_answerSize[2] = {};
};

}  // namespace Otpf
