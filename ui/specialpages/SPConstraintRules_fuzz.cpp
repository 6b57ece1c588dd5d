// A custom-size macro's "*Return:" text, whatever it holds, is read in one
// pass: a limit always comes with its operator, and the operators are the
// four the test compares with.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/specialpages/SPConstraintRules.h"

namespace {

bool IsOperator(const std::string& op) { return op.empty() || op == ">" || op == ">=" || op == "<" || op == "<="; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Otpf::CustomSizeRange range = Otpf::CSPConstraintRules::ParseCustomSizeRange(text);
  if (!IsOperator(range.widthOperator) || !IsOperator(range.lengthOperator)) std::abort();
  if ((range.widthLimit != 0 && range.widthOperator.empty()) || (range.lengthLimit != 0 && range.lengthOperator.empty()))
    std::abort();
  if (text.find('^') == std::string::npos &&
      (range.minWidth != 0 || range.maxLength != 0 || range.widthLimit != 0 || range.lengthLimit != 0))
    std::abort();
  return 0;
}
