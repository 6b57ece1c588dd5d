/*
 * Keeps state codes for features and options in ordered lists where a name appears once. Adding
 * can only raise a code, while merging runs both records through one template and may also lower
 * it. Names compare exactly, and new ones go to the end.
 */
#include "pf/constraint/CstStateInfo.h"

#include <algorithm>

namespace Otpf {

namespace {

// The merge rule of both records: entries are matched by `key`; a listed
// entry is overwritten unless a change code meets a state code; the others
// are appended in the other list's order.
template <class Entry, class Key>
void MergeEntries(std::list<Entry>& entries, const std::list<Entry>& other, Key key) {
  for (const Entry& incoming : other) {
    // The search also covers entries appended earlier in this loop, so a name repeated in the
    // other list is still listed once.
    const auto listed = std::find_if(entries.begin(), entries.end(),
                                     [&](const Entry& entry) { return key(entry) == key(incoming); });
    // With 9 listed, an incoming 2 is dropped; with 10 listed, an incoming 6 replaces it in place.
    if (listed == entries.end()) {
      entries.push_back(incoming);
    } else if (MergeReplaces(listed->code, incoming.code)) {
      *listed = incoming;
    }
  }
}

}  // namespace

CCstFeaturesInfo::~CCstFeaturesInfo() = default;

void CCstFeaturesInfo::AddFeature(const std::string& feature, DWORD code) {
  const auto listed = std::find_if(m_entries.begin(), m_entries.end(),
                                   [&feature](const CstFeatureEntry& entry) { return entry.feature == feature; });
  if (listed == m_entries.end()) {
    m_entries.push_back({feature, code});
  } else {
    listed->code = std::max(listed->code, code);
  }
}

void CCstFeaturesInfo::Merge(const CCstFeaturesInfo& other) {
  if (&other == this) return;
  // The explicit reference return type avoids copying strings at every comparison.
  MergeEntries(m_entries, other.m_entries, [](const CstFeatureEntry& entry) -> const std::string& {
    return entry.feature;
  });
}

CCstOptionsInfo::~CCstOptionsInfo() = default;

void CCstOptionsInfo::AddOption(const std::string& option, DWORD code, const std::string& text) {
  const auto listed = std::find_if(m_entries.begin(), m_entries.end(),
                                   [&option](const CstOptionEntry& entry) { return entry.option == option; });
  if (listed == m_entries.end()) {
    m_entries.push_back({option, code, text});
  } else if (listed->code < code) {
    // Code and text change together, so the text stays the one that came with the winning code.
    listed->code = code;
    listed->text = text;
  }
}

void CCstOptionsInfo::Merge(const CCstOptionsInfo& other) {
  if (&other == this) return;
  MergeEntries(m_entries, other.m_entries, [](const CstOptionEntry& entry) -> const std::string& {
    return entry.option;
  });
}

}  // namespace Otpf
