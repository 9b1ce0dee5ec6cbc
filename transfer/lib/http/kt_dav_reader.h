// The multistatus readers of PROPFIND listings. expat reads first: a listing is read without
// loading the DOM library (Xerces-C and the thirty libraries it brings), which a tree copy over
// WebDAV would otherwise pay for at every start. A body in an encoding expat does not know itself
// (it knows UTF-8, UTF-16, ISO-8859-1 and US-ASCII), or that expat reads otherwise than Xerces
// does, goes to the Xerces reader (kt_dav_read_multistatus_xerces, kt_http_dav.h), so every
// answer read before is read the same way now.
//
// Both parsers feed one listing builder: the element rules, the entries built from them, href
// decoding, the collection itself when asked, the refusals and the error texts are the same
// whichever parser read the body. The locks of a LOCK answer (kt_dav_read_locks) are read here
// too, from the Xerces document tree.
//
// Hardening: a document type declaration is refused before parsing (and again should the parser
// meet one), no external entity is ever loaded, parameter entities are never parsed, and expat's
// protection against entity amplification stays on.
#pragma once

#include <string>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_string.h"
#include "http/kt_http_dav.h"

// What the expat reader made of a body.
enum class KT_DavRead {
    kRead,             // read: the members were added
    kRefused,          // not read (error set, nothing added)
    kHandOn,  // an encoding expat does not know, or an XML version other than 1.0: for the
              // Xerces reader (nothing added, no error set)
};

// Reads a multistatus body the way kt_dav_read_multistatus does, with expat.
KT_API KT_DavRead kt_dav_read_multistatus_expat(const std::string& body, const KT_String& charset,
                                                const std::string& dir, bool want_self,
                                                std::vector<KT_HttpDavItem>& out,
                                                std::string& error);
