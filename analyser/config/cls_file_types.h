// Stand-in for a web site's FileTypes list until the configuration subsystem is built:
// "FileTypes.xml" (root "FileTypes") kept and written back unchanged.
#pragma once

#include <string>

#include "analyser/common/opaque_xml_file.h"

class ClsFileTypes : public OpaqueXmlFile {
public:
    ClsFileTypes() : OpaqueXmlFile("FileTypes") {}
    // Replaces the list by a copy of the other's.
    void Absorb(const ClsFileTypes& other) { AbsorbContent(other); }
    // Saves the list to path.
    bool Commit(const std::string& path) { return SaveTo(path); }
};
