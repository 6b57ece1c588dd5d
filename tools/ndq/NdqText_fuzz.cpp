// The texts ndq shows are a device's octets in whatever character set the
// device declares (or none): whatever the octets and the set, the JSON
// document stays valid UTF-8, and writing a shown text back in the set
// stays inside its buffers.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/ndq/CharSets.h"
#include "tools/ndq/Output.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The sets a device may declare: unknown, UTF-8, the multi-byte and
// stateful ones, a single-byte one, the wide ones, and a number no table
// holds.
constexpr int32_t kSets[] = {0, 106, 17, 18, 39, 2085, 1012, 2252, 3, 1000, 1013, 1015, 1017, 2026, 114, 9999};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int32_t set = kSets[data[0] % std::size(kSets)];
  // A device's text ends at its first zero octet, as the library hands it.
  const std::string value(reinterpret_cast<const char*>(data + 1), size - 1);
  const char* text = value.c_str();

  for (bool json : {true, false}) {
    Output out(json);
    out.begin_object("printer");
    out.device_text("name", text, set);
    out.untagged_text("sysName", text, set);
    out.text("plain", text);
    out.end_object();
    out.begin_list("jobs", 1);
    out.begin_record();
    out.device_text("owner", text, set);
    out.end_record();
    out.end_list();
    out.failed_section("alerts", -1, text);
    const std::string document = out.finish();
    if (json) Check(is_utf8(document));
  }
  Check(is_utf8(json_quote(text)));

  std::string octets;
  std::string why;
  device_octets(std::string(text), set, &octets, &why);
  return 0;
}
