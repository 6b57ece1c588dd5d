#pragma once
// The perfect-binding step of the job header: the finishing, body and cover
// sizes of a perfect-bound book, how it is trimmed, how its cover is
// printed and fed, and the fine shifts of image, cover and trim.

#include <array>
#include <string>

#include "pf/jcl/JclEmitter.h"
#include "pf/model/PaperGeometry.h"

namespace Otpf {

// The emitter context of the step with the job's sizes and binding.
class PerfectBindingJob : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

  // Classifies the three sizes, measures them and reads the cut method and
  // binding position; false at the first read that fails.
  bool LoadPerfectBindingJob();
  // "FORMALSIZE" when the size feature's option is among the options of the
  // macro, else "CUSTOM"; false when the option does not read or the macro
  // does not resolve.
  bool ClassifyFixedPaperSize(const char* sizeFeature, const char* macro, std::string& kind) const;
  // ISXO, ISXT, ISYO, ISYT: the image shift with the trim allowance. False
  // when a shift does not read, or a result leaves the signed 32-bit range.
  bool GetImagePositionShift(std::array<long long, 4>& shifts) const;

  std::string m_finishingKind;
  std::string m_coverKind;
  std::string m_bodyKind;
  PaperSides m_finishingSize;
  PaperSides m_coverSize;
  PaperSides m_bodySize;
  std::string m_cutMethod;
  std::string m_bindingPosition;
};

// Up to 27 job attributes when "EnablePerfectBinding" is "True"; nothing for
// fax and form jobs.
class EmitPerfectBinding : public PerfectBindingJob {
 public:
  using PerfectBindingJob::PerfectBindingJob;

 protected:
  void Write(std::string& out) override;

 private:
  void WriteTrim(std::string& out);
  void WriteCover(std::string& out);
  void WriteShifts(std::string& out);
};

}  // namespace Otpf
