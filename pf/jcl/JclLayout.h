#pragma once
// Header steps of layout, finishing and paper handling: pages per sheet and
// posters, offset stacking, the start number, booklet trim and square fold,
// the bypass feed direction, slip sheets, duplex and binding, punching.

#include <string>

#include "pf/jcl/JclEmitter.h"

namespace Otpf {

// NLPP: the pages per sheet (job-information item 8), or the poster tiling
// of a PCL XL or RZL job.
class EmitPagesPerSheet : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// JOBOFFSET and OCSN. Offsetting is off when the paper type or size is one
// the description's offset macros exclude, for booklets and folds, and for
// the side tray.
class EmitOffsetStacking : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;

 private:
  bool IsOffsetPossible() const;
  bool IsAllowedBy(const char* macro, const std::string& option) const;
};

// MDOC: the number the job's pages start from.
class EmitStartNumber : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// TRMR: how much a booklet is trimmed, from its standard paper's long side
// and the trim width.
class EmitBookletTrim : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;

 private:
  long long GetTrimValue() const;
};

// SQFD: the square fold and its strength.
class EmitSquareFold : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// PAPERDIRECTION: the bypass tray's feed edge.
class EmitFeedDirection : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// SLIPSHEET and SLIPSHEETFEEDER: sheets between transparencies (RZL) or as
// separators (PCL XL), one copy only.
class EmitSlipSheet : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;

 private:
  void WriteSlipSheet(std::string& out, const char* value);
};

// DUPLEX and BINDING.
class EmitDuplex : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// PUNCH: the punch edge.
class EmitPunchLocation : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// PNHN: the punch holes.
class EmitPunchHoles : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

}  // namespace Otpf
