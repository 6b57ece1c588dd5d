#pragma once
// The header steps of jobs the device holds instead of printing at once:
// secure jobs released with a passcode, sample (proof) jobs, jobs printed at
// a set time and jobs stored in a mailbox of the device.

#include <string>

#include "pf/jcl/JclEmitter.h"

namespace Otpf {

// HOLD and the lines that go with it, by job kind: HOLDTYPE and
// HOLDENCRYPTKEY (a secure job's passcode, scrambled), PRTM (the release
// time of a delayed job), BOXENCRYPTKEY and BOXNUMBER (a mailbox job).
class EmitHoldMode : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;

 private:
  void WriteReleaseTime(std::string& out);
  void WriteMailbox(std::string& out);
  // HOLDTYPE=PRIVATE and the scrambled secret under `keyName`.
  void WriteEncryptKey(std::string& out, const char* keyName, const std::string& secret);
};

// USERNAME of a secure or sample job.
class EmitHoldUser : public CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override;
};

// The output of EncodeScrambledTextA: the Base64 text of at most 128 bytes
// and its terminator.
constexpr size_t kScrambledTextABytes = 178;

// The scrambled form of a narrow text of at most 128 bytes, zero-terminated
// in `output`. 1, or 0 when the text is empty, longer or missing.
int EncodeScrambledTextA(const char* text, char (&output)[kScrambledTextABytes]);

}  // namespace Otpf
