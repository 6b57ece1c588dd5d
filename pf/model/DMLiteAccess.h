#pragma once
// Light access to one printer's stored feature values: reads and changes
// them straight on the devmode and the printer data, without a device model
// manager, for print-time code and for the customisation checks when no
// manager exists. Description values are read without resource resolution.
//
// Declared so far: the reads that the customisation checks make. The light
// access itself declares the rest in their order as it grows.

#include <string>
#include <vector>

#include <windows.h>

namespace Otpf {

class CDMLiteAccess {
 public:
  virtual ~CDMLiteAccess() = default;

  // Appends the feature's attribute value read from the description
  // ("*DefaultOption:", "*CustomizeFlag:", "*CustomizedDefault:" and the
  // keyword maps); on a customised driver "*DefaultOption:" answers the
  // customised default where the feature has one.
  virtual HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                            std::vector<std::string>& values) = 0;
  // The first value of the keyword at the description's top level.
  virtual HRESULT GetGlobalAttributeText(const std::string& keyword, std::string& text) = 0;
};

}  // namespace Otpf
