/*
 * Keeps a data source for the update definition, starts its download and reads the file that
 * arrives. init() finds or creates the source, puts it back to the configured host if it was
 * changed, registers the document and starts the file operation unless an update operation is
 * already listed. process_check() takes the downloaded file, passes its bytes to read_def() and
 * deletes it. The definition holds a version line, a page address and then the notes up to the end
 * of the file.
 */
#include "facade/kt_auto_updt.h"

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_stat.h"
#include "core/kt_uri.h"
#include "engine/kt_file_trans_man.h"
#include "facade/kt_tvx.h"
#include "model/kt_bookmark.h"
#include "model/kt_ds_sources.h"
#include "model/kt_ds_tree.h"
#include "model/kt_file_req_info_man.h"
#include "model/kt_protocol.h"
#include "model/kt_req_params.h"
#include "model/kt_trans_file_set.h"
#include "requests/kt_ds_params.h"

namespace {

// The next non-empty line from `pos` (trimmed); `start` is where it began. False at the end.
bool next_line(std::string_view bytes, std::size_t& pos, std::string& line, std::size_t& start) {
    while (pos < bytes.size()) {
        start = pos;
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        // Without a final line break this ends one past the size, which the loop condition takes
        // as the end.
        pos = end + 1;
        std::size_t a = start;
        std::size_t b = end;
        while (a < b && (bytes[a] == ' ' || bytes[a] == '\t' || bytes[a] == '\r')) ++a;
        while (b > a && (bytes[b - 1] == ' ' || bytes[b - 1] == '\t' || bytes[b - 1] == '\r')) --b;
        if (a == b) continue;
        line.assign(bytes, a, b - a);
        return true;
    }
    return false;
}

// A failed conversion gives an empty text, which the checks on the version, the page and the notes
// all refuse.
KT_String bytes_text(std::string_view bytes) {
    KT_String text;
    if (!bytes.empty() &&
        !text.append(bytes.data(), static_cast<std::uint32_t>(bytes.size()), true))
        return {};
    return text;
}

// The notes as plain text: control characters other than tab, CR and LF are dropped.
KT_String plain(const KT_String& text) {
    std::u16string out;
    out.reserve(text.length());
    for (const char16_t c : text.view())
        if (c == u'\t' || c == u'\r' || c == u'\n' ||
            (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)))
            out.push_back(c);
    return KT_String(std::u16string_view(out));
}

}  // namespace

bool KT_AutoUpdtMan::parse_version(const KT_String& line, std::uint64_t& version) {
    KTTL::KT_ListVal<KT_String> parts;
    if (!line.parse(parts, KT_String(u"."), false)) return false;
    if (parts.list_count() != 4) return false;
    std::uint64_t packed = 0;
    for (unsigned i = 0; i < 4; ++i) {
        const std::u16string_view digits = parts.at(i).view();
        // Five digits keep n at 99999 or less, so it cannot overflow before the range check below:
        // 65535 passes, 65536 does not.
        if (digits.size() > 5) return false;
        std::uint32_t n = 0;
        for (const char16_t c : digits) {
            if (c < u'0' || c > u'9') return false;
            n = n * 10 + static_cast<std::uint32_t>(c - u'0');
        }
        if (n > 0xFFFF) return false;
        packed = (packed << 16) | n;
    }
    version = packed;
    return true;
}

