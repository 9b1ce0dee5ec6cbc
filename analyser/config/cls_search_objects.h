// Stand-in for the program-wide search definitions until the configuration subsystem is built:
// "Search.xml" (root "SearchObjects") kept and written back unchanged.
#pragma once

#include "analyser/common/opaque_xml_file.h"

class ClsSearchObjects : public OpaqueXmlFile {
public:
    ClsSearchObjects() : OpaqueXmlFile("SearchObjects") {}
    // The real list adds the provider "Other" (id 1) when missing; the stand-in has no list.
    void EnsureOtherProviderExists() {}
};
