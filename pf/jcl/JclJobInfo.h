#pragma once
// The job-information comment block of PostScript headers: "@PJL COMMENT
// OTJOBINFO" lines in fixed words the device reads (page-description
// level, job type, copies, duplex, colour, N-up, booklet, staple and
// punch) and, with "pfsst_PJLJobInfoCommentExtention" "On", the extended
// keys (N-up order, positions, saddle stitch, orientation, mixed sizes,
// binding margin), between a VERSION line, BEGIN and END.

#include <string>
#include <string_view>

#include "pf/jcl/JclEmitter.h"

namespace Otpf {

class EmitJobInfoComment : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

  // "@PJL COMMENT OTJOBINFO key=value", built whole; nothing when the
  // value could end the line.
  bool WriteJobInfoLine(std::string& out, std::string_view key, std::string_view value);

 protected:
  void Write(std::string& out) override;

 private:
  void WritePdlType(std::string& out);
  // True for the fax and form-registration jobs, which leave out the keys
  // of printed sheets.
  bool WriteJobType(std::string& out);
  void WriteCopies(std::string& out);
  void WriteDuplexType(std::string& out);
  void WriteColorMode(std::string& out);
  void WriteNup(std::string& out);
  void WriteBookletType(std::string& out);
  void WriteStaple(std::string& out);
  void WritePunch(std::string& out);
  void WriteNupOrder(std::string& out);
  void WriteStaplePosition(std::string& out);
  void WriteSaddleStaple(std::string& out);
  void WritePunchPosition(std::string& out);
  void WriteOrientation(std::string& out);
  void WriteMixedSizeType(std::string& out);
  void WriteBindMargin(std::string& out);

  // 0 when "MultipleUp" does not read, 1 for the layouts that keep the
  // sheet's orientation, 2 for those that turn it.
  int NupClass() const;
  // "Portrait" or "Landscape", the sheet's orientation after N-up; false
  // when it is not known.
  bool SheetOrientation(std::string& orientation) const;
  std::string OrientationWord() const;
};

}  // namespace Otpf
