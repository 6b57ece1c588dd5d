#pragma once
// The header steps that tell the device who sent the job, from which
// computer, under which client id, and under which name it shows and charges
// the job: JCID, the job owner attribute, LUNA, CNAM, JOBNAME and ACNA.

#include <string>

#include "pf/jcl/JclEmitter.h"

namespace Otpf {

// JCID: the document monitor's client id when the monitor is in use, else
// the option of "JobID"; nothing when both are empty.
class EmitJcid : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

  virtual bool JcidFromDocumentMonitor(std::string& out);
  virtual bool JcidFromJobId(std::string& out);
  virtual bool WriteClientId(std::string& out, const WString& id);

 protected:
  void Write(std::string& out) override;
};

// The job owner attribute, prepared whole in item 15.
class EmitJobOwner : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// LUNA: the login name of the account prompt, else the user name;
// "UnknownUser" for a name of blanks or one that cannot stand in a line.
class EmitUserName : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// CNAM: the computer name within the device's limits, else "UnknownHost".
class EmitHostName : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// What JOBNAME and ACNA share: the description feature that limits document
// names, and the document name of item 2 cut or dropped by those limits.
class CJclDocumentNameEmitter : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  // "MFPJLInfo_Ponly" for a printer that names documents as the
  // multifunction devices do, else "PJLInfo".
  const char* DocumentNameFeature() const;
  bool IsPrinterNotSameAsMf() const;
  // Item 2 checked by the rule of `key` under the "*MaxLength:" of the
  // option `token` of the feature; empty when it is refused. False when the
  // limit cannot be read (the step then writes nothing).
  bool ReadAutomaticName(const char* token, WORD key, WString& name);
  // The feature set's own limits of `token` when the feature set is "OT".
  bool PassesFeatureSetLimits(const char* token, const WString& name) const;
};

// JOBNAME, for stored jobs (secure, sample, delayed, mailbox).
class EmitJobName : public CJclDocumentNameEmitter {
 public:
  using CJclDocumentNameEmitter::CJclDocumentNameEmitter;

 protected:
  void Write(std::string& out) override;
};

// ACNA: the document name of the account prompt, else item 2.
class EmitAccountDocName : public CJclDocumentNameEmitter {
 public:
  using CJclDocumentNameEmitter::CJclDocumentNameEmitter;

 protected:
  void Write(std::string& out) override;
};

}  // namespace Otpf
