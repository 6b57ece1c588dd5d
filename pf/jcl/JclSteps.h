#pragma once
// The fixed steps of the job header (universal exit, job mode, language,
// end of job) and the code-set and job-comment steps that follow the exit.

#include "pf/jcl/JclEmitter.h"

namespace Otpf {

// ESC "%-12345X": the universal exit language sequence, with no terminator.
class EmitUel : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// "@PJL JOB MODE=DIRECTFAX" for fax jobs, else "@PJL JOB MODE=PRINTER".
class EmitJobMode : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// "@PJL ENTER LANGUAGE=" POSTSCRIPT, PCLXL or RZL by the PDL kind; the
// terminator alone for another kind.
class EmitEnterLanguage : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

class EmitEoj : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// "@PJL SET STRINGCODESET=<name>": "UTF8" with the PJL UTF-8 flag, else the
// device code page's name; no line for a code page without one.
class EmitCodeSet : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// PCL XL jobs other than form registration: "@PJL COMMENT DATE=MM/DD/YYYY"
// and "@PJL COMMENT TIME=hh:mm:ss" from one reading of the local time.
class EmitDateTime : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// PCL XL jobs other than form registration: "@PJL COMMENT DNAME=" and the
// document name, when it passes the text rule and the device's limits of
// "PJLInfo" / "ACNA".
class EmitDocumentName : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

}  // namespace Otpf
