// The configuration files the maker publishes and the program keeps in its roaming folder, with
// their versions (ClsConfigVersion):
//  * ClsConfigVersions: the versions of one file in the order added, the first being the newest
//    by convention of the update list; keyed by Id (letter case ignored), a second version of the
//    same Id is dropped;
//  * ClsConfigFile: one file, its name with extension (BaseExt), description, the SHA-256 of its
//    latest published content (update list only) and its versions;
//  * ClsConfigFiles: a set of files keyed by BaseExt (letter case ignored), a second file of the
//    same name dropped; either the installed set (CompileFromSeparateFiles) or the update list
//    "LatestConfigFiles.xml" (root "ConfigFiles").
//
// Element "ConfigFile": attributes BaseExt and Sha256 (only when known), children Description and
// Versions (one "Version" element per version). Reading never fails on odd content: what cannot
// be read stays cleared. What an update may take from a list is decided by config_update.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/xml_persist.h"
#include "analyser/config/cls_config_version.h"

class ClsConfigVersions : public IXmlObject {
public:
    // False (and nothing added) when a version of that Id is already there.
    bool Add(const ClsConfigVersion& version);
    void Clear() { items_.clear(); }
    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    // 1-based position; nullptr outside 1..Count.
    [[nodiscard]] const ClsConfigVersion* Item(std::int32_t position) const;
    [[nodiscard]] const ClsConfigVersion* Item(std::string_view id) const;
    void Remove(std::int32_t position);
    void Remove(std::string_view id);
    [[nodiscard]] auto begin() const { return items_.begin(); }
    [[nodiscard]] auto end() const { return items_.end(); }

    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    // Clear, then every child "Version" in document order.
    bool XmlToObject(xmlNode* element) override;

private:
    std::vector<ClsConfigVersion> items_;
};

class ClsConfigFile : public IXmlObject {
public:
    std::string BaseExt;
    std::string Description;
    // Lower-case hex SHA-256 of the latest published content; "" when not listed.
    std::string Sha256;

    void Clear();
    [[nodiscard]] ClsConfigVersions& Versions() { return versions_; }
    [[nodiscard]] const ClsConfigVersions& Versions() const { return versions_; }
    // The first version (the latest of an update list, the installed one of the installed set).
    [[nodiscard]] const ClsConfigVersion* Latest() const { return versions_.Item(1); }

    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    bool XmlToObject(xmlNode* element) override;

private:
    ClsConfigVersions versions_;
};

class ClsConfigFiles : public IXmlObject {
public:
    // False (and nothing added) when a file of that name (letter case ignored) is already there.
    bool Add(ClsConfigFile file);
    void Clear() { items_.clear(); }
    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    [[nodiscard]] const ClsConfigFile* ItemByIndex(std::int32_t position) const;
    [[nodiscard]] const ClsConfigFile* ItemByKey(std::string_view base_ext) const;
    void Remove(std::int32_t position);
    void Remove(std::string_view base_ext);
    [[nodiscard]] auto begin() const { return items_.begin(); }
    [[nodiscard]] auto end() const { return items_.end(); }

    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    // Clear, then every child "ConfigFile" of element when element is "ConfigFiles" (another
    // root yields an empty set). True whenever there was an element.
    bool XmlToObject(xmlNode* element) override;

    // The update list at path: true when it is well-formed XML (the set read from its root),
    // false with an empty set otherwise.
    bool LoadLatestConfigFiles(const std::string& path);

    // The installed set: each data file of the roaming folder (folder_with_slash) whose version
    // element can be read, in the order of config_update.h's table, then the template library
    // with template_library_version (read from the installed copy by the caller) when that is
    // not empty. True when all six were found.
    bool CompileFromSeparateFiles(const std::string& folder_with_slash,
                                  std::string_view template_library_version);

private:
    std::vector<ClsConfigFile> items_;
};
