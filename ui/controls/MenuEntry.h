#pragma once
// The menu entries the control creator makes by name: the menu model's
// kinds and the special kinds of the paper, special-pages and watermark
// menus (the paper ones in ui/tabs, the watermark ones in ui/settings). The
// special kinds that have no behaviour of their own yet act as their base
// kinds.

#include "ui/display/Menu.h"
#include "ui/display/MenuPaperInDevice.h"
#include "ui/settings/WatermarkSelection.h"
#include "ui/tabs/PaperMenuItems.h"

namespace Otpf {

#define OTPF_MENU_ENTRY(Class, Base) \
  class Class : public Base {        \
   public:                           \
    using Base::Base;                \
  };
OTPF_MENU_ENTRY(CMenu_SPSelectPaper, CMenu)
OTPF_MENU_ENTRY(CMenuItems_SPPaper, CMenuItems)
OTPF_MENU_ENTRY(CMenuAction_SPNoChange, CMenuAction)
OTPF_MENU_ENTRY(CMenuAction_SPTray8Inserter, CMenuAction)
#undef OTPF_MENU_ENTRY

}  // namespace Otpf
