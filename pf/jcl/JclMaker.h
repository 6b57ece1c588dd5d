#pragma once
// The job header builder: the PJL text in front of a job's page description
// (106 steps in a fixed order, by the job's page description language) and
// the text that ends the job. Both plug-ins run it: the rendering plug-in
// for every print job, the user-interface plug-in around form registration.

#include <array>
#include <memory>
#include <span>
#include <string>

#include "pf/jcl/JclEmitter.h"
#include "pf/jcl/JclAccount.h"
#include "pf/jcl/JclFinishing.h"
#include "pf/jcl/JclHold.h"
#include "pf/jcl/JclIdentity.h"
#include "pf/jcl/JclImage.h"
#include "pf/jcl/JclJobInfo.h"
#include "pf/jcl/JclLayout.h"
#include "pf/jcl/JclOutput.h"
#include "pf/jcl/JclPaper.h"
#include "pf/jcl/JclPerfectBinding.h"
#include "pf/jcl/JclQuality.h"
#include "pf/jcl/JclRequest.h"
#include "pf/jcl/JclRules.h"
#include "pf/jcl/JclSteps.h"

namespace Otpf {

class CJobInfoRecord;
class IDeviceModelMgr;

// The paths a step runs on, by PDL kind; "other" is a kind the builder
// does not know, which takes the PCL XL and RZL path.
enum JclPath : unsigned {
  kJclPathPs = 1,
  kJclPathXl = 2,
  kJclPathRzl = 4,
  kJclPathOther = 8,
};
constexpr unsigned kJclPathAll = kJclPathPs | kJclPathXl | kJclPathRzl | kJclPathOther;
constexpr unsigned kJclPathXlRzl = kJclPathXl | kJclPathRzl | kJclPathOther;

// How a step's emitter is run: with the syntax only (its PDL kind stays
// PostScript), with the PDL kind, or with the PDL kind and the subset count.
enum JclMakeForm { kJclMakeSyntax, kJclMakeKind, kJclMakeSubset };

using JclEmitterFactory = std::unique_ptr<CJclEmitter> (*)(IDeviceModelMgr* manager, CJobInfoRecord* record);

template <class Emitter>
std::unique_ptr<CJclEmitter> MakeJclEmitter(IDeviceModelMgr* manager, CJobInfoRecord* record) {
  return std::make_unique<Emitter>(manager, record);
}

struct JclStep {
  int number;
  unsigned paths;
  JclMakeForm form;
  JclEmitterFactory create;  // null: the step has no emitter yet
  const char* name = nullptr;  // what the step writes, for tests and logs
};

namespace jcl_detail {
constexpr JclStep Ps(int n, JclEmitterFactory f = nullptr, const char* name = nullptr) {
  return {n, kJclPathPs, kJclMakeSyntax, f, name};
}
constexpr JclStep XlRzl(int n, JclEmitterFactory f = nullptr, const char* name = nullptr) {
  return {n, kJclPathXlRzl, kJclMakeKind, f, name};
}
constexpr JclStep RzlOnly(int n, JclEmitterFactory f = nullptr, const char* name = nullptr) {
  return {n, kJclPathRzl, kJclMakeKind, f, name};
}
constexpr JclStep All(int n, JclEmitterFactory f = nullptr, const char* name = nullptr) {
  return {n, kJclPathAll, kJclMakeKind, f, name};
}
constexpr JclStep XlOnly(int n, JclEmitterFactory f = nullptr, const char* name = nullptr) {
  return {n, kJclPathXl, kJclMakeKind, f, name};
}
}  // namespace jcl_detail

// The order of the header's steps; each emitter is entered in its row. The
// table is made, and checked, where the builder is: every file that saw it
// made all of its emitters' code again.
extern const std::array<JclStep, 106> kJclSteps;

class CJclMakerBase {
 public:
  virtual ~CJclMakerBase() = default;
  virtual bool WriteJobHeader(std::string&) { return true; }
  virtual bool WriteJobTrailer(std::string&) { return true; }
};

class CJclMaker : public CJclMakerBase {
 public:
  CJclMaker(IDeviceModelMgr* manager, CJobInfoRecord* record, int* subsetCount = nullptr);

  // Appends the header to the job text. False only when memory runs out
  // (the job text is then as it was); no exception leaves it.
  bool WriteJobHeader(std::string& jobText) override;
  // Appends the universal exit and "@PJL EOJ".
  bool WriteJobTrailer(std::string& jobText) override;

  void ReadPdlKind();
  int GetPdlKind() const { return m_pdlKind; }
  // The steps the header runs (the builder's order unless a caller gives
  // its own table, as tests do).
  void SetSteps(std::span<const JclStep> steps) { m_steps = steps; }

 private:
  unsigned CurrentPath() const;
  void RunStep(const JclStep& step, std::string& jobText);

  IDeviceModelMgr* m_manager;
  CJobInfoRecord* m_record;
  int m_syntax = kJclSyntaxPjl;
  int m_pdlKind = kJclPdlUnknown;
  int* m_subsetCount;
  std::span<const JclStep> m_steps{kJclSteps};
};

}  // namespace Otpf
