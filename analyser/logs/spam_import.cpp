/*
 * Reads a Referrers report into a list of referrers, bare hosts first. ReadReferrersXml loads the
 * file and hands its bytes to ReadReferrersBytes, which parses them, checks the root element and
 * its version, runs Classify once per Result and then copies the usable entries in two passes. A
 * refusal travels back as a ReadResult carrying a message.
 */
#include "analyser/logs/spam_import.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "analyser/common/cls_url.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/utils.h"
#include "analyser/common/xml_utils.h"

namespace SpamImport {

namespace {

bool IsElement(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

xmlNode* FirstChild(xmlNode* parent, const char* name) {
    for (xmlNode* child = parent->children; child != nullptr; child = child->next)
        if (IsElement(child, name)) return child;
    return nullptr;
}

// The URL value takes a text without a scheme for an http host, blanks included ("not a url"
// becomes a host); such a referrer names no site the list could hold.
bool HostHoldsBlankOrControl(const std::string& host) {
    // The cast keeps bytes from 0x80 up, as in UTF-8 text, from comparing as negative where char
    // is signed and so counting as control characters.
    for (const char c : host)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return true;
    return false;
}

ReadResult Refused(std::string problem) {
    return ReadResult{.Read = false, .Problem = std::move(problem), .Referrers = {}};
}

}  // namespace

Referrer Classify(const std::string& raw, std::int32_t hits) {
    std::string url(TextCodec::TrimBlanks(raw));
    if (url == "-") url.clear();
    const ClsUrl parsed(url);
    Referrer referrer{.Url = parsed.FullUrl(), .Hits = hits, .Bare = false};
    if (HostHoldsBlankOrControl(parsed.Host())) referrer.Url.clear();
    if (referrer.Url.empty()) return referrer;
    // A Uri of "/" makes the referrer bare, "/page" does not; a "+" in the host makes it bare
    // whatever the path.
    referrer.Bare = parsed.Uri() == "/" || parsed.Host().find('+') != std::string::npos;
    return referrer;
}

ReadResult ReadReferrersXml(const std::string& path_text, const Progress& progress) {
    const std::string path(TextCodec::TrimBlanks(path_text));
    std::error_code error;
    // The error_code form reports a failed lookup as false instead of throwing; a directory is
    // refused here too.
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return Refused("The selected report set has no Referrers report:\n" + path);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened leaves the stream failed without the end-of-file flag, which
    // this test catches.
    if (!in.good() && !in.eof()) return Refused("The Referrers report cannot be read:\n" + path);
    return ReadReferrersBytes(bytes, path, progress);
}

ReadResult ReadReferrersBytes(std::string_view bytes, const std::string& path,
                              const Progress& progress) {
    std::string parse_error;
    const XMLUtils::XmlDocPtr doc = XMLUtils::ParseXml(bytes, &parse_error);
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (root == nullptr)
        return Refused("The Referrers report is damaged and cannot be read:\n" + path + "\n\n" +
                       parse_error);
    if (!IsElement(root, "ReportInfo") ||
        XMLUtils::GetAttribute(root, "Version", true) != kReportInfoVersion)
        return Refused(
            "The Referrers report was not written by this version of Logvane and cannot be "
            "read:\n" +
            path);

    // These pointers belong to doc and are valid only while it lives.
    std::vector<xmlNode*> results;
    if (xmlNode* list = FirstChild(root, "Results"))
        for (xmlNode* child = list->children; child != nullptr; child = child->next)
            if (IsElement(child, "Result")) results.push_back(child);

    // Each node is classified once; the two passes only decide the order.
    std::vector<Referrer> classified;
    classified.reserve(results.size());
    int reported = -1;
    const auto report = [&](std::size_t done, int base) {
        // Leaving early without results also keeps the division below from dividing by zero.
        if (!progress || results.empty()) return;
        // Integer arithmetic: with 8 results the third gives 3 * 50 / 8 = 18. Repeated values are
        // dropped, so 1000 results cause at most 51 calls in the first pass.
        const int percent = base + static_cast<int>(done * 50 / results.size());
        if (percent == reported) return;
        reported = percent;
        progress(percent);
    };
    for (std::size_t i = 0; i < results.size(); ++i) {
        const std::int32_t hits =
            Utils::LeadingNumber(XMLUtils::GetAttribute(results[i], "Hits", true));
        classified.push_back(Classify(XMLUtils::GetNodeText(results[i], "Uri2/Raw"), hits));
        report(i + 1, 0);
    }
    ReadResult result{.Read = true, .Problem = {}, .Referrers = {}};
    for (const bool bare_pass : {true, false})
        for (const Referrer& referrer : classified)
            if (!referrer.Url.empty() && referrer.Bare == bare_pass)
                result.Referrers.push_back(referrer);
    // The copying is reported in one step, as 50 + 50 = 100.
    report(results.size(), 50);
    return result;
}

}  // namespace SpamImport
