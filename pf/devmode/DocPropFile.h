#pragma once
// The document-property file: a profile file whose path reaches the driver
// through the devmode ("DocPropFileName"), so applications and documents
// supply it. It is used only where the driver itself would make one: a local
// path inside the current user's temporary folder naming a regular file,
// reached through no link. Any other path counts as no file.

#include <windows.h>

namespace Otpf {

// True when `path` may be read and written as a document-property file. A
// file that does not exist yet may be, when its folder may.
bool IsUsableDocPropFilePath(const WString& path);

}  // namespace Otpf
