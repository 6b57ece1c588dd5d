#pragma once
// Header steps of the job's output: the output bin and page order, the
// copies the device makes itself, the output face, the direction of tab
// stock and of mixed sizes, and the layout of a booklet.

#include <string>

#include "pf/jcl/JclEmitter.h"

namespace Otpf {

// OUTBIN and PODR.
class EmitOutputBin : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// COPIES and QTY: which of the two counts the device collates.
class EmitCopies : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// FACE. With the automatic face, coil-punched jobs come out face up when
// their paper type allows it.
class EmitOutputFace : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;

 private:
  void WriteAutoFace(std::string& out);
  bool IsCoilPunchPaperType() const;
};

// TABD: the direction of tab stock.
class EmitTabDirection : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// MSDA: how mixed sizes are turned, for the second mixed-size pattern.
class EmitMixedSizeDirection : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// DIND, DIBB and DIBK: the booklet's orientation, binding edge and subsets.
class EmitBookletLayout : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

}  // namespace Otpf
