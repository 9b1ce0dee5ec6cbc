/*
 * Applies a stylesheet file to an XML document through libxslt and returns the serialised text,
 * with files, directories and the network closed to the running transform. TransformToString
 * drives this: Compile reads, checks and builds the stylesheet, for that one call or for a
 * StylesheetCache entry, and a fresh context with its own security preferences and message text
 * then runs it. RowsApartDigest is a second way in that checks a digest line in the file and
 * compiles nothing. Both share the cache's map under its lock, so an entry may hold a compiled
 * stylesheet, a digest answer or both.
 */
#include "analyser/common/xslt_sandbox.h"

#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>

#include "analyser/common/xml_utils.h"
#include "platform/atomic_file.h"

namespace XsltSandbox {

namespace {

constexpr std::string_view kXslNamespace = "http://www.w3.org/1999/XSL/Transform";

// libxslt calls this with printf-style text, and context is the std::string that gathers it.
// Compile and TransformToString each pass a string of their own.
void CollectError(void* context, const char* message, ...) {
    auto* error = static_cast<std::string*>(context);
    if (error == nullptr || message == nullptr) return;
    char buffer[512];
    va_list args;
    va_start(args, message);
    const int n = vsnprintf(buffer, sizeof buffer, message, args);
    va_end(args);
    // vsnprintf cuts a long message to 511 characters but returns its full length, so the buffer
    // is appended up to its terminator and not by n. The limit is tested before appending: a text
    // of 1999 characters can still grow to 2510.
    if (n > 0 && error->size() < 2000) error->append(buffer);
}

// A stylesheet that names another file (xsl:include, xsl:import) is refused before it is
// compiled, since compiling would read that file.
bool NamesOtherFiles(xmlNode* root) {
    // Looking at the root's direct children is enough, because XSLT allows include and import only
    // at the top level of a stylesheet.
    for (xmlNode* child = root != nullptr ? root->children : nullptr; child != nullptr;
         child = child->next) {
        if (child->type != XML_ELEMENT_NODE || child->ns == nullptr) continue;
        const std::string_view ns(reinterpret_cast<const char*>(child->ns->href));
        const std::string_view name(reinterpret_cast<const char*>(child->name));
        // The namespace address is compared, not the prefix, so a stylesheet that binds another
        // prefix to XSLT is caught too.
        if (ns == kXslNamespace && (name == "include" || name == "import")) return true;
    }
    return false;
}

// Frees whatever has been created so far at every return of TransformToString. The context refers
// to the stylesheet and the preferences, so it goes before them.
struct TransformParts {
    xsltStylesheetPtr style = nullptr;
    bool owns_style = true;  // false for a stylesheet the open cache keeps
    xsltTransformContextPtr context = nullptr;
    xsltSecurityPrefsPtr prefs = nullptr;
    xmlDocPtr result = nullptr;
    ~TransformParts() {
        if (result != nullptr) xmlFreeDoc(result);
        if (context != nullptr) xsltFreeTransformContext(context);
        if (prefs != nullptr) xsltFreeSecurityPrefs(prefs);
        if (style != nullptr && owns_style) xsltFreeStylesheet(style);
    }
};

// Keeps the first message: a text already in error is not replaced, so the cause found deepest in
// the calls survives. Returning false lets callers fail in one statement.
bool Fail(std::string* error, std::string text) {
    if (error != nullptr && error->empty()) *error = std::move(text);
    return false;
}

// Held while a stylesheet compiles: libxslt's generic error handler, which compiling reports to,
// is one for the whole program.
std::mutex g_compiling;
// Counts calls to the libxslt compiler, including those that fail; a file refused before that
// point is not counted.
std::atomic<long> g_compilations{0};

// RowsApartDigest read from the file itself.
std::optional<std::uint64_t> ReadRowsApartMark(const std::string& stylesheet_path) {
    // The leading line break means the mark must start a line and cannot be on the first line of
    // the file.
    constexpr std::string_view kMark = "\n<!-- Rows apart ";
    constexpr std::size_t kDigits = 16;
    const std::optional<std::string> bytes = platform::read_file(stylesheet_path);
    if (!bytes) return std::nullopt;
    const std::string_view text(*bytes);
    const std::size_t mark = text.find(kMark);
    if (mark == std::string_view::npos) return std::nullopt;
    const std::size_t line = mark + 1;
    const std::size_t line_end = text.find('\n', line);
    const std::size_t digits = mark + kMark.size();
    if (line_end == std::string_view::npos || line_end < digits + kDigits) return std::nullopt;
    std::uint64_t marked = 0;
    const auto [end, error] =
        std::from_chars(text.data() + digits, text.data() + digits + kDigits, marked, 16);
    // from_chars stops at the first character that is not a hexadecimal digit, so a mark with
    // fewer than 16 digits is refused here.
    if (error != std::errc() || end != text.data() + digits + kDigits) return std::nullopt;
    std::uint64_t digest = 0xCBF29CE484222325ULL;  // FNV-1a, 64 bits
    // The mark's own line is left out together with its line break, since a digest cannot cover
    // itself: of "a", the mark and "b" on three lines, "a\nb" is digested.
    for (const std::string_view piece : {text.substr(0, line), text.substr(line_end + 1)})
        for (const char c : piece) {
            // Without the cast, a byte above 0x7F would be sign-extended where char is signed and
            // change the upper bits of the digest.
            digest ^= static_cast<unsigned char>(c);
            digest *= 0x100000001B3ULL;
        }
    if (digest != marked) return std::nullopt;
    return digest;
}

// Reads, checks and compiles the stylesheet file; nullptr with the reason in error.
xsltStylesheetPtr Compile(const std::string& stylesheet_path, std::string* error) {
    const auto fail = [error](std::string text) -> xsltStylesheetPtr {
        (void)Fail(error, std::move(text));
        return nullptr;
    };
    const auto bytes = platform::read_file(stylesheet_path);
    if (!bytes) return fail("cannot read the stylesheet " + stylesheet_path);
    std::string parse_error;
    XMLUtils::XmlDocPtr xsl = XMLUtils::ParseXml(*bytes, &parse_error);
    if (!xsl) return fail(stylesheet_path + ": " + parse_error);
    if (NamesOtherFiles(xmlDocGetRootElement(xsl.get())))
        return fail(stylesheet_path + ": xsl:include and xsl:import are not allowed");
    std::string messages;
    xsltStylesheetPtr style = nullptr;
    {
        const std::lock_guard<std::mutex> lock(g_compiling);
        xsltSetGenericErrorFunc(&messages, CollectError);
        ++g_compilations;
        style = xsltParseStylesheetDoc(xsl.get());
        // Must happen while the lock is held: messages is a local string, and a handler left
        // pointing at it would write to memory that is gone.
        xsltSetGenericErrorFunc(nullptr, nullptr);
    }
    // After a failure xsl still owns the document and frees it on return. After success
    // xsltFreeStylesheet frees the document too, so xsl has to let go of it or it would be freed
    // twice.
    if (style == nullptr) return fail(stylesheet_path + ": not a valid stylesheet. " + messages);
    (void)xsl.release();  // owned by the stylesheet now
    return style;
}

}  // namespace

StylesheetCache::StylesheetCache() {
    // The libraries set up here, on the opening thread, before transforms run on other threads.
    XMLUtils::LockDownXmlLibrary();
    xsltInit();
}

StylesheetCache::~StylesheetCache() {
    // No lock is taken, so every thread using the cache must have finished. An entry that holds
    // only a digest answer has no stylesheet to free.
    for (auto& [path, kept] : kept_)
        if (kept.style != nullptr) xsltFreeStylesheet(kept.style);
}

int StylesheetCache::Size() const {
    const std::lock_guard<std::mutex> lock(lock_);
    // The map's own size would be too high, since RowsApartDigest also creates entries, with style
    // still nullptr.
    return static_cast<int>(std::count_if(kept_.begin(), kept_.end(), [](const auto& entry) {
        return entry.second.style != nullptr;
    }));
}

int StylesheetCache::MarksRead() const {
    const std::lock_guard<std::mutex> lock(lock_);
    // Tests the outer optional, so a file found to have no valid mark counts as read.
    return static_cast<int>(std::count_if(kept_.begin(), kept_.end(), [](const auto& entry) {
        return entry.second.rows_apart.has_value();
    }));
}

long Compilations() {
    return g_compilations.load();
}

bool RendersRowsApart(const std::string& stylesheet_path, StylesheetCache* cache) {
    return RowsApartDigest(stylesheet_path, cache).has_value();
}

std::optional<std::uint64_t> RowsApartDigest(const std::string& stylesheet_path,
                                             StylesheetCache* cache) {
    if (cache == nullptr) return ReadRowsApartMark(stylesheet_path);
    {
        const std::lock_guard<std::mutex> lock(cache->lock_);
        const auto kept = cache->kept_.find(stylesheet_path);
        // The outer optional says whether the file was asked about, the inner one is the answer. A
        // kept "no mark" is therefore returned without reading the file again.
        if (kept != cache->kept_.end() && kept->second.rows_apart) return *kept->second.rows_apart;
    }
    // Read outside the lock: two threads asking at once both read the same answer.
    const std::optional<std::uint64_t> apart = ReadRowsApartMark(stylesheet_path);
    const std::lock_guard<std::mutex> lock(cache->lock_);
    // Creates the entry or completes one that a transform made; its compiled stylesheet is not
    // touched.
    cache->kept_[stylesheet_path].rows_apart = apart;
    return apart;
}

bool TransformToString(xmlDoc* document, const std::string& stylesheet_path,
                       const Parameters& parameters, std::string& output, std::string* error,
                       StylesheetCache* cache) {
    output.clear();
    // Needed because Fail does not overwrite a text: a message left from an earlier call would
    // hide the new one.
    if (error != nullptr) error->clear();
    if (document == nullptr) return Fail(error, "no document to transform");
    TransformParts parts;
    if (cache == nullptr) {
        parts.style = Compile(stylesheet_path, error);
        if (parts.style == nullptr) return false;
    } else {
        // The cache's lock is held while its stylesheet compiles: the threads that want the same
        // stylesheet wait for it instead of compiling it again.
        const std::lock_guard<std::mutex> lock(cache->lock_);
        StylesheetCache::Kept& kept = cache->kept_[stylesheet_path];
        if (kept.style == nullptr) kept.style = Compile(stylesheet_path, error);
        if (kept.style == nullptr) {
            // A failed compile leaves no entry, so the next transform tries the file again. An
            // entry that already holds a digest answer stays, with style nullptr.
            if (!kept.rows_apart) cache->kept_.erase(stylesheet_path);
            return false;
        }
        parts.style = kept.style;
        parts.owns_style = false;
    }

    // The transform's messages go to its own context's handler, so transforms on several
    // threads keep theirs apart.
    std::string messages;

    // libxslt expects names and values in turn, closed by nullptr: one parameter a=1 gives "a",
    // "1", nullptr. The pointers borrow from parameters, which must not change until they are
    // used.
    std::vector<const char*> params;
    for (const auto& [name, value] : parameters) {
        params.push_back(name.c_str());
        params.push_back(value.c_str());
    }
    params.push_back(nullptr);

    parts.context = xsltNewTransformContext(parts.style, document);
    parts.prefs = xsltNewSecurityPrefs();
    bool ok = parts.context != nullptr && parts.prefs != nullptr;
    if (ok) {
        xsltSetTransformErrorFunc(parts.context, &messages, CollectError);
        // One setting that cannot be made turns ok false, and the transform is then not run at all
        // rather than run with part of the restrictions.
        for (xsltSecurityOption option :
             {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
              XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
            ok = ok && xsltSetSecurityPrefs(parts.prefs, option, xsltSecurityForbid) == 0;
        ok = ok && xsltSetCtxtSecurityPrefs(parts.prefs, parts.context) == 0;
        ok = ok && xsltQuoteUserParams(parts.context, params.data()) == 0;
    }
    if (ok) {
        // The parameters are already in the context as quoted strings, hence the nullptr here;
        // parameters passed in this call would be evaluated as XPath.
        parts.result = xsltApplyStylesheetUser(parts.style, document, nullptr, nullptr, nullptr,
                                               parts.context);
        // libxslt can return a result document even when the run was stopped, for example by a
        // terminating xsl:message, so the state is checked as well.
        ok = parts.result != nullptr && parts.context->state == XSLT_STATE_OK;
    }
    if (ok) {
        xmlChar* text = nullptr;
        int size = 0;
        ok = xsltSaveResultToString(&text, &size, parts.result, parts.style) == 0;
        // An empty result document succeeds with text still nullptr; output then stays empty.
        if (ok && text != nullptr)
            output.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
        xmlFree(text);
    }
    if (!ok) return Fail(error, stylesheet_path + ": the transform failed. " + messages);
    return true;
}

}  // namespace XsltSandbox
