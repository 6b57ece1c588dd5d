#include "pf/ddm/DdmCodeTable.h"

#include <cctype>

namespace Otpf {

bool ParseScaledDecimal(const std::string& text, long long scale, LONG* value) {
  if (value == nullptr) return false;
  const char* p = text.c_str();
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  constexpr long long kLimit = 1LL << 31;  // both factors below it: the product fits 64 bits
  long long number = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)) != 0; ++p) {
    number = number * 10 + (*p - '0');
    if (number > kLimit) return false;
  }
  if (scale < -kLimit || scale > kLimit) return false;
  return ToItemValue((negative ? -number : number) * scale, value);
}

}  // namespace Otpf
