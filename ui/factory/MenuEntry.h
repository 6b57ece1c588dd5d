#pragma once
// The menu entries the control creator makes by name: the menu model's
// kinds and the special kinds of the paper, special-pages and watermark
// menus (the paper ones in ui/tabs, the special pages' in ui/specialpages,
// the watermark ones in ui/settings).

#include "ui/display/Menu.h"
#include "ui/display/MenuPaperInDevice.h"
#include "ui/settings/WatermarkSelection.h"
#include "ui/specialpages/SPPaperSelection.h"
#include "ui/tabs/PaperMenuItems.h"
