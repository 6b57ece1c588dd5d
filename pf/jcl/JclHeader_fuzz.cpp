// The whole job header over a model double whose features and job-record
// texts take fuzz bytes, on each path (PostScript, PCL XL, RZL) and for
// each job type. Whatever the settings hold, the header starts with the
// universal exit and holds no other ESC; every line starts with "@PJL";
// a CR stands only in a PostScript CR LF; and the language line ends it.
//
// Input: byte 0 picks the PDL kind, byte 1 the job type and the UTF-8
// flag; the rest is split at 0xFF into pieces. A feature's value is the
// piece its name hashes to: empty means the feature does not read, a first
// byte below 0x40 picks a known option word, else the piece's bytes stand.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pf/ddm/JobInfoRecord.h"
#include "pf/jcl/JclMaker.h"
#include "tests/support/FuzzMachineRoot.h"
#include "tests/support/ModelDoubles.h"

namespace {

constexpr const char* kWords[] = {
    "On",          "Off",           "Auto",          "Gray",          "Standard",      "HighQuality",
    "HighResolution", "HalfSpeed",  "Photo",         "Presentation",  "Fineness",      "Gradation",
    "General",     "Expert",        "Recommended",   "ICMAdjustment", "DualColorRed",  "Harrow",
    "HarrowV2",    "PINTLE",        "KMVLED",        "KMVLaser",      "Mono",          "TextOnly",
    "Booklet",     "Poster",        "AutoSubsets",   "CustomSubsets", "2Up",           "4Up",
    "8Up",         "None",          "Portrait",      "Landscape",     "All",           "True",
    "Custom03",    "Staple2",       "2Hole",         "P_L_L_T",       "-3",            "3",
    "2147483647",  "Max_20",        "LeftTop",       "Regular_Horz",  "Second",        "NoShift",
    "Light",       "Automatic",     "DuplexLongEdge", "Fax",          "Form",          "Portrait_Left",
};

constexpr const char* kJobTypes[] = {"NormalPrint", "SecurePrint", "SamplePrint", "DelayedPrint",
                                     "Fax",         "SaveToMailBox", "Form",      ""};

constexpr DWORD kTextItems[] = {2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 18, 19, 21, 22, 25};

class FuzzModel : public ottest::FakeDeviceModelMgr {
 public:
  explicit FuzzModel(const std::vector<std::string>& pieces) : m_pieces(pieces) {}

  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    if (FakeDeviceModelMgr::GetOptionString(feature, option) == S_OK) return S_OK;
    return Pick(feature, option) ? S_OK : E_FAIL;
  }
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    std::string value;
    if (!Pick(feature + "/" + attribute, value)) return E_FAIL;
    values.push_back(value);
    return S_OK;
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    return GetFeatureAttributeValues(feature + "." + option, attribute, values);
  }
  bool IsFeatureEnabled(const std::string& feature) override { return (Hash(feature) & 4) == 0; }

 private:
  static size_t Hash(std::string_view text) {
    size_t hash = 1469598103934665603ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
  }
  bool Pick(const std::string& key, std::string& value) const {
    if (m_pieces.empty()) return false;
    const std::string& piece = m_pieces[Hash(key) % m_pieces.size()];
    if (piece.empty()) return false;
    const auto first = static_cast<unsigned char>(piece[0]);
    value = first < 0x40 ? kWords[first % std::size(kWords)] : piece;
    return true;
  }

  const std::vector<std::string>& m_pieces;
};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ottest::UseFuzzMachineRoot("jclheader");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static constexpr const char* kPdl[] = {"PS", "PCL", "RZL"};
  const int pdl = data[0] % 3;
  std::vector<std::string> pieces(1);
  for (size_t i = 2; i < size; ++i) {
    if (data[i] == 0xFF)
      pieces.emplace_back();
    else
      pieces.back() += static_cast<char>(data[i]);
  }
  FuzzModel manager(pieces);
  manager.options["PDLKind"] = kPdl[pdl];
  manager.options["pfsst_PJLUTF8"] = (data[1] & 0x80) ? "On" : "Off";
  Otpf::CJobInfoRecord record;
  record.SetUtf8((data[1] & 0x80) != 0);
  record.SetItemString(Otpf::kJobItemJobType, kJobTypes[data[1] % std::size(kJobTypes)]);
  for (size_t i = 0; i < std::size(kTextItems) && i + 1 < pieces.size(); ++i)
    record.SetItemString(kTextItems[i], pieces[i + 1].c_str());

  int subsetCount = static_cast<int>(data[1] >> 3);
  Otpf::CJclMaker maker(&manager, &record, &subsetCount);
  std::string header;
  Check(maker.WriteJobHeader(header));

  const std::string_view text(header);
  const std::string_view uel = "\x1B%-12345X";
  Check(text.substr(0, uel.size()) == uel);
  Check(text.find('\x1B', 1) == std::string_view::npos);
  const std::string_view terminator = pdl == 0 ? "\r\n" : "\n";
  for (size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
    Check(pdl == 0 && at + 1 < text.size() && text[at + 1] == '\n');
  size_t start = uel.size();
  while (start < text.size()) {
    Check(text.substr(start, 4) == "@PJL");
    const size_t end = text.find('\n', start);
    Check(end != std::string_view::npos);
    start = end + 1;
  }
  static constexpr const char* kLanguage[] = {"POSTSCRIPT", "PCLXL", "RZL"};
  const std::string last = std::string("@PJL ENTER LANGUAGE=") + kLanguage[pdl] + std::string(terminator);
  Check(text.size() >= last.size() && text.substr(text.size() - last.size()) == last);
  return 0;
}
