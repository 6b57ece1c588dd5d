/*
 * Writes the header attributes for image quality, device preview and customer names. Each step
 * first drops out for the job kinds or page languages it does not serve, then reads its option and
 * writes the device's word for it. The customer names share one Write, where the token chosen at
 * construction decides which attribute goes out.
 */
#include "pf/jcl/JclQuality.h"

#include <array>
#include <vector>

#include "pf/common/LocaleHelpers.h"
#include "pf/ddm/CheckStringCode.h"
#include "pf/ddm/JobOwnerModule.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

constexpr std::array<JclOptionWord, 2> kEmodWords = {{{"On", "ON"}, {"Off", "OFF"}}};
constexpr std::array<JclOptionWord, 4> kSharpnessWords = {
    {{"None", "1"}, {"Low", "2"}, {"Medium", "3"}, {"High", "4"}}};
constexpr std::array<JclOptionWord, 3> kPreviewWords = {{{"Device", "DEVICE"}, {"Off", "OFF"}, {"On", "ON"}}};
// The device counts line weight the other way round.
constexpr std::array<JclOptionWord, 5> kLineWeightWords = {
    {{"2", "-2"}, {"1", "-1"}, {"Zero", "0"}, {"-1", "1"}, {"-2", "2"}}};

}  // namespace

void EmitGREN::Write(std::string& out) {
  if (m_pdlKind == kJclPdlPostScript || GetJobKind() == kJclJobForm) return;
  std::string imager;
  // Only an imager type that reads and is neither of the two stops the step; one that does not
  // read lets it go on.
  if (ReadOption("pfsst_ImagerType", imager) && imager != "Harrow" && imager != "HarrowV2") return;
  // These two choices win over the gradation option: with "GuaranteePrint" at "On", GREN is "OFF"
  // even when "GradationCorrection" is "On".
  if (IsOption("GuaranteePrint", "On") || IsOption("ImageQuality", "HighResolution")) {
    WriteJobAttribute(out, "GREN", "OFF");
    return;
  }
  std::string gradation;
  if (ReadOption("GradationCorrection", gradation))
    WriteJobAttribute(out, "GREN", gradation == "On" ? "ON" : "OFF");
}

void EmitEMOD::Write(std::string& out) {
  if (m_pdlKind != kJclPdlRzl || GetJobKind() == kJclJobForm) return;
  WriteOptionWord(out, "Sapwellor", "EMOD", kEmodWords);
}

void EmitSharpness::Write(std::string& out) {
  const int kind = GetJobKind();
  if (m_pdlKind == kJclPdlPostScript || kind == kJclJobFax || kind == kJclJobForm) return;
  WriteOptionWord(out, "Sharpness", "IDFT", kSharpnessWords);
}

void EmitDevicePreview::Write(std::string& out) {
  if (GetJobKind() == kJclJobForm) return;
  WriteOptionWord(out, "DeviceSidePreview", "TPIC", kPreviewWords);
}

void EmitLineWeight::Write(std::string& out) {
  const int kind = GetJobKind();
  std::string option;
  if (kind == kJclJobFax || kind == kJclJobForm || !ReadOption("LineWeightAdjustment", option)) return;
  const char* word = FindJclWord(kLineWeightWords, option);
  WriteJobAttribute(out, "LWAD", word ? word : "");
}

void EmitCustomerNames::Write(std::string& out) {
  if (GetJobKind() == kJclJobForm || !IsOption("pfsst_RQ4520", "On") || !m_manager) return;
  WString sheetName;
  // All three tokens depend on the sheet name: without "PLNKName" the form name is not written
  // either, even if "VRTMName" is set.
  if (FAILED(Otpf::GetOptionWide(*m_manager, "PLNKName", sheetName)) || sheetName.empty()) return;
  switch (m_token) {
    case kMark: WriteJobAttribute(out, "MSCF", "ON"); break;
    case kSheetName: WriteLimitedName(out, "SSNA", "PLNKName", sheetName); break;
    case kFormName: {
      WString formName;
      if (FAILED(Otpf::GetOptionWide(*m_manager, "VRTMName", formName)) || formName.empty()) return;
      WriteLimitedName(out, "SFNA", "VRTMName", formName);
      break;
    }
  }
}

// The text comes by value, so the cut stays in this copy. When no limit can be read, the token is
// left out rather than written at full length.
void EmitCustomerNames::WriteLimitedName(std::string& out, const char* token, const char* feature, WString text) {
  WORD limit = 0;
  if (!ReadMaxLength(feature, nullptr, limit)) return;
  if (m_pjlUtf8) {
    TruncateWideText(text, limit, true);
    WriteJobAttributeWide(out, token, text);
    return;
  }
  // Measured and cut in the code set the header declares, at a whole character.
  TruncateToByteLength(text, GetCodeSet(), limit);
  WriteJobAttributeWide(out, token, text);
}

}  // namespace Otpf
