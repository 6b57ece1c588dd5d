#pragma once
// The namespaces of print tickets and print capabilities: the published
// Print Schema ones, XML Schema's, and the driver's own for what the schema
// does not name.

#include <windows.h>

namespace Otui {

inline constexpr WCHAR kPsfNamespace[] = W("http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework");
inline constexpr WCHAR kPskNamespace[] = W("http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords");
inline constexpr WCHAR kXsiNamespace[] = W("http://www.w3.org/2001/XMLSchema-instance");
inline constexpr WCHAR kXsdNamespace[] = W("http://www.w3.org/2001/XMLSchema");
// The driver's private namespace: the one text bound by BindPrinter,
// answered by QueryDeviceDefaultNamespace and used for its own features.
inline constexpr WCHAR kPrivateNamespace[] = W("http://schemas.otdriver.example.com/printing/2005/08/printticket");

}  // namespace Otui
