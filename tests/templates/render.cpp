/*
 * Runs XML documents through XSLT stylesheets and reads table cells back out of the resulting
 * HTML. One path works in process with libxslt on strings; the other starts the Xalan program on
 * files and collects what it wrote. Both fill a Rendered whose ok stays false until a complete
 * result exists. Cell readers parse the page, select nodes with XPath and pass each through
 * node_text and normalise, so texts compare without regard to layout. A thread-local pointer links
 * libxslt's error callback to the render in progress.
 */
#include "render.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

extern char** environ;

namespace lv2res_test {
namespace {

// Points at the errors string of the render_libxslt call running on this thread and is null
// outside one, which makes collect_error drop the message.
thread_local std::string* g_errors = nullptr;

// The libraries call this in printf style, often with pieces of one message, so text is appended
// as it comes; vsnprintf cuts a piece at 2047 characters.
void collect_error(void*, const char* format, ...) {
    if (!g_errors) return;
    char buf[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    *g_errors += buf;
}

std::string normalise(const std::string& s) {
    std::string out;
    bool blank = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // A no-break space is the two bytes C2 A0 in UTF-8, so both are consumed together and
        // count as one blank.
        const bool nbsp = c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0;
        if (nbsp) ++i;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || nbsp) {
            // A blank is just remembered here and written before the next visible character, so
            // runs shrink to one space and leading or trailing ones vanish: "  a \n b " becomes "a
            // b".
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += static_cast<char>(c);
    }
    return out;
}

std::string node_text(xmlNodePtr node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return normalise(text);
}

htmlDocPtr parse_html(const std::string& html) {
    return htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                          HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
}

}  // namespace

Rendered render_libxslt(const std::string& stylesheet, const std::string& document, const Params& params) {
    Rendered r;
    g_errors = &r.errors;
    xmlSetGenericErrorFunc(nullptr, collect_error);
    xsltSetGenericErrorFunc(nullptr, collect_error);
    const int parse_options = XML_PARSE_NONET | XML_PARSE_NOCDATA;
    xmlDocPtr style_doc = xmlReadMemory(stylesheet.data(), static_cast<int>(stylesheet.size()), "stylesheet.xsl", nullptr, XML_PARSE_NONET);
    xsltStylesheetPtr style = style_doc ? xsltParseStylesheetDoc(style_doc) : nullptr;
    if (!style) {
        // xsltParseStylesheetDoc takes over the tree when it succeeds, so after a failure the tree
        // must be freed here; on success xsltFreeStylesheet frees both.
        if (style_doc) xmlFreeDoc(style_doc);
        g_errors = nullptr;
        return r;
    }
    xmlDocPtr doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), "document.xml", nullptr, parse_options);
    if (doc) {
        xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
        for (const auto option : {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                  XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
            xsltSetSecurityPrefs(prefs, option, xsltSecurityForbid);
        xsltTransformContextPtr ctxt = xsltNewTransformContext(style, doc);
        xsltSetCtxtSecurityPrefs(prefs, ctxt);
        std::vector<const char*> param_array;
        for (const auto& [name, value] : params) {
            // Names and values alternate and the list ends with a null, as libxslt expects. The
            // pointers borrow from params, which outlives the transformation.
            param_array.push_back(name.c_str());
            param_array.push_back(value.c_str());
        }
        param_array.push_back(nullptr);
        xmlDocPtr result = xsltApplyStylesheetUser(style, doc, param_array.data(), nullptr, nullptr, ctxt);
        // A transformation can stop with an error and still leave a partial tree, so the context
        // state is checked as well as the result.
        if (result && ctxt->state == XSLT_STATE_OK) {
            xmlChar* out = nullptr;
            int len = 0;
            if (xsltSaveResultToString(&out, &len, result, style) == 0) {
                r.output.assign(out ? reinterpret_cast<const char*>(out) : "", static_cast<std::size_t>(len));
                r.ok = true;
            }
            xmlFree(out);
        }
        if (result) xmlFreeDoc(result);
        xsltFreeTransformContext(ctxt);
        xsltFreeSecurityPrefs(prefs);
        xmlFreeDoc(doc);
    }
    xsltFreeStylesheet(style);
    g_errors = nullptr;
    return r;
}

bool xalan_available() {
    return access(LV2RES_XALAN_PATH, X_OK) == 0;
}

Rendered render_xalan(const std::filesystem::path& stylesheet, const std::filesystem::path& document, const Params& params) {
    Rendered r;
    // The process id and the sheet name keep the output files of parallel test processes and of
    // different sheets apart.
    const auto out = std::filesystem::temp_directory_path() /
                     ("lv2res-xalan-" + std::to_string(::getpid()) + "-" + stylesheet.filename().string() + ".out");
    const auto err = out.string() + ".err";
    std::vector<std::string> args{LV2RES_XALAN_PATH, "-o", out.string()};
    for (const auto& [name, value] : params) {
        args.push_back("-p");
        args.push_back(name);
        args.push_back(value);
    }
    args.push_back(document.string());
    args.push_back(stylesheet.string());
    std::vector<char*> argv;
    // argv points into the strings held by args, so args must not change after this loop.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return r;
    int status = 0;
    waitpid(pid, &status, 0);
    // Both files are read after waitpid, when the child has finished writing, and before they are
    // removed below.
    r.errors = read_text(err);
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.output = read_text(out);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

std::vector<std::string> cell_texts(const std::string& html) {
    std::vector<std::string> cells;
    htmlDocPtr doc = parse_html(html);
    if (!doc) return cells;
    xmlXPathContextPtr xp = xmlXPathNewContext(doc);
    xmlXPathObjectPtr found = xmlXPathEvalExpression(BAD_CAST "//td[not(.//table)]", xp);
    if (found && found->nodesetval)
        for (int i = 0; i < found->nodesetval->nodeNr; ++i) cells.push_back(node_text(found->nodesetval->nodeTab[i]));
    xmlXPathFreeObject(found);
    xmlXPathFreeContext(xp);
    xmlFreeDoc(doc);
    return cells;
}

std::vector<std::vector<std::string>> table_rows(const std::string& html, const std::string& heading) {
    std::vector<std::vector<std::string>> rows;
    htmlDocPtr doc = parse_html(html);
    if (!doc) return rows;
    xmlXPathContextPtr xp = xmlXPathNewContext(doc);
    // The heading is set between apostrophes inside the XPath text, so it must not contain one
    // itself. If several tables match, their rows come back in one list.
    const std::string expr = "//table[not(.//table)][.//td[normalize-space(.)='" + heading + "']]//tr";
    xmlXPathObjectPtr found = xmlXPathEvalExpression(BAD_CAST expr.c_str(), xp);
    if (found && found->nodesetval) {
        for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
            std::vector<std::string> row;
            // Direct td children are the ones taken, so a row made of th cells gives an empty row
            // that still keeps its place in the result.
            for (xmlNodePtr c = found->nodesetval->nodeTab[i]->children; c; c = c->next)
                if (c->type == XML_ELEMENT_NODE && xmlStrcmp(c->name, BAD_CAST "td") == 0) row.push_back(node_text(c));
            rows.push_back(std::move(row));
        }
    }
    xmlXPathFreeObject(found);
    xmlXPathFreeContext(xp);
    xmlFreeDoc(doc);
    return rows;
}

std::filesystem::path fixture(const std::string& name) {
    const char* dir = std::getenv("LV_TEST_DATA_DIR");
    return std::filesystem::path(dir && *dir ? dir : LV2RES_TEST_DATA_DIR) / "reports" / (name + ".xml");
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened yields an empty string, not an exception.
    s << in.rdbuf();
    return s.str();
}

}  // namespace lv2res_test
