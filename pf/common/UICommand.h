#pragma once
// The unit of work that a control, button or menu entry of the user
// interface runs: built by its caller, executed once, destroyed.

#include <windows.h>

namespace Otpf {

class CUICommand {
 public:
  virtual ~CUICommand() = default;
  // The command's result; what it means is each command's own.
  virtual INT64 Execute() = 0;
};

}  // namespace Otpf
