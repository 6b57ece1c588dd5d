#pragma once
// What the stand-in's own modules use of its MSXML 6: the objects of its
// classes (CLSID_DOMDocument60, CLSID_MXNamespaceManager60), as
// CoCreateInstance and the core helpers' CreateInstanceOfMSXMLObject hand
// them out. Product code reaches them only through those two.

#include <msxml6.h>

namespace pal::msxml6 {

// REGDB_E_CLASSNOTREG for another class; E_NOINTERFACE when the object
// does not answer `riid`.
HRESULT CreateObject(REFCLSID clsid, REFIID riid, void** ppv);

}  // namespace pal::msxml6
