#pragma once
// Which features a saved setting's change test weighs: the favourites tab
// and the save and edit dialogs ask alike.

#include <string>

namespace Otpf {

// Whether a feature's difference counts as a change of a saved setting
// after conflicts were resolved: not for the document properties, the
// print position picture, the PJL output bin, the advanced paper
// selection and the poster layout.
bool IsFavoriteFeature(const std::string& feature);

// The features the change test never compares: they follow the document,
// the forms or the device rather than the user's choice.
bool IsIgnoredByChangeTest(const std::string& feature);

}  // namespace Otpf
