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
};

namespace jcl_detail {
constexpr JclStep Ps(int n, JclEmitterFactory f = nullptr) { return {n, kJclPathPs, kJclMakeSyntax, f}; }
constexpr JclStep XlRzl(int n, JclEmitterFactory f = nullptr) { return {n, kJclPathXlRzl, kJclMakeKind, f}; }
constexpr JclStep RzlOnly(int n, JclEmitterFactory f = nullptr) { return {n, kJclPathRzl, kJclMakeKind, f}; }
constexpr JclStep All(int n, JclEmitterFactory f = nullptr) { return {n, kJclPathAll, kJclMakeKind, f}; }
constexpr JclStep XlOnly(int n, JclEmitterFactory f = nullptr) { return {n, kJclPathXl, kJclMakeKind, f}; }
}  // namespace jcl_detail

// The order of the header's steps; each emitter is entered in its row.
inline constexpr std::array<JclStep, 106> kJclSteps = [] {
  using namespace jcl_detail;
  std::array<JclStep, 106> steps{};
  for (int n = 1; n <= 106; ++n) {
    if (n >= 6 && n <= 31)
      steps[n - 1] = Ps(n);
    else if (n == 85 || n == 86 || (n >= 99 && n <= 101))
      steps[n - 1] = RzlOnly(n);
    else if (n >= 32 && n <= 101)
      steps[n - 1] = XlRzl(n);
    else
      steps[n - 1] = All(n);
  }
  steps[0] = All(1, &MakeJclEmitter<EmitUel>);                    // universal exit language
  steps[1] = All(2, &MakeJclEmitter<EmitCodeSet>);                // STRINGCODESET
  steps[2] = XlOnly(3, &MakeJclEmitter<EmitDateTime>);            // DATE, TIME
  steps[3] = XlOnly(4, &MakeJclEmitter<EmitDocumentName>);        // DNAME
  steps[4] = All(5, &MakeJclEmitter<EmitJobMode>);                // JOB MODE
  steps[59] = {60, kJclPathXlRzl, kJclMakeSubset, nullptr};       // BKTP
  steps[105] = All(106, &MakeJclEmitter<EmitEnterLanguage>);      // ENTER LANGUAGE
  return steps;
}();
static_assert([] {
  for (size_t i = 0; i < kJclSteps.size(); ++i)
    if (kJclSteps[i].number != static_cast<int>(i + 1)) return false;
  return true;
}());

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
