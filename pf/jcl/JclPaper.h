#pragma once
// Header steps of the job's paper and trays: automatic tray choice, what the
// device does when no tray holds the paper, the paper types of the bypass
// tray and of the job, whether the image reaches into the margins, the
// separator tray and the input tray. PCL XL and RZL jobs only.

#include <string_view>

#include "pf/jcl/JclEmitter.h"

namespace Otpf {

// The device's word of a paper type option; null for an option it does not
// know. The "EnvelopeBackside" row is kept out unless asked for: only the
// bypass tray's paper type (MSIP) has it.
const char* FindPaperTypeWord(std::string_view option, bool withEnvelopeBackside);

// TRCH: "ON" for the automatic tray, else "OFF".
class EmitTRCH : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// SPSE: the tray the device falls back to.
class EmitSPSE : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// MSIP: the paper type of the bypass tray.
class EmitMSIP : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// APSP: the paper type of the job; "OFF" for a mailbox job.
class EmitAPSP : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// IEXT: whether the image extends into the margins; fax jobs too.
class EmitIEXT : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// SPRT: the tray of the separator sheets.
class EmitSPRT : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// INPT: the input tray of a printer, when a paper type is set.
class EmitINPT : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

}  // namespace Otpf
