#pragma once

// The library's calls report a failure both as their result and, when the
// caller passes a place for it, through an error out-parameter.
inline int pmc_set_err(int* err, int code) {
  if (err != nullptr) *err = code;
  return code;
}
