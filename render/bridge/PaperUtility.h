#pragma once
// The rendering engine's paper questions, answered from the device model:
// the device paper codes of the selected and the output paper, the code of
// a paper of given dimensions, the default paper, a paper's form name,
// dimensions and imageable area, and the job's margins. Made on the stack
// for one call; it keeps nothing but the borrowed manager.

#include <string>

#include <windows.h>

namespace Otpf {
class IDeviceModelMgr;
}

namespace Otrender {

// Paper codes with a fixed meaning besides the "*DdmMap:" numbers.
inline constexpr WORD kPaperCodeNone = 0;
inline constexpr WORD kPaperCodeCustom = 256;        // custom size, or no mapping
inline constexpr WORD kPaperCodeSameAsPaper = 267;   // the output paper is the selected one
// The paper option of a size the user gives.
inline constexpr char kSpecifySize[] = "SpecifySize";

// The margins of a job: the paper index ("dmPaperSize"), the paper code
// they were read for and the four edges.
struct PaperMargins {
  WORD paperIndex = 0;
  WORD paperCode = 0;
  WORD left = 0;
  WORD right = 0;
  WORD top = 0;
  WORD bottom = 0;
};
static_assert(sizeof(PaperMargins) == 12);

class CCWPaperUtility {
 public:
  explicit CCWPaperUtility(Otpf::IDeviceModelMgr* manager) : m_manager(manager) {}
  virtual ~CCWPaperUtility() = default;
  CCWPaperUtility(const CCWPaperUtility&) = delete;
  CCWPaperUtility& operator=(const CCWPaperUtility&) = delete;

  bool IsSpecifyMargins() const;
  WORD GetPaperSizeKeyword() const;
  WORD GetOutputPaperSizeKeyword() const;
  // The code of the first paper, in the description's order, within a
  // millimetre of the size (micrometres) whose code is a real one; 0 when none.
  WORD GetPaperDimensionKeyword(LONG width, LONG height) const;
  // On failure neither output changes.
  bool GetDefaultPaperSize(WORD& index, std::string& name) const;
  WString GetFormName(const std::string& option) const;
  bool GetMargins(PaperMargins& margins) const;
  bool GetMarginsForPaperSize(WORD index, WORD code, const std::string& option, PaperMargins& margins) const;
  // The first feature name is not read (the entry's paper-size feature).
  bool ReadMarginValues(WORD index, WORD code, const char* const features[5], PaperMargins& margins) const;
  bool GetPaperDimension(const std::string& option, LONG& width, LONG& height) const;
  bool GetOutputPaperDimension(const std::string& option, LONG& width, LONG& height) const;
  bool GetImageableArea(const std::string& option, LONG& out1, LONG& out2, LONG& out3, LONG& out4) const;

 private:
  // The paper code that "*DdmMap:" of the "PaperSize" option gives.
  WORD MappedPaperCode(const std::string& option) const;
  bool ReadOption(const char* feature, std::string& option) const;
  bool ReadNumbers(const char* feature, const std::string& option, const char* attribute, LONG* values,
                   size_t count) const;

  Otpf::IDeviceModelMgr* m_manager;
};

// "OutputPaperSize" names the selected paper by either word.
bool IsSameAsPaperSize(const std::string& option);

}  // namespace Otrender
