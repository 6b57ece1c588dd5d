// Expressions come from device descriptions: whatever the text, evaluation
// ends, keeps its stack bounded and answers a finite value, 0 when invalid.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pf/common/Expression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Otpf::ExprCursor cursor(std::string(reinterpret_cast<const char*>(data), size));
  double value = Otpf::EvalExpression(cursor);
  if (!std::isfinite(value)) std::abort();
  if (cursor.m_invalid && value != 0.0) std::abort();
  if (cursor.m_pos > size || cursor.m_nesting != 0) std::abort();
  return 0;
}
