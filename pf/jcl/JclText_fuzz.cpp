// Arbitrary text through the job header's text checks and every line
// primitive, in ANSI mode on code page 1252 or 932 or in UTF-8 mode. Each
// primitive writes nothing or one whole line: "@PJL " first, its terminator
// only at its end, no other byte below 0x20 and no 0x7F, in quoted forms
// exactly the frame's two quotes, and the written value unchanged inside.

#include <cstdint>
#include <cstdlib>
#include <string>

#include <winnls.h>
#include "pf/ddm/JobInfoRecord.h"
#include "pf/jcl/JclEmitter.h"
#include "tests/support/FuzzMachineRoot.h"
#include "tests/support/ModelDoubles.h"

namespace {

class FuzzEmitter : public Otpf::CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string&) override {}
};

void Check(bool ok) {
  if (!ok) std::abort();
}

// `out` is empty or one line of the frame `prefix` value `suffix`.
void CheckLine(const std::string& out, const std::string& prefix, const std::string& value, const std::string& suffix,
               const std::string& terminator) {
  if (out.empty()) return;
  Check(out == prefix + value + suffix + terminator);
  Check(out.compare(0, 5, "@PJL ") == 0);
  const std::string body = out.substr(0, out.size() - terminator.size());
  for (unsigned char c : body) Check(c >= 0x20 && c != 0x7F);
  size_t quotes = 0;
  for (char c : body) quotes += c == '"';
  size_t frameQuotes = 0;
  for (char c : prefix + suffix) frameQuotes += c == '"';
  Check(quotes == frameQuotes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ottest::UseFuzzMachineRoot("jcl");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static int mode = -1;
  const int wanted = data[0] % 3;  // 0: ANSI 1252, 1: ANSI 932, 2: UTF-8
  if (wanted != mode) {
    pal::SetAnsiCodePage(wanted == 1 ? 932 : 1252);
    mode = wanted;
  }
  const bool wide = (data[1] & 1) != 0;
  const uint8_t* text = data + 2;
  const size_t length = size - 2;
  WString wideText;
  std::string narrow;
  if (wide) {
    for (size_t i = 0; i + 1 < length; i += 2) wideText += static_cast<WCHAR>(text[i] | (text[i + 1] << 8));
  } else {
    narrow.assign(reinterpret_cast<const char*>(text), length);
    wideText = Otpf::MultiByteToWide(narrow, CP_ACP);
  }

  ottest::FakeDeviceModelMgr manager;
  manager.options["pfsst_PJLUTF8"] = wanted == 2 ? "On" : "Off";
  Otpf::CJobInfoRecord record;
  FuzzEmitter emitter(&manager, &record);
  std::string out;
  emitter.Make(out, Otpf::kJclSyntaxPjl, (data[1] & 2) ? Otpf::kJclPdlPostScript : Otpf::kJclPdlPclXl);
  const std::string& t = emitter.GetTerminator();

  for (WORD key : {1, 2, 7, 8, 9, 42}) {
    WString checked = wideText;
    WORD reason = 0;
    if (emitter.CheckText(key, checked, reason)) {
      std::string bytes;
      if (emitter.ToCodeSet(checked, bytes)) {
        out.clear();
        emitter.WriteJobAttribute(out, "JOAU", bytes);
        Check(!out.empty());  // a checked text always reaches its line
        CheckLine(out, "@PJL SET JOBATTR=\"@JOAU=", bytes, "\"", t);
      }
    }
  }
  std::string value;
  emitter.ToCodeSet(wideText, value);
  if (!wide) value = narrow;
  out.clear();
  emitter.WriteSetVariable(out, "USERNAME", value, true);
  CheckLine(out, "@PJL SET USERNAME=\"", value, "\"", t);
  out.clear();
  emitter.WriteSetVariable(out, "RESOLUTION", value, false);
  CheckLine(out, "@PJL SET RESOLUTION=", value, "", t);
  out.clear();
  emitter.WriteJobAttribute(out, "ACNA", value);
  CheckLine(out, "@PJL SET JOBATTR=\"@ACNA=", value, "\"", t);
  out.clear();
  emitter.WriteJobAttributeText(out, value);
  CheckLine(out, "@PJL SET JOBATTR=\"", value, "\"", t);
  out.clear();
  emitter.WriteComment(out, value);
  CheckLine(out, "@PJL COMMENT ", value, "", t);
  std::string converted;
  out.clear();
  if (emitter.WriteJobName(out, wideText)) {
    emitter.ToCodeSet(wideText, converted);
    CheckLine(out, "@PJL SET JOBNAME=\"", converted, "\"", t);
  }
  out.clear();
  if (emitter.WriteJobAttributeWide(out, "JOAU", wideText)) {
    emitter.ToCodeSet(wideText, converted);
    CheckLine(out, "@PJL SET JOBATTR=\"@JOAU=", converted, "\"", t);
  }
  return 0;
}
