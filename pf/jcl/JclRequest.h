#pragma once
// The header steps of the banner sheet (BANR), the request text (JCRQ), the
// image shift of tab stock (TABS) and a direct fax job's settings and lines.

#include <string>
#include <string_view>

#include "pf/jcl/JclEmitter.h"

namespace Otpf {

class EmitBanner : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// JCRQ: the request text of item 21 as stored.
class EmitRequest : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

class EmitTabShift : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// RESOLUTION, FARE, TRRE and TXHE of a fax job, then the fax lines of item
// 22 that the fax settings prepared.
class EmitFax : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// Whether a fax line may go into the header. The lines come from the fax
// module or a fax file of the settings; one that ends the job, changes the
// language or carries a control byte would take the header over, so only
// "@PJL SET " and "@PJL COMMENT " lines of printable bytes are written.
// `line` is without its line feed (a CR before it is removed first).
bool IsAllowedFaxLine(std::string_view line);

}  // namespace Otpf
