// An XML-persisted object whose content the analyser does not interpret yet: it keeps the element
// it was loaded from and writes it back unchanged, so a file owned by a subsystem that is not
// built keeps its content through load and save. A new object writes an empty root element.
// Stand-ins for those subsystems derive from it.
#pragma once

#include <string>

#include "analyser/common/xml_persist.h"

class OpaqueXmlFile : public IXmlObject, public IXmlPersist {
public:
    explicit OpaqueXmlFile(std::string root_name) : root_name_(std::move(root_name)) {}

    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    bool XmlToObject(xmlNode* element) override;
    bool LoadFrom(const std::string& path) override { return store_.Load(path, *this); }
    bool SaveTo(const std::string& path) override { return store_.Save(path, *this); }

    // Takes over the other's content.
    void AbsorbContent(const OpaqueXmlFile& other) { kept_ = other.kept_; }
    void ClearContent() { kept_.clear(); }
    // The kept element as XML text ("" while nothing was loaded).
    [[nodiscard]] const std::string& KeptXml() const { return kept_; }
    [[nodiscard]] const std::string& RootName() const { return root_name_; }
    [[nodiscard]] const XmlFileStore& Store() const { return store_; }

private:
    std::string root_name_;
    std::string kept_;
    XmlFileStore store_;
};
