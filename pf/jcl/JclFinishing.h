#pragma once
// Header steps of the finisher and of booklets: whether the finisher is
// used, the staple position, the fold, and how a booklet is bound and split
// into subsets. PCL XL and RZL print jobs only.

#include <array>
#include <string>

#include "pf/jcl/JclEmitter.h"

namespace Otpf {

// Words of the booklet settings, shared by the finishing and layout steps.
inline constexpr std::array<JclOptionWord, 3> kJclDivideWords{{
    {"NoSubsets", "NONEDIVIDE"}, {"AutoSubsets", "AUTODIVIDE"}, {"CustomSubsets", "MANUALDIVIDE"},
}};
inline constexpr std::array<JclOptionWord, 2> kJclBindEdgeWords{{
    {"LeftTop", "LEFT"}, {"RightBottom", "RIGHT"},
}};

// The steps' own guard: nothing for PostScript, fax and form jobs.
class CJclFinishingEmitter : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  bool IsFinishingJob() const { return m_pdlKind != kJclPdlPostScript && !IsFaxOrFormJob(); }
  // Open unless "PageLayout" reads as another layout than "Booklet" or
  // "BookletFinishing" reads "Off".
  bool IsBookletGateOpen() const;
};

// FINISH: "NONE" without a finisher or with every finishing off, else "ON".
class EmitFINISH : public CJclFinishingEmitter {
 public:
  using CJclFinishingEmitter::CJclFinishingEmitter;

 protected:
  void Write(std::string& out) override;
};

// STAPLE: "SADDLE" for folded and stapled booklets, else the position word.
class EmitSTAPLE : public CJclFinishingEmitter {
 public:
  using CJclFinishingEmitter::CJclFinishingEmitter;

 protected:
  void Write(std::string& out) override;
};

// FOLD: the Z-fold of larger sheets, else the fold kind.
class EmitFOLD : public CJclFinishingEmitter {
 public:
  using CJclFinishingEmitter::CJclFinishingEmitter;

 protected:
  void Write(std::string& out) override;
};

// BKSG: the booklet's binding edge.
class EmitBKSG : public CJclFinishingEmitter {
 public:
  using CJclFinishingEmitter::CJclFinishingEmitter;

 protected:
  void Write(std::string& out) override;
};

// BKLT: how a booklet is split into subsets; "OFF" for no booklet.
class EmitBKLT : public CJclFinishingEmitter {
 public:
  using CJclFinishingEmitter::CJclFinishingEmitter;

 protected:
  void Write(std::string& out) override;
};

// BKDN: the sheets of a booklet subset.
class EmitBKDN : public CJclFinishingEmitter {
 public:
  using CJclFinishingEmitter::CJclFinishingEmitter;

 protected:
  void Write(std::string& out) override;
};

// BKTP: the subset count of a folded booklet, given by the rendering
// plug-in through the subset count pointer.
class EmitBKTP : public CJclFinishingEmitter {
 public:
  using CJclFinishingEmitter::CJclFinishingEmitter;

 protected:
  void Write(std::string& out) override;
};

}  // namespace Otpf
