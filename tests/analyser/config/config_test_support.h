// Shared pieces of the configuration tests: fixture paths, files written for one test, the
// message boxes and unreadable-file questions of one test.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

#include "analyser/common/services.h"
#include "analyser/common/xml_persist.h"
#include "analyser/common/xml_utils.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/common/test_env.h"

namespace config_test {

// A fixture of tests/data/config.
inline std::string Fixture(const std::string& name) {
    const char* dir = std::getenv("LV_TEST_DATA_DIR");
    return std::string(dir != nullptr ? dir : "tests/data") + "/config/" + name;
}

inline std::string Shipped(const std::string& name) {
    return std::string(LV_CONFIG_DATA_DIR) + "/" + name;
}

inline std::string WriteFile(const common_test::TempDir& dir, const std::string& name,
                             const std::string& bytes) {
    const std::string path = dir.str(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Attaches a new element to the document (as its root, or under the root), so the document frees
// it; returns the element.
inline xmlNode* Owned(xmlDoc* doc, xmlNode* element) {
    if (xmlNode* root = xmlDocGetRootElement(doc))
        xmlAddChild(root, element);
    else
        xmlDocSetRootElement(doc, element);
    return element;
}

// The element as XML text, without formatting (for byte-for-byte comparisons of elements).
inline std::string Dump(xmlNode* node) {
    xmlBufferPtr buffer = xmlBufferCreate();
    (void)xmlNodeDump(buffer, node->doc, node, 0, 0);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                     static_cast<std::size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return text;
}

// Answers every question about an unreadable file with the given choice and counts them.
class UnreadableAnswers {
public:
    explicit UnreadableAnswers(XmlPersist::UnreadableChoice choice) {
        Services::Replace(&Services::unreadable_file,
                          [this, choice](const XmlPersist::UnreadableFile&) {
                              ++asked;
                              return choice;
                          });
    }
    ~UnreadableAnswers() { Services::Replace(&Services::unreadable_file, nullptr); }
    UnreadableAnswers(const UnreadableAnswers&) = delete;
    UnreadableAnswers& operator=(const UnreadableAnswers&) = delete;
    int asked = 0;
};

}  // namespace config_test
