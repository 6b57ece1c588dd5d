// A fake of the maker's job-owner string module. Every call is written as
// one line to "otdh-calls.log" in the machine root ($OT_SYSROOT) with its
// arguments; the answers are fixed texts:
//   from the user's input   "OWNER:<the name>"
//   from the login name     "LOGIN:fakeuser"
//   host address            "HOSTADDR:192.0.2.7"
// Each answer is cut to the capacity the caller gives (with its zero), and
// the capacity is set to the bytes written. Built with
// OT_FAKE_DH_NO_HOST_ADDRESS the host-address entry point is missing.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Record(const std::string& line) {
  const char* root = std::getenv("OT_SYSROOT");
  std::string path = std::string(root ? root : ".") + "/otdh-calls.log";
  if (FILE* log = std::fopen(path.c_str(), "a")) {
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
  }
}

// UTF-16 to UTF-8 for the log and the answer (no surrogate handling needed
// for the names tests pass).
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) {
    const char16_t c = *text;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Size(const uint16_t* size) { return size ? std::to_string(*size) : "null"; }

int Answer(const std::string& text, char* output, uint16_t* size, uint16_t* result) {
  if (!output || !size || *size == 0) return 0;
  const size_t count = std::min<size_t>(text.size(), *size - 1u);
  std::memcpy(output, text.data(), count);
  output[count] = '\0';
  *size = static_cast<uint16_t>(count);
  if (result) *result = 0;
  return 1;
}

}  // namespace

#define DH_EXPORT extern "C" __attribute__((visibility("default")))

DH_EXPORT int DHIsValidJobOwnerStringCodeAndLengthW(const char16_t* name, uint16_t length) {
  Record("IsValidJobOwnerStringCodeAndLengthW " + Narrow(name) + " " + std::to_string(length));
  return 1;
}

DH_EXPORT int DHGetTJCLStringOfJobOwnerFromInputW(uint16_t kind, const char16_t* name, uint16_t form, void* reserved,
                                                  char* output, uint16_t* size, uint16_t* result) {
  Record("FromInputW " + std::to_string(kind) + " " + Narrow(name) + " " + std::to_string(form) + " " +
         (reserved ? "ptr" : "null") + " " + Size(size) + " " + (result ? "ptr" : "null"));
  return Answer("OWNER:" + Narrow(name), output, size, result);
}

DH_EXPORT int DHGetTJCLStringOfJobOwnerStringFromUserHostName(uint16_t kind, uint16_t form, void* reserved,
                                                              char* output, uint16_t* size, uint16_t* result) {
  Record("FromUserHostName " + std::to_string(kind) + " " + std::to_string(form) + " " +
         (reserved ? "ptr" : "null") + " " + Size(size) + " " + (result ? "ptr" : "null"));
  return Answer("LOGIN:fakeuser", output, size, result);
}

#ifndef OT_FAKE_DH_NO_HOST_ADDRESS
DH_EXPORT int DHGetTJCLStringOfHostAddress(char* output, uint16_t* size, uint16_t* result) {
  Record("HostAddress " + Size(size) + " " + (result ? std::to_string(*result) : "null"));
  return Answer("HOSTADDR:192.0.2.7", output, size, result);
}
#endif

DH_EXPORT int DHGetTJCLStringOfNup(uint16_t count, char* output, uint16_t* size) {
  Record("Nup " + std::to_string(count));
  return Answer("NUP:" + std::to_string(count), output, size, nullptr);
}
