// Stand-in for a web site's PathTypes list until the configuration subsystem is built:
// "PathTypes.xml" (root "PathTypes") kept and written back unchanged.
#pragma once

#include <string>

#include "analyser/common/opaque_xml_file.h"

class ClsPathTypes : public OpaqueXmlFile {
public:
    ClsPathTypes() : OpaqueXmlFile("PathTypes") {}
    // Replaces the list by a copy of the other's.
    void Absorb(const ClsPathTypes& other) { AbsorbContent(other); }
    // Saves the list to path.
    bool Commit(const std::string& path) { return SaveTo(path); }
};
