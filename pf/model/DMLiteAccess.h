#pragma once
// Light access to one printer's stored feature values: reads and changes
// them straight on the devmode and the printer data, without a device model
// manager, for print-time code and for the customisation checks when no
// manager exists. Description values are read without resource resolution.
//
// Declared so far: the reads that the customisation checks and the devmode
// handler's paper check make. The light access itself declares the rest in
// their order as it grows.

#include <string>
#include <vector>

#include <windows.h>

namespace Otpf {

class CDMLiteAccess {
 public:
  CDMLiteAccess() = default;
  // The devmode (public part followed by the private part) and the private
  // devmode inside it whose data area holds the feature values.
  CDMLiteAccess(DEVMODEW* devmode, BYTE* privateDevmode) : m_devmode(devmode), m_privateDevmode(privateDevmode) {}
  virtual ~CDMLiteAccess() = default;

  // Reads the layouts of the features it can reach: the private devmode's
  // and printer data's, and with `withUserData` the user's device settings
  // too. Always true.
  virtual bool LoadFeatureLayouts(bool withUserData) = 0;
  // The feature's current option as its keyword.
  virtual HRESULT GetOptionText(const std::string& feature, std::string& option) = 0;

  // Appends the feature's attribute value read from the description
  // ("*DefaultOption:", "*CustomizeFlag:", "*CustomizedDefault:" and the
  // keyword maps); on a customised driver "*DefaultOption:" answers the
  // customised default where the feature has one.
  virtual HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                            std::vector<std::string>& values) = 0;
  // The first value of the keyword at the description's top level.
  virtual HRESULT GetGlobalAttributeText(const std::string& keyword, std::string& text) = 0;

  // Points the access at other devmodes; the layouts stay.
  void SetDevmodes(DEVMODEW* devmode, BYTE* privateDevmode) {
    m_devmode = devmode;
    m_privateDevmode = privateDevmode;
  }

 protected:
  DEVMODEW* m_devmode = nullptr;
  BYTE* m_privateDevmode = nullptr;
};

}  // namespace Otpf
