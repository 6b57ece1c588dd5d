#pragma once
// Header steps of the device's image processing (colour or gray rendering,
// smoothing, enhancement, trapping, sharpness correction, barcodes, black
// printing of gray, the gray guarantee, transparent objects) and of toner
// saving, colour balance, blank pages and paper colour.

#include <string>

#include "pf/jcl/JclEmitter.h"

namespace Otpf {

// The steps below that share one guard: PCL XL or RZL, no fax, no form.
class CJclRasterEmitter : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  bool IsRasterPrintJob() const { return m_pdlKind != kJclPdlPostScript && !IsFaxOrFormJob(); }
  // "On" gives "ON" and "Off" "OFF" under `token`, as a job attribute or a
  // PJL variable; any other option or a failed read writes nothing.
  void WriteOnOff(std::string& out, const char* feature, const char* token, bool variable = false);
  // "Off" gives "OFF"; "On" gives "ON" only while the constraints leave the
  // feature enabled, else "OFF".
  void WriteEnabledOnOff(std::string& out, const char* feature, const char* token, bool variable = false);
  bool IsEnabled(const char* feature) const;
};

// RENDERMODE: colour or grayscale, on every path but fax jobs.
class EmitRENDERMODE : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// RET: image enhancement.
class EmitRET : public CJclRasterEmitter {
 public:
  using CJclRasterEmitter::CJclRasterEmitter;

 protected:
  void Write(std::string& out) override;
};

// IREC: bitmap smoothing; "OFF" for every option but an enabled "On".
class EmitIREC : public CJclRasterEmitter {
 public:
  using CJclRasterEmitter::CJclRasterEmitter;

 protected:
  void Write(std::string& out) override;
};

class EmitTRAP : public CJclRasterEmitter {
 public:
  using CJclRasterEmitter::CJclRasterEmitter;

 protected:
  void Write(std::string& out) override;
};

// DSHP: sharpness (MTF) correction.
class EmitDSHP : public CJclRasterEmitter {
 public:
  using CJclRasterEmitter::CJclRasterEmitter;

 protected:
  void Write(std::string& out) override;
};

// TGRT: text smoothing.
class EmitTGRT : public CJclRasterEmitter {
 public:
  using CJclRasterEmitter::CJclRasterEmitter;

 protected:
  void Write(std::string& out) override;
};

// GGRT: line smoothing.
class EmitGGRT : public CJclRasterEmitter {
 public:
  using CJclRasterEmitter::CJclRasterEmitter;

 protected:
  void Write(std::string& out) override;
};

// AOTB: the barcode mode, in RZL headers.
class EmitAOTB : public CJclRasterEmitter {
 public:
  using CJclRasterEmitter::CJclRasterEmitter;

 protected:
  void Write(std::string& out) override;
};

// PBLK: gray printed in black, in RZL headers.
class EmitPBLK : public CJclRasterEmitter {
 public:
  using CJclRasterEmitter::CJclRasterEmitter;

 protected:
  void Write(std::string& out) override;
};

// GRGU: the gray guarantee, for the marking engines that have it.
class EmitGRGU : public CJclRasterEmitter {
 public:
  using CJclRasterEmitter::CJclRasterEmitter;

 protected:
  void Write(std::string& out) override;
};

// FSCM: how transparent objects are processed; written for fax jobs too.
class EmitFSCM : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// ECONOMODE: toner saving.
class EmitTonerSave : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// AJCH to AJKL: the twelve colour-balance adjustments, -3 to 3 written as
// 0 to 6; a value outside that range ends the step.
class EmitColorBalance : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// SBKP: blank pages skipped.
class EmitSkipBlankPages : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// The paper colour, given to the device as a comment block.
class EmitPaperColor : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

}  // namespace Otpf
