// Stand-in for a web site's log sets until the log-source subsystem is built: "LogSets.xml"
// (root "LogSets") kept and written back unchanged, and the path of that file.
#pragma once

#include <string>

#include "analyser/common/opaque_xml_file.h"

class ClsLogSets : public OpaqueXmlFile {
public:
    ClsLogSets() : OpaqueXmlFile("LogSets") {}
    [[nodiscard]] const std::string& Path_XmlFile() const { return path_; }
    void SetPath_XmlFile(std::string path) { path_ = std::move(path); }

private:
    std::string path_;
};
