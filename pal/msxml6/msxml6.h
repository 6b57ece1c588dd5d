#pragma once
// What the stand-in's own modules use of its MSXML 6: the objects of its
// classes (CLSID_DOMDocument60, CLSID_MXNamespaceManager60), as
// CoCreateInstance and the core helpers' CreateInstanceOfMSXMLObject hand
// them out. Product code reaches them only through those two.

#include <msxml6.h>

struct _xmlDoc;

namespace pal::msxml6 {

// REGDB_E_CLASSNOTREG for another class; E_NOINTERFACE when the object
// does not answer `riid`.
HRESULT CreateObject(REFCLSID clsid, REFIID riid, void** ppv);

// The stand-in print core builds and reads its documents with libxml2
// itself and hands them to plug-ins as documents of this model.
// A document over `doc`, which it takes over (freed on failure too).
HRESULT AdoptDocument(_xmlDoc* doc, IXMLDOMDocument2** document);
// The libxml2 document behind one of this model's documents, valid while
// the document lives and loads nothing else; null for a foreign object.
_xmlDoc* DocumentTree(IXMLDOMDocument2* document);

}  // namespace pal::msxml6