bool KT_AutoUpdtMan::page_ok(const KT_String& uri) const {
    // An address holds no blanks or control characters: one that does may be read with another
    // host than the one checked here.
    for (const char16_t c : uri.view())
        if (c <= 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return false;
    KT_String scheme;
    KT_String host;
    KT_String path;
    KT_String port;
    KT_String user;
    KT_String pass;
    bool has_user = false;
    KT_UriMan::split_uri(uri, scheme, host, path, &port, &user, &pass, &has_user);
    if (scheme.compare(KT_String(u"https"), false) != 0 || has_user) return false;
    // The port takes part in the comparison: a host_ without a port matches only an address for
    // which split_uri gives none.
    const KT_String where = port.empty() ? host : host + u":" + port;
    return !host.empty() && where.compare(host_, false) == 0;
}

bool KT_AutoUpdtMan::init(KT_Tvx& tvx) {
    KT_DsTree& tree = tvx.tree();
    // The definition is read over HTTPS: the protocol of that scheme makes the data source and
    // tells it apart.
    const KT_Protocol* https = KT_Protocols::find_scheme(KT_String(u"https"));
    // Also covers the uses of `https` further down, which call both function pointers without
    // another test.
    KT_Stat st(https != nullptr && https->new_source && https->is_source, KT_STAT_AT);
    if (!st) return false;
    KT_DsTreeNode* node = tree.find(KT_String(kDsName));
    if (!node) {
        KT_DsTreeNode* folder = tree.find(https->type, true);
        st = folder != nullptr;
        if (!st) return false;
        std::unique_ptr<KT_DsTreeNode> site = https->new_source();
        site->set_name(KT_String(kDsName));
        site->describe(host_, nullptr, true);
        node = tree.create(folder, site.get(), 0, true, nullptr);
        st = node != nullptr;
        if (!st) return false;
    }
    // The node was looked up by name alone, so one of another protocol may carry that name; it is
    // refused before it is changed.
    st = https->is_source(node);
    if (!st) return false;
    // The definition comes only from the configured host over HTTPS, whatever the node was
    // changed to.
    if (node->srv().compare(host_, false) != 0 || !node->secured()) {
        // The edit is made on a copy and handed to update_ds, so a failed clone leaves the node in
        // the tree as it was.
        std::unique_ptr<KT_DsTreeNode> copy = tree.clone(node, false);
        st = copy != nullptr;
        if (!st) return false;
        copy->describe(host_, nullptr, true);
        st = tvx.update_ds(node, copy.get(), 0, nullptr);
        if (!st) return false;
    }
    bool added = false;
    st = node->node_doc_add(KT_String(kDocPath), added, false);
    if (!st) return false;
    // Parameters are passed on and the tree saved only when the document is new; later runs skip
    // both.
    if (added) {
        st = tvx.upd_fman_param(node, nullptr);
        if (st) st = tvx.save();
        if (!st) return false;
    }
    // An update operation still listed counts as success, so calling init() again does not start a
    // second one. An entry without info is passed over.
    for (const auto& [id, info] : tvx.man_info().map()) {
        const KT_FILEOP op = info ? info->fileop() : KT_FILEOP_NONE;
        if (op == KT_FILEOP_UPDATE_DEF || op == KT_FILEOP_UPDATE_FILE) return true;
    }
    const KT_FileManId ds(node->id(), 0);
    const KT_FileReqTransParamsCp params =
        KT_DsParams::params_fileop(tree, ds, KT_FILEOP_UPDATE_DEF);
    st = tvx.fileop(ds, KT_String(kDocPath), params, KT_FILEOP_UPDATE_DEF, &man_) != 0;
    return st;
}

void KT_AutoUpdtMan::read_def(std::string_view bytes, std::uint64_t current, KT_String& uri,
                              KT_String& text, std::uint64_t& new_version) const {
    std::size_t pos = 0;
    std::size_t start = 0;
    std::string line;
    // An equal or older version leaves all outputs as they were, so the caller must set
    // new_version beforehand. When it comes back as 0, uri and text may still hold part of a
    // refused definition and must not be used.
    std::uint64_t announced = 0;
    if (next_line(bytes, pos, line, start) && parse_version(bytes_text(line), announced) &&
        announced > current) {
        new_version = announced;
        bool ok = next_line(bytes, pos, line, start);
        if (ok) {
            uri = bytes_text(line);
            ok = page_ok(uri);
        }
        std::string notes_line;
        std::size_t notes_at = 0;
        if (ok) ok = next_line(bytes, pos, notes_line, notes_at);
        if (ok) {
            // notes_line only proves that there is something to read; the notes themselves run
            // from the start of that line to the end of the bytes, with their line breaks.
            text = plain(bytes_text(bytes.substr(notes_at)));
            // Catches notes that are empty once the control characters are dropped or the
            // conversion has failed.
            ok = !text.trim(3, u" \t\r\n").empty();
        }
        // A new version is reported only with its page and its notes.
        if (!ok) new_version = 0;
    }
}

// The result tells whether the file was read and deleted, not whether an update exists; that is
// for new_version to say.
bool KT_AutoUpdtMan::process_check(const KT_String& file, std::uint64_t current, KT_String& uri,
                                   KT_String& text, std::uint64_t& new_version) {
    if (!man_.valid()) return false;
    std::string bytes;
    {
        // The inner block closes the stream before the file is deleted, since Windows may refuse
        // to delete a file that is still open.
        std::ifstream in(KT_File::native(file), std::ios::binary);
        KT_Stat st(static_cast<bool>(in), KT_STAT_AT);
        if (!st) return false;
        std::vector<char> block(4096);
        // Stops at the first block that passes kMaxFile, so a huge file costs at most one block
        // more than the limit in memory, and the excess size marks it as too large.
        while (in && bytes.size() <= kMaxFile) {
            in.read(block.data(), static_cast<std::streamsize>(block.size()));
            // The last read is usually short and sets the fail state, yet gcount() still gives the
            // bytes it got.
            bytes.append(block.data(), static_cast<std::size_t>(in.gcount()));
        }
    }
    // A file over the limit is not parsed but is still deleted, and the outputs keep their values.
    if (bytes.size() <= kMaxFile) read_def(bytes, current, uri, text, new_version);
    KT_Stat st(KT_File::del(file, false), KT_STAT_AT);
    return st;
}
