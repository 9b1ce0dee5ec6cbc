// Stand-in for the filter collection until the filter model is built: a web site's filter
// library ("FilterLibrary.xml", root "Filters"), kept and written back unchanged.
#pragma once

#include "analyser/foundation/opaque_xml_file.h"

class ClsFilters : public OpaqueXmlFile {
public:
    ClsFilters() : OpaqueXmlFile("Filters") {}
};
