#pragma once
// "PaperSize" over each core driver: where an option's size and imageable
// area come from, by which name it finds its spooler form, how a custom size
// reaches the devmode and which dmPaperSize stands for it.
// - PostScript: the core's PPD answers, under the core's option names.
// - Unidrv: the description's GPD attributes in master units.

#include <string>

#include "pf/model/Feature_PaperSize.h"

namespace Otpf {

// "(a,b)": the texts after the first "(" up to the next ",", and after that
// "," up to the next ")", as they stand; false when a mark is missing.
bool SplitUnitPair(const std::string& text, std::string& first, std::string& second);
// The same two texts read as decimal numbers.
bool ParseUnitPair(const std::string& text, DWORD pair[2]);
// The description's master units per inch ("*MasterUnits:", first number);
// 1200 when it cannot be read or is below 100, which no printer uses.
DWORD ReadMasterUnits(IDeviceModelMgr* manager);
// A length in master units as micrometres, rounded down (0xFFFFFFFF when
// larger).
DWORD MasterUnitsToMicrons(DWORD value, DWORD masterUnits);

class CFeature_PaperSize_PS : public CFeature_PaperSize {
 public:
  using CFeature_PaperSize::CFeature_PaperSize;

  // "PageSize" = "CustomPageSize" with "%CustomPageSize" in points.
  HRESULT SetCustomSizeInDevmode(DEVMODEW* devmode, DWORD devmodeSize, DWORD width, DWORD length,
                                 DWORD* result) override;
  HRESULT GetOptionDimension(const char* option, LONG size[2]) override;
  bool GetOptionFormName(const char* option, WString& name) override;
  // By name only, from the first form.
  DWORD FindFormIndex(const char* option, const FORM_INFO_1W* forms, DWORD count) override;
  bool ComputeCustomSizeArea() override;
  bool ComputeCustomFormArea(PaperFormRecord& record) override;
  bool LoadOptionArea(PaperFormRecord& record) override;
  DWORD GetCustomSizeDmNumber() override;

 private:
  HRESULT CoreAttribute(const char* option, const char* attribute, DWORD* type, const BYTE** data, DWORD* size);
  // The hardware margins of the custom size (left, top, right, bottom).
  bool ReadHardwareMargins(LONG margins[4]);
  static void MarginArea(const LONG margins[4], LONG width, LONG length, DWORD area[4]);
};

class CFeature_PaperSize_Uni : public CFeature_PaperSize {
 public:
  using CFeature_PaperSize::CFeature_PaperSize;

  HRESULT SetCustomSizeInDevmode(DEVMODEW* devmode, DWORD devmodeSize, DWORD width, DWORD length,
                                 DWORD* result) override;
  HRESULT GetOptionDimension(const char* option, LONG size[2]) override;
  bool GetOptionFormName(const char* option, WString& name) override;
  // A devmode with the user size reads as "SpecifySize".
  HRESULT GetOptionFromDevmodeBase(const DEVMODEW* devmode, DWORD devmodeSize, const char** option) override;
  bool ComputeCustomSizeArea() override;
  bool ComputeCustomFormArea(PaperFormRecord& record) override;
  bool LoadOptionArea(PaperFormRecord& record) override;
  bool ApplyNoMargins(PaperFormRecord& record) override;
  bool ApplySpecifiedMargins(PaperFormRecord& record) override;
  DWORD GetCustomSizeDmNumber() override;

  virtual DWORD GetCustPrintableOriginX();
  virtual DWORD GetCustPrintableOriginY();
  virtual DWORD GetMaxPrintableWidth();
  // The attribute of "SpecifySize" in micrometres; 0 when absent.
  virtual DWORD GetCustomSizeAttribute(const char* attribute);
  // "MarginsEntryN" whose paper is the record's, else "Margins".
  virtual std::string GetMarginsEntryName(const PaperFormRecord& record);

  // Master units per inch, read once; a value below 100 or not a number
  // counts as the default 1200.
  DWORD GetMasterUnits();
  DWORD FromMasterUnits(DWORD value);

 private:
  bool ReadText(const char* option, const char* attribute, std::string& text);
  bool ReadPair(const char* option, const char* attribute, DWORD pair[2]);
  bool ReadCustomSizeAttribute(const char* attribute, DWORD& value);
  static void OriginArea(DWORD x, DWORD y, DWORD maxWidth, DWORD width, DWORD length, DWORD area[4]);

  DWORD m_masterUnits = 0;
};

}  // namespace Otpf
