#pragma once
// The questions on features and options that the device model manager and
// the data-manager facade both answer, one shape each: an option read and
// written as narrow text, the feature and option lists, the types and
// display names, a device font's attribute. Their other shapes (wide and
// number forms, name vectors, indexes, display names as text) are free
// functions over this core in ModelQueries.h, so the manager, the facade
// and every double of either answer them alike.

#include <string>

#include <windows.h>
#include "pf/layout/CurrentOptions.h"

namespace Otpf {

class IQueryCore : public ICurrentOptions {
 public:
  ~IQueryCore() override = default;

  // The feature's own answer, unchanged (a refusal may be a success code);
  // `result` receives the model's conflict result (0 from the description).
  virtual HRESULT SetOption(const char* feature, const char* option, DWORD* result) = 0;

  // Lists. The feature list holds the description's features and then the
  // core-only ones; public and system features are not listed.
  // The feature keywords built when the model was opened (owned by the
  // manager) and their count; E_INVALIDARG on a null argument.
  virtual HRESULT GetFeatureList(const char* const** names, DWORD* count) = 0;
  // The feature's option keywords in description order (owned by the
  // manager). Selection 0 is the full list; for "PaperSize" other values are
  // bit sets of the paper-size option groups. E_FAIL for an unknown feature,
  // E_INVALIDARG on a null argument.
  virtual HRESULT GetOptionList(const char* feature, const char* const** names, DWORD* count, DWORD selection) = 0;

  // Types and display names. Unknown features: type 0, input type 11.
  virtual DWORD GetFeatureType(const char* feature) = 0;
  virtual DWORD GetInputType(const char* feature) = 0;
  // The display names (owned by the feature); E_INVALIDARG on a null
  // argument, E_FAIL for an unknown feature.
  virtual HRESULT GetFeatureDisplayName(const char* feature, const WCHAR** text) = 0;
  virtual HRESULT GetOptionDisplayName(const char* feature, const char* option, const WCHAR** text) = 0;

  // (type, data, size) with the print core's EATTRIBUTE_DATATYPE codes.
  virtual HRESULT GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type, const BYTE** data,
                                         DWORD* size) = 0;
};

}  // namespace Otpf
