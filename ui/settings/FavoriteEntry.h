#pragma once
// One saved setting as the edit-settings dialog holds it: its name, the
// name it now goes by, its comment, and for a setting that the store does
// not hold (an imported file not yet saved) its own values.

#include <map>
#include <string>

#include <windows.h>
#include "ui/display/UICommandFavorite.h"

namespace Otpf {

struct CFavoriteEntry {
  // The name the setting was stored or read under; it never changes while
  // the dialog runs, so a renamed entry of the store is still found.
  WString name;
  // The current name: shown, edited, committed.
  WString keyName;
  // Lines separated by carriage return plus line feed.
  WString comment;
  // By UTF-8 feature name, in byte order of the names.
  std::map<std::string, WString> values;
  // The entry came from the store (and not from a file).
  bool fromStore = false;
};

// The values check of the constraint messages asks for one setting's values
// through this interface.
class IFavoriteInterfaceForCstMsg {
 public:
  virtual ~IFavoriteInterfaceForCstMsg() = default;
  virtual bool GetValue(const std::string& feature, WString& value) = 0;
  virtual void EraseValue(const std::string& feature) = 0;
};

// An entry's own values.
class CFavoriteFromFile : public IFavoriteInterfaceForCstMsg {
 public:
  explicit CFavoriteFromFile(CFavoriteEntry& entry) : m_entry(entry) {}
  // The value, else an empty value and false.
  bool GetValue(const std::string& feature, WString& value) override;
  void EraseValue(const std::string& feature) override;
  // The same reads in the form the saved-settings command takes.
  FavoriteValueReader Reader();

 private:
  CFavoriteEntry& m_entry;
};

}  // namespace Otpf
