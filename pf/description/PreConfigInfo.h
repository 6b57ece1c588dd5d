#pragma once
// The driver's pre-configuration: one section of its ".cfg" file (named after
// the driver) fixes defaults, locks options and hides or greys out features
// without editing the description. The entries become description text
// (defaults and constraint arrays) that the loader merges after every source,
// and answer direct questions about pre-configured defaults.

#include <map>
#include <span>
#include <string>

#include <windows.h>

namespace Otpf {

class CPreConfigInfo {
 public:
  // Reads the section of the driver's own ".cfg" dependent file.
  explicit CPreConfigInfo(HANDLE printer);
  // Reads the section of the given file; an empty path names no file.
  CPreConfigInfo(HANDLE printer, const WString& path);
  virtual ~CPreConfigInfo();
  CPreConfigInfo(const CPreConfigInfo&) = delete;
  CPreConfigInfo& operator=(const CPreConfigInfo&) = delete;

  // Writes the generated description text to a new temporary file, whose
  // path it hands out; the caller deletes the file. False, and no file left
  // behind, when there is no text or the file cannot be written whole (the
  // last error then tells why).
  virtual bool CreateDxdFile(WString& path);
  // The enforced (or default) option of a description feature; false and
  // the value untouched when the file gives none.
  virtual bool GetEnforcedValue(const std::string& feature, std::string& value) const;
  virtual bool GetDefaultValue(const std::string& feature, std::string& value) const;

  // Fills the tables from the file; null: the driver's own ".cfg" file.
  void Load(const WString* path);
  // The generated description text (empty when the tables are empty).
  std::string CreateDxdText() const;

  HANDLE GetPrinter() const { return m_printer; }
  // Feature -> display word ("HIDE", "DIMOUT", "SHOW").
  const std::map<std::string, std::string>& GetDisplayTable() const { return m_display; }
  // Feature -> option.
  const std::map<std::string, std::string>& GetDefaultTable() const { return m_default; }
  const std::map<std::string, std::string>& GetEnforcedTable() const { return m_enforced; }

 private:
  void ParseLine(const std::string& line);

  HANDLE m_printer;
  std::map<std::string, std::string> m_display;
  std::map<std::string, std::string> m_default;
  std::map<std::string, std::string> m_enforced;
};

// One row of a pre-configuration table: a text and what it stands for.
struct PreConfigMapping {
  const char* from;
  const char* to;
};

// Replaces the text by the second column of the first row whose first
// column equals it without regard to case; false and the text unchanged
// when no row matches.
bool MapPreConfigName(std::string& text, std::span<const PreConfigMapping> table);

// The section read for the printer: its driver name in UTF-8 with every
// blank, "/" and "-" written as "_".
std::string GetPreConfigSectionName(const CPreConfigInfo& info);

// True when the file shows the feature ("SHOW" in the display table).
bool IsPreConfigDisplayShown(const CPreConfigInfo& info, const std::string& feature);

}  // namespace Otpf
