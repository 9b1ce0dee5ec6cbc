/*
 * Loads objects from XML files and saves them back, remembering which files must not be
 * overwritten. Load records a status and, when a file cannot be read or an unreadable one is to be
 * left alone, puts its key into refused_. Save looks that key up before it builds anything and
 * returns false when it is there. A Load thus decides whether a later Save of the same path
 * through the same store goes ahead, until the next Load drops the refusal and decides again.
 */
#include "analyser/common/xml_persist.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "analyser/common/services.h"
#include "platform/atomic_file.h"
#include "platform/report.h"

namespace XmlPersist {
namespace {

const UnreadableHandler& Handler() {
    return Services::Current().unreadable_file;
}

UnreadableChoice AskAboutUnreadable(const UnreadableFile& file) {
    if (Handler()) return Handler()(file);
    std::string text =
        "The file '" + file.path + "' cannot be read (" + file.error + "). It was left unchanged";
    if (!file.copy_path.empty()) text += "; a copy was kept as '" + file.copy_path + "'";
    platform::report_failure("LoadFrom", text + ".");
    return UnreadableChoice::LeaveFile;
}

}  // namespace

std::string UnreadableCopyPath(const std::string& path, const LvDate::Date& day) {
    return path + ".unreadable-" + LvDate::FormatIsoDate(day);
}

XMLUtils::XmlDocPtr BuildDocument(const IXmlObject& object) {
    XMLUtils::XmlDocPtr doc = XMLUtils::NewDocument();
    xmlNode* root = object.ObjectToXml(doc.get());
    if (root != nullptr) xmlDocSetRootElement(doc.get(), root);
    xmlNode* comment = xmlNewDocComment(doc.get(), reinterpret_cast<const xmlChar*>(kFileComment));
    // The root is set before the comment so that the comment can be linked in front of it; an
    // object that gives no root leaves a document holding the comment alone.
    if (root != nullptr)
        xmlAddPrevSibling(root, comment);
    else
        xmlAddChild(reinterpret_cast<xmlNode*>(doc.get()), comment);
    return doc;
}

}  // namespace XmlPersist

namespace {

// Where to keep the copy of an unreadable file: today's name, or today's name with "-2", "-3", ...
// when a different copy was already kept today (an identical one is simply rewritten).
std::string FreeCopyPath(const std::string& path, const std::string& bytes) {
    const std::string base = XmlPersist::UnreadableCopyPath(path, LvDate::Today());
    std::string candidate = base;
    for (int n = 2; n < 1000; ++n) {
        // Each pass tests the name prepared by the pass before: n = 2 tests the plain name and
        // prepares "-2", so "-998" is the last one tested, and the empty result then means that no
        // copy is kept.
        const auto existing = platform::read_file(candidate);
        if (!existing || *existing == bytes) return candidate;
        candidate = base + "-" + std::to_string(n);
    }
    return {};
}

std::string StoreKey(const std::string& path) {
    // Resolving the path lets different spellings of an existing file, such as "./b.xml" and
    // "b.xml", share one key; if that fails, the text as given is the key.
    std::error_code ec;
    const auto canonical = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : canonical.string();
}

}  // namespace

bool XmlFileStore::IsSaveRefused(const std::string& path) const {
    return refused_.count(StoreKey(path)) != 0;
}

bool XmlFileStore::Load(const std::string& path, IXmlObject& object) {
    using XmlPersist::LoadStatus;
    const std::string key = StoreKey(path);
    refused_.erase(key);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        last_status_ = LoadStatus::Missing;
        return true;
    }
    const auto bytes = platform::read_file(path);
    if (!bytes) {
        last_status_ = LoadStatus::ReadFailed;
        refused_.insert(key);
        platform::report_failure("LoadFrom", "The file '" + path + "' cannot be read.");
        return false;
    }
    std::string error;
    XMLUtils::XmlDocPtr doc = XMLUtils::ParseXml(*bytes, &error);
    if (!doc) {
        last_status_ = LoadStatus::Unreadable;
        XmlPersist::UnreadableFile file{.path = path, .copy_path = {}, .error = error};
        const std::string copy = FreeCopyPath(path, *bytes);
        // copy_path is filled in only after the copy was written, so the handler or the report
        // does not name a copy that failed.
        if (!copy.empty() && platform::write_file_atomic(copy, *bytes)) file.copy_path = copy;
        if (XmlPersist::AskAboutUnreadable(file) == XmlPersist::UnreadableChoice::LeaveFile)
            refused_.insert(key);
        // true does not mean that object was filled: it is untouched here, and last_status_ tells
        // the difference.
        return true;
    }
    object.XmlToObject(xmlDocGetRootElement(doc.get()));
    last_status_ = LoadStatus::Loaded;
    return true;
}

bool XmlFileStore::Save(const std::string& path, const IXmlObject& object) {
    if (IsSaveRefused(path)) {
        platform::report_debug("not saving over the unreadable file '" + path + "'");
        return false;
    }
    XMLUtils::XmlDocPtr doc = XmlPersist::BuildDocument(object);
    std::string error;
    if (platform::write_file_atomic(path, XMLUtils::SerializeXml(doc.get(), declaration_), &error))
        return true;
    platform::report_debug("saving '" + path + "' failed: " + error);
    return false;
}

ClsStandaloneXmlDoc::ClsStandaloneXmlDoc() : document_(XMLUtils::NewDocument()) {
    xmlDocSetRootElement(document_.get(),
                         XMLUtils::NewElement(document_.get(), "StandaloneXmlDoc"));
}
