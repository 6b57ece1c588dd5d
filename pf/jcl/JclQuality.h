#pragma once
// The header steps of image-quality and preview choices (GREN, EMOD, IDFT,
// TPIC, LWAD) and the customer name tokens (MSCF, SFNA, SSNA).

#include <string>

#include "pf/jcl/JclEmitter.h"

namespace Otpf {

// GREN: gradation enhancement, for the marking engines that have it.
class EmitGREN : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// EMOD, in RZL headers.
class EmitEMOD : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// IDFT: sharpness.
class EmitSharpness : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// TPIC: preview on the device.
class EmitDevicePreview : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// LWAD: line weight, with the device's sign opposite to the setting's.
class EmitLineWeight : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// The customer name tokens that "pfsst_RQ4520" turns on, three steps with
// the same start: MSCF ("ON" when "PLNKName" is set), SFNA (the text of
// "VRTMName") and SSNA (the text of "PLNKName"), each text within the
// "*MaxLength:" of its own feature.
class EmitCustomerNames : public CJclEmitter {
 public:
  enum Token { kMark, kFormName, kSheetName };
  EmitCustomerNames(IDeviceModelMgr* manager, CJobInfoRecord* record, Token token)
      : CJclEmitter(manager, record), m_token(token) {}

 protected:
  void Write(std::string& out) override;

 private:
  void WriteLimitedName(std::string& out, const char* token, const char* feature, WString text);

  Token m_token;
};

class EmitCustomerMark : public EmitCustomerNames {
 public:
  EmitCustomerMark(IDeviceModelMgr* manager, CJobInfoRecord* record) : EmitCustomerNames(manager, record, kMark) {}
};

class EmitCustomerFormName : public EmitCustomerNames {
 public:
  EmitCustomerFormName(IDeviceModelMgr* manager, CJobInfoRecord* record)
      : EmitCustomerNames(manager, record, kFormName) {}
};

class EmitCustomerSheetName : public EmitCustomerNames {
 public:
  EmitCustomerSheetName(IDeviceModelMgr* manager, CJobInfoRecord* record)
      : EmitCustomerNames(manager, record, kSheetName) {}
};

}  // namespace Otpf
