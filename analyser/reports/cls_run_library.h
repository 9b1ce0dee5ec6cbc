// Stand-in for a web site's report library until the run framework is built: "ReportSets.xml"
// (root "RunLibrary") kept and written back unchanged.
#pragma once

#include "analyser/common/opaque_xml_file.h"

class ClsRunLibrary : public OpaqueXmlFile {
public:
    ClsRunLibrary() : OpaqueXmlFile("RunLibrary") {}
};
