#pragma once
// What `otprint describe` shows of the dialog layout: the tabs of the two
// property sheets ("DOCPROP", "DEVPROP") with the dialogs opened from them
// and the controls of each, as a tree; each control with the feature it
// shows and the text its resource gives (from the installed resource
// modules). Switches in the layout are read at the features' defaults.

#include <ostream>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/description/DeviceDescription.h"

namespace otprint {

struct LayoutNode {
  std::string name;
  std::string kind;                   // "Tab", "Dialog", "ComboBox", ...
  std::string text;                   // title, caption or label; may be empty
  std::string feature;                // the feature it shows at the defaults
  std::vector<std::string> features;  // every feature it may show, when more than one
  UINT32 resourceId = 0;              // template or control id; 0 when none
  std::vector<LayoutNode> children;   // controls, then the dialogs opened from it
};

struct LayoutSheet {
  std::string name;  // "DOCPROP" or "DEVPROP"
  std::vector<LayoutNode> tabs;
};

struct DescriptionInfo;

// The layout of both sheets; a sheet the description has no hierarchy for
// is left out. Names the layout cannot resolve are reported in `problems`.
// With `features`, the feature list already collected from the description
// (and its problems in `problems`), a control that shows a feature without
// a text of its own takes the feature's display name from there instead of
// looking it up again.
std::vector<LayoutSheet> CollectLayout(Otpf::CDeviceDescription_PlugIn* description,
                                       std::vector<std::string>& problems,
                                       const DescriptionInfo* features = nullptr);

void WriteLayoutText(std::ostream& out, const std::vector<LayoutSheet>& sheets);
// The "layout" member of the describe object: `"layout": {...}` without a
// trailing comma, each line indented by `indent` blanks.
void WriteLayoutJson(std::ostream& out, const std::vector<LayoutSheet>& sheets, int indent);

// `text` as a JSON string literal, quotes included; control characters escaped.
std::string JsonString(const std::string& text);

}  // namespace otprint
