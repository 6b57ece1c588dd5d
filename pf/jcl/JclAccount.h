#pragma once
// The header steps of job accounting: whose account the job is charged to
// (JOAU, JOEP, DAID, ACID and ACEP) and the account data text (JOAD). The
// values come from the account block of the job-information record and from
// the explicit account items; passwords are written in the scrambled form the
// record holds, are never logged, and every copy is wiped after the step.

#include <span>
#include <string>

#include "pf/ddm/JobInfoRecord.h"
#include "pf/jcl/JclEmitter.h"

namespace Otpf {

// Job-information items of the explicit account values, given when their bit
// of item 26 is set (see CJobInfoRecord::TestBlockFlag).
enum JclAccountItem : DWORD {
  kJclItemAccountUser = 27,      // JOAU
  kJclItemAccountPassword = 28,  // JOEP
  kJclItemBillingId = 29,        // ACID
  kJclItemBillingPassword = 30,  // ACEP
  kJclItemDepartmentId = 31,     // DAID
};

// A text field of the account block: its units, up to its full size.
using JclAccountField = std::span<const WCHAR>;

// The fields of one set of the account block, as the header reads them.
struct JclAccountSet {
  JclAccountField userName;
  JclAccountField departmentId;
  JclAccountField secondId;
  JclAccountField userPassword;
  JclAccountField billingId;
  JclAccountField billingPassword;
};

// The emitter of an account step: the account tests, a zeroed copy of the
// account block (read once, wiped with the emitter) and the explicit items.
class CJclAccountEmitter : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

  // "AccountingSystem" reads and is not "None".
  bool IsAccountingOn() const;
  // "AccountingSystem" is not "UseTool" and "AccountIDSelection" is
  // "BillingID" or "UseAll".
  bool IsBillingIdInUse() const;
  // Bit 2 of the block's flags word: the values of the account prompt.
  bool UseSecondAccountFields();

 protected:
  const JobAccountBlock& Block();
  // The first set, or the second with UseSecondAccountFields.
  JclAccountSet ChosenSet();
  // A field of the block up to its terminator, never past its size.
  static WString FieldText(JclAccountField field);
  // JOEP and DAID: the explicit item, else the field of the chosen set;
  // written empty when billing ids are selected.
  void WriteAccountValue(std::string& out, const char* token, DWORD explicitItem,
                         JclAccountField JclAccountSet::*field);
  // The explicit item's text when item 26 gives it and it fits 130 bytes.
  bool ReadExplicitItem(DWORD id, WString& text) const;
  bool IsBillingIdSelection() const;

 private:
  CAccountBlockCopy m_block;
  bool m_blockRead = false;
};

// JOAU: the explicit user, else the block's or the Windows user name.
class EmitAccountUser : public CJclAccountEmitter {
 public:
  using CJclAccountEmitter::CJclAccountEmitter;

 protected:
  void Write(std::string& out) override;
};

// JOEP: the explicit or the block's user password; empty for billing ids.
class EmitAccountPassword : public CJclAccountEmitter {
 public:
  using CJclAccountEmitter::CJclAccountEmitter;

 protected:
  void Write(std::string& out) override;
};

// DAID: the explicit or the block's department id; empty for billing ids.
class EmitDepartmentId : public CJclAccountEmitter {
 public:
  using CJclAccountEmitter::CJclAccountEmitter;

 protected:
  void Write(std::string& out) override;
};

// ACID and ACEP: the billing id and its password, not for fax jobs.
class EmitBillingId : public CJclAccountEmitter {
 public:
  using CJclAccountEmitter::CJclAccountEmitter;

 protected:
  void Write(std::string& out) override;
};

// JOAD: the block's second id text; empty for billing ids.
class EmitAccountData : public CJclAccountEmitter {
 public:
  using CJclAccountEmitter::CJclAccountEmitter;

 protected:
  void Write(std::string& out) override;
};

}  // namespace Otpf
