#pragma once
// Searching bytes for secrets: each secret in the forms a leak would take
// (its text in UTF-8 and in UTF-16, the scrambler's text, and that text in
// UTF-16 where wide copies are searched), each found form named with the
// place it was found in.

#include <string>
#include <vector>

#include "pf/common/Scramble.h"
#include "pf/common/TextHelpers.h"

namespace ottest {

struct Secret {
  std::string name;
  std::string text;
};

struct SecretNeedle {
  std::string what;
  std::string bytes;
};

inline std::string Utf16Bytes(const std::string& text) {
  const WString wide = Otpf::Utf8ToWide(text);
  return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(WCHAR));
}

struct SecretForms {
  bool scrambled = true;       // the scrambler's text
  bool scrambledWide = false;  // and that text in UTF-16
};

inline std::vector<SecretNeedle> NeedlesOf(const std::vector<Secret>& secrets, SecretForms forms = {}) {
  std::vector<SecretNeedle> needles;
  for (const Secret& secret : secrets) {
    needles.push_back({secret.name + " in UTF-8", secret.text});
    needles.push_back({secret.name + " in UTF-16", Utf16Bytes(secret.text)});
    const std::string scrambled = Otpf::EncodeScrambledText(secret.text);
    if (forms.scrambled) needles.push_back({secret.name + " scrambled", scrambled});
    if (forms.scrambledWide) needles.push_back({secret.name + " scrambled in UTF-16", Utf16Bytes(scrambled)});
  }
  return needles;
}

// Each needle found in the bytes, named with the place.
inline std::vector<std::string> FoundSecrets(const std::string& place, const std::string& bytes,
                                             const std::vector<SecretNeedle>& needles) {
  std::vector<std::string> found;
  for (const SecretNeedle& needle : needles)
    if (bytes.find(needle.bytes) != std::string::npos) found.push_back(needle.what + " in " + place);
  return found;
}

}  // namespace ottest
