#pragma once
// Checks of texts that users type before they reach the job header and the
// device: the device description's character limits per feature or option,
// the job header's own length and blank rules for job attributes, and the
// check of a user's ICC colour-profile file.

#include <string>
#include <vector>

#include <windows.h>

namespace Otpf {

class IDeviceModelMgr;

// The limits of one feature, or of one option of it, and the test of a text
// against them in the device's code page.
class CCheckStringCode {
 public:
  CCheckStringCode(IDeviceModelMgr* manager, const std::string& feature);
  CCheckStringCode(IDeviceModelMgr* manager, const std::string& feature, const std::string& option);
  virtual ~CCheckStringCode() = default;

  // True when the text passes the limits; `singleByteOnly` refuses every
  // double-byte character. A job header in UTF-8 is checked over UTF-16 units
  // instead (unless `singleByteOnly`).
  bool ToDeviceCodePage(const WString& text, bool singleByteOnly) const;

  // The byte lists read from the description, in their order.
  const std::vector<BYTE>& SingleByteRanges() const { return m_minMaxSb; }
  const std::vector<BYTE>& DoubleByteRanges() const { return m_minMaxDb; }
  const std::vector<BYTE>& UnicodeRanges() const { return m_minMaxUnicode; }
  const std::vector<BYTE>& InhibitedSingleBytes() const { return m_inhibitSb; }
  const std::vector<BYTE>& InhibitedDoubleBytes() const { return m_inhibitDb; }

 private:
  void ReadLimits();
  bool CheckUnicode(const WString& text) const;
  bool IsAllowedSingleByte(BYTE b) const;
  bool IsAllowedDoubleByte(BYTE lead, BYTE trail) const;

  IDeviceModelMgr* m_manager;
  std::string m_feature;
  std::string m_option;  // empty: the feature's own limits
  std::vector<BYTE> m_minMaxSb;
  std::vector<BYTE> m_minMaxDb;
  std::vector<BYTE> m_minMaxUnicode;
  std::vector<BYTE> m_inhibitSb;
  std::vector<BYTE> m_inhibitDb;
};

// The text in the code page without best-fit mapping (the flags each code
// page takes). False when the conversion fails; `usedDefault` tells whether
// a character had no form and became the default character.
bool ToCodePage(const WString& text, UINT codePage, std::string& bytes, bool& usedDefault);

// The length of a text as the device takes it: UTF-16 units when the printer
// language takes UTF-8, else bytes in the device's code page. False when a
// character has no form in that code page. The device-text boxes and the
// settings front end measure against a feature's limits with it.
bool DeviceTextLength(IDeviceModelMgr* manager, const WString& text, size_t& length);

// The bytes of one limit value: a list of hexadecimal numbers separated by
// commas, each contributing its low byte; appended to `bytes`.
void ParseLimitBytes(const std::string& value, std::vector<BYTE>& bytes);

// Colour-profile file check --------------------------------------------------------------

constexpr int kIccValidAcsp = 1;
constexpr int kIccValidNicc = 2;
constexpr int kIccCannotOpen = -2;
constexpr int kIccTooShort = -3;
constexpr int kIccUnknownSignature = -5;
constexpr int kIccNotRgbDisplay = -6;
constexpr int kIccBadConnectionSpace = -7;
constexpr int kIccBadPath = -10;

struct IccProfileCheckRequest {
  std::string feature;  // its "*MaxLength:" limits the path (UTF-8 bytes)
  WString path;
  IDeviceModelMgr* manager = nullptr;
  int result = 0;
};

// True for a readable RGB monitor or scanner profile with an XYZ or Lab
// connection space; the result code tells which case (kIcc...). A feature
// without "*MaxLength:" accepts no path.
bool CheckIccProfileFile(IccProfileCheckRequest& request);

// Job-attribute text check ---------------------------------------------------------------

constexpr DWORD kAttrLengthOnly = 0x10000;
constexpr DWORD kAttrCutToMaximum = 0x20000;
constexpr DWORD kAttrDropTrailingLead = 0x0008;
constexpr DWORD kAttrRefuseBlank = 0x40000;
constexpr DWORD kAttrSingleByteBlanks = 0x0010;

constexpr int kAttrEmpty = 0;
constexpr int kAttrBlank = 1;  // also: the wide text has no ANSI form
constexpr int kAttrTooShort = 2;
constexpr int kAttrTooLong = 3;

// 1 when the text (bytes of the ANSI code page) is valid, else 0 with the
// reason in *code. With kAttrCutToMaximum the text is cut in place.
int CheckJobAttributeText(char* text, DWORD flags, int minimum, int maximum, int* code);
// The same over a wide text; a cut text is written back.
int CheckJobAttributeTextW(WString& text, DWORD flags, int minimum, int maximum, int* code);

// 0x10000 when every character is a blank (0x20, or the double-byte
// ideographic space 0x81 0x40 of the ANSI code page), else 0; an empty text
// is not blank. kAttrSingleByteBlanks reads every byte as a character.
DWORD IsBlankMbcsText(const char* text, DWORD flags);

}  // namespace Otpf
