#pragma once
// The columns of an owner-drawn combo box's rows, as the page draws them:
// each row is drawn once into a recording device context, and the texts
// drawn after the row's name are its columns, left to right.

#include <string>
#include <vector>

#include <windows.h>

namespace otprint {

// One entry per row of the list; a row that draws only its name has no
// columns. Empty for a combo box that is not owner-drawn.
std::vector<std::vector<std::string>> ReadComboRowColumns(HWND page, HWND combo);

}  // namespace otprint
