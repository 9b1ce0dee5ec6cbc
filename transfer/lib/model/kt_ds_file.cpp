// The data-source file: the frame of `tarvex.ds` (one block of a comment, a NODE line and SET
// lines per stored node, in pre-order), its start-up load with recovery of an interrupted save,
// its save (to a new file renamed over the old one), the enciphered forms and the text export.
//
// Temporary data sources (those a copy of a URL makes for itself) live in `tarvex.temp.ds`
// beside it, in the same form: making and removing one never rewrites the user's file of data
// sources, and its removal is an unlink without a sync (one that comes back after a crash is
// dropped at the next start like every temporary source nobody uses). When there is no such
// file yet, the new one is synced by the durable writer: a copy of a URL logs in meanwhile and its
// transfer worker waits for that sync (through the request's journal, queued after it) before it
// changes anything at the destination.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/kt_err_handler.h"
#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_log.h"
#include "core/kt_stat.h"
#include "core/kt_sync_behind.h"
#include "model/kt_ds_cipher.h"
#include "model/kt_ds_fvrt.h"
#include "model/kt_ds_groups.h"
#include "model/kt_ds_lines.h"
#include "model/kt_ds_sources.h"
#include "model/kt_ds_tree.h"
#include "model/kt_protocol.h"

const char16_t KT_DsTree::kFileName[] = u"tarvex.ds";
const char16_t KT_DsTree::kTempFileName[] = u"tarvex.temp.ds";

namespace {

// The name earlier versions wrote; read when it is the only file there.
const char16_t kOldFileName[] = u"Tarvex.DS";
// The name of the root in files of the earlier product.
const char16_t kOldRootName[] = u"Korrin";
const char16_t kRootName[] = u"Tarvex";
// Keys of earlier versions, accepted and ignored.
const char16_t* const kObsoleteKeys[] = {u"USE_REST_GET", u"USE_REST_PUT", u"AUTH_CMDS"};

// A data source made for one request: it and everything below it go to the temporary file.
bool temporary_ds(const KT_DsTreeNode* node) {
    if (!KT_Protocols::find(node->type())) return false;
    const KT_FileManOpts* o = node->opts();
    return o && o->temporary();
}

bool write_line(KT_Storage& storage, const KT_String& text) {
    return text.write_utf8(storage) && storage.write("\n", 1) == 1;
}

// Takes the first texts reported to it.
class KT_ErrCapture : public KT_ErrHandler {
public:
    KT_String text;

protected:
    void process_err(unsigned char, const KT_String& t) override {
        if (text.empty()) text = t;
    }
};

bool is_space(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// A cursor over one line for the two line patterns.
class LineScan {
public:
    explicit LineScan(const KT_String& line) : v_(line.view()) {}
    void skip_space() {
        while (pos_ < v_.size() && is_space(v_[pos_])) ++pos_;
    }
    // The literal text at the cursor (white space before it skipped).
    bool literal(std::u16string_view word) {
        skip_space();
        if (v_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }
    // A run of characters without white space.
    std::u16string_view token() {
        skip_space();
        const std::size_t from = pos_;
        while (pos_ < v_.size() && !is_space(v_[pos_])) ++pos_;
        return v_.substr(from, pos_ - from);
    }
    std::u16string_view rest() {
        skip_space();
        return v_.substr(pos_);
    }

private:
    std::u16string_view v_;
    std::size_t pos_ = 0;
};

}  // namespace

// One parse of a data-source file's content into the tree.
class KT_DsFileParser {
public:
    // `temp`: the temporary file, read after the data-source file into the loaded tree.
    KT_DsFileParser(KT_DsTree& tree, KT_Informer* informer, KT_ErrHandler* err, bool temp = false)
        : tree_(tree), informer_(informer), err_(err), temp_(temp) {}

    bool run(KT_Stream& content);
    // The groups read without a layout of their own take the default, once every node the tree
    // will have at the start (the local computer among them) is in it.
    void settle_layouts() {
        for (KT_DsTreeNodeGrp* group : default_layouts_) group->use_default_layout(tree_);
        default_layouts_.clear();
    }
    // The parse failed at the password (cancelled, missing or wrong), not at the content.
    bool pass_failed() const { return pass_failed_; }
    const KT_String& error() const { return error_; }

private:
    bool fail(const KT_String& text) {
        error_ = lines_ ? lines_->error(text) : text;
        return false;
    }
    bool decipher(KT_Stream& content);
    bool line(const KT_String& text);
    bool set_line(const KT_String& text, bool& scanned);
    bool node_line(const KT_String& text);
    bool finish();
    std::unique_ptr<KT_DsTreeNode> make(const KT_String& word) const;

    KT_DsTree& tree_;
    KT_Informer* informer_;
    KT_ErrHandler* err_;
    bool temp_;
    KT_DsLines* lines_ = nullptr;
    std::unique_ptr<KT_DsTreeNode> pending_;
    KT_DsTreeNode* parent_ = nullptr;
    std::uint32_t pending_line_ = 0;  // the NODE line of the pending node
    bool keep_ = false;
    bool layout_read_ = false;  // the pending node read a layout of its own
    // The groups made without a layout of their own; they take the default once the file is read.
    std::vector<KT_DsTreeNodeGrp*> default_layouts_;
    bool pass_failed_ = false;
    KT_String error_;
};

bool KT_DsFileParser::run(KT_Stream& content) {
    if (!decipher(content)) return false;
    KT_DsLines lines(content, informer_);
    lines_ = &lines;
    KT_String text;
    bool ok = true;
    while (ok && lines.next(text)) {
        if (lines.too_long()) {
            ok = fail(u"the line is longer than any line of a data-source file may be");
        } else if (!text.empty() && text.data(0) != u'#') {
            ok = line(text);
        }
        lines.progress();
    }
    if (ok) ok = finish();
    if (!ok) default_layouts_.clear();
    pending_.reset();
    lines_ = nullptr;
    return ok;
}

bool KT_DsFileParser::decipher(KT_Stream& content) {
    if (KT_DsCipher::form(content) == KT_DS_FORM_PLAIN) return true;
    pass_failed_ = true;
    if (temp_) {
        // Written under the password the data-source file was just read with: nobody is asked
        // a second time.
        KT_String why;
        if (tree_.pass_.empty())
            return fail(u"the file is enciphered and the data-source file is not");
        if (!KT_DsCipher::decipher(content, tree_.pass_, why)) return fail(why);
        pass_failed_ = false;
        return true;
    }
    if (!informer_) return fail(u"the file is enciphered and nobody can be asked its password");
    KT_PassAsk ask;
    if (informer_->prompt(KT_String(), KT_ANS_YES, KT_ASK_DS_PASSWORD, &ask) != KT_ANS_YES)
        return fail(u"the password question was cancelled");
    const KT_DS_FORM form = KT_DsCipher::form(content);
    KT_String why;
    if (!KT_DsCipher::decipher(content, ask.pass, why)) return fail(why);
    pass_failed_ = false;
    // The data-source file takes the password for its later saves; an import keeps the tree's.
    if (!err_) {
        tree_.pass_ = ask.pass;
        tree_.kept_form_ = form;
    }
    return true;
}

bool KT_DsFileParser::line(const KT_String& text) {
    if (pending_) {
        bool scanned = false;
        if (!set_line(text, scanned)) return false;
        if (scanned) return true;
        if (!finish()) return false;
    }
    return node_line(text);
}

bool KT_DsFileParser::set_line(const KT_String& text, bool& scanned) {
    LineScan scan(text);
    if (!scan.literal(u"SET")) return true;
    const std::u16string_view key = scan.token();
    if (key.empty()) return true;
    scanned = true;
    if (key.size() > KT_DsTree::kMaxKey)
        return fail(KT_String::format_impl(u"the key is longer than %u characters",
                                           static_cast<unsigned>(KT_DsTree::kMaxKey)));
    const std::u16string_view raw = scan.rest();
    if (raw.size() > KT_DsTree::kMaxValue)
        return fail(KT_String::format_impl(u"the value is longer than %u characters",
                                           static_cast<unsigned>(KT_DsTree::kMaxValue)));
    const KT_String k(key);
    for (const char16_t* obsolete : kObsoleteKeys)
        if (k == obsolete) return true;
    const KT_String value = KT_String(raw).replace(KT_String(u"|"), KT_String(u"\r\n"), true);
    if (k == u"DISP_INFO") layout_read_ = true;
    if (pending_->load(k, value)) return true;
    // A favourite that cannot take its settings is left out; any other node stops the load.
    if (pending_->type() == KT_DS_NODE_FVRT) {
        keep_ = false;
        return true;
    }
    return fail(
        KT_String::format_impl(u"the setting \"%s\" of \"%s\" is not valid", k, pending_->name()));
}

bool KT_DsFileParser::node_line(const KT_String& text) {
    LineScan scan(text);
    std::u16string_view word;
    std::u16string_view path;
    if (scan.literal(u"NODE:") && scan.literal(u"TYPE") && scan.literal(u"=")) {
        word = scan.token();
        if (scan.literal(u"NAME") && scan.literal(u"=")) path = scan.rest();
    }
    if (word.empty() || path.empty()) return fail(u"a NODE line was expected");
    if (word.size() > KT_DsTree::kMaxKey || path.size() > KT_DsTree::kMaxValue)
        return fail(u"the NODE line is longer than allowed");
    KTTL::KT_ListVal<KT_String> names;
    if (!KT_String(path).parse(names, KT_String(u"|"), false) || names.list_count() == 0)
        return fail(u"the NODE line names no node");
    if (names.at(0) == kOldRootName) names.at(0) = kRootName;
    // A name with control characters is damage, not a name: it could not be written back.
    for (unsigned i = 0; i < names.list_count(); ++i)
        for (const char16_t c : names.at(i).view())
            if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
                return fail(u"the NODE line names a node with control characters");
    std::unique_ptr<KT_DsTreeNode> node = make(KT_String(word).trim().upper());
    if (!node) return fail(KT_String::format_impl(u"unknown node type \"%s\"", KT_String(word)));
    node->set_name(names.at(names.list_count() - 1));
    // The ancestors: the first is the root, each next a child of the one before.
    KT_DsTreeNode* parent = nullptr;
    const unsigned count = names.list_count() - 1;
    for (unsigned i = 0; i < count; ++i) {
        KT_DsTreeNode* next = nullptr;
        if (i == 0) {
            KT_DsTreeNode* root = tree_.root();
            if (root && root->name() == names.at(0)) next = root;
        } else {
            for (const auto& child : parent->list())
                if (child->name() == names.at(i)) next = child.get();
        }
        if (next) {
            parent = next;
            continue;
        }
        const KT_String missing =
            KT_String::format_impl(u"The parent folder \"%s\" doesn't exist.", names.at(i));
        if (temp_) {
            // Its folder went while the temporary file was not written (a crash between the
            // two files): the source is dropped, its settings read and skipped.
            KT_LogMan::singleton().log_format(
                KT_LOG_WARN, u"%s: %s The temporary data source \"%s\" was dropped.",
                KT_DsTree::temp_file_path(), lines_->error(missing), node->name());
            pending_ = std::move(node);
            layout_read_ = false;
            pending_line_ = lines_->number();
            parent_ = nullptr;
            keep_ = false;
            return true;
        }
        if (!err_) return fail(missing);
        err_->set_err(2, lines_->error(missing));
        if (!parent) parent = tree_.root();
        break;
    }
    pending_ = std::move(node);
    layout_read_ = false;
    pending_line_ = lines_->number();
    parent_ = parent;
    keep_ = true;
    return true;
}

bool KT_DsFileParser::finish() {
    if (!pending_) return true;
    std::unique_ptr<KT_DsTreeNode> node = std::move(pending_);
    if (!keep_) return true;
    if (err_) {
        // An import leaves the root and the groups below it as they are.
        if (!parent_ || parent_ == tree_.root()) return true;
        tree_.create_node(parent_, node.get(), err_);
        return true;
    }
    if (temp_ && parent_) {
        // Also in the data-source file (a crash between the writes of the two files while a
        // source moved to the temporary file): the data-source file's copy stays.
        for (const auto& child : parent_->list())
            if (child->type() == node->type() && child->name() == node->name()) return true;
    }
    KT_ErrCapture capture;
    if (KT_DsTreeNode* made = tree_.create(parent_, node.get(), 0, false, &capture)) {
        if (made->type() == KT_DS_NODE_GRP && !layout_read_)
            default_layouts_.push_back(static_cast<KT_DsTreeNodeGrp*>(made));
        return true;
    }
    // The error names the NODE line of the node that was refused.
    error_ = KT_DsLines::error(
        capture.text.empty() ? KT_String::format_impl(u"\"%s\" cannot be inserted", node->name())
                             : capture.text,
        pending_line_);
    return false;
}

std::unique_ptr<KT_DsTreeNode> KT_DsFileParser::make(const KT_String& word) const {
    static constexpr std::u16string_view kGroup = u"GROUP|";
    if (word == u"FAVORITE") return std::make_unique<KT_DsTreeNodeFvrt>();
    if (word == u"GROUP|DS") return std::make_unique<KT_DsTreeNodeGrpDs>();
    if (word == u"GROUP|FAVORITE") return std::make_unique<KT_DsTreeNodeGrpFvrt>();
    const std::u16string_view w = word.view();
    if (w.starts_with(kGroup)) {
        const KT_Protocol* p = KT_Protocols::find_word(KT_String(w.substr(kGroup.size())));
        return p && p->new_group ? p->new_group(&tree_) : nullptr;
    }
    const KT_Protocol* p = KT_Protocols::find_word(word);
    return p ? p->new_source() : nullptr;
}

// ---- KT_DsTree: the file ----------------------------------------------------------------------

KT_String KT_DsTree::file_path() {
    return KT_File::path(KT_PATH_USER_DATA, true) + kFileName;
}

KT_String KT_DsTree::temp_file_path() {
    return KT_File::path(KT_PATH_USER_DATA, true) + kTempFileName;
}

bool KT_DsTree::set_autosave(bool on) {
    const bool before = autosave_;
    autosave_ = on;
    return before;
}

bool KT_DsTree::create_node(KT_DsTreeNode* parent, const KT_DsTreeNode* node, KT_ErrHandler* err) {
    KT_DsTreeNode* made = create(parent, node, 0, true, err);
    if (made && err) {
        err->set_err(1,
                     made->type() == KT_DS_NODE_GRP ? u"The folder \"%s\" has been created."
                                                    : u"The data source \"%s\" has been created.",
                     made->name());
    }
    return made != nullptr;
}

bool KT_DsTree::load(KT_Stream& content, KT_Informer* informer, KT_ErrHandler* err) {
    if (!err) clear();
    KT_DsFileParser parser(*this, informer, err);
    const bool ok = parser.run(content);
    if (ok) parser.settle_layouts();
    last_error_ = ok ? KT_String() : parser.error();
    if (!ok && !err) clear();
    return ok;
}

namespace {

bool read_all(const KT_String& path, KT_Stream& content) {
    KT_File file(path, u"rb");
    if (!file.open()) return false;
    unsigned char block[4096];
    for (;;) {
        const std::size_t n = file.read(block, sizeof block, KT_TRANS_BINARY);
        if (n == 0) break;
        if (!content.append(block, n)) return false;
    }
    return true;
}

// Writes the bytes to a new private file beside `path` and renames it over `path`; the old file
// stays whole until the rename.
bool write_atomic(const KT_String& path, const KT_Stream& content) {
    const KT_String temp = path + u".new";
    KT_File file(temp, u"wb");
    file.set_private(true);
    KT_Stat st(file.open(), KT_STAT_AT);
    if (st && content.length())
        st = file.write(content.data(), content.length()) == content.length();
    if (st) st = std::fflush(file.stream()) == 0 && ::fsync(::fileno(file.stream())) == 0;
    file.close();
    std::error_code ec;
    if (st) {
        std::filesystem::rename(KT_File::native(temp), KT_File::native(path), ec);
        st = !ec;
    }
    if (!st) std::filesystem::remove(KT_File::native(temp), ec);
    return st;
}

// The temporary file when there is none yet: written beside `path` and renamed into place at
// once, its sync handed to the durable writer. Nothing another request relies on can be lost
// (there was no file); a power loss before the sync leaves at worst an unreadable file, which the
// next start sets aside, and the request that made it changed nothing yet (its worker waits for
// the sync). Returns the job's ticket, 0 when the file could not be written.
std::uint64_t write_new_behind(const KT_String& path, const KT_Stream& content) {
    const std::string temp = KT_File::native(path + u".new");
    const std::string target = KT_File::native(path);
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool ok = fd >= 0;
    const auto* p = content.data();
    std::size_t left = content.length();
    while (ok && left > 0) {
        const ssize_t w = ::write(fd, p, left);
        if (w < 0 && errno == EINTR) continue;
        ok = w > 0;
        if (ok) {
            p += w;
            left -= static_cast<std::size_t>(w);
        }
    }
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        if (fd >= 0) ::close(fd);
        (void)::unlink(temp.c_str());
        return 0;
    }
    return KT_SyncBehind::singleton().defer_sync(fd, false, u"file", path, path);
}

// A copy of an unreadable file beside it, under a name not used yet; returns that name.
KT_String keep_aside(const KT_String& path, const KT_Stream& content) {
    for (unsigned i = 0; i < 100; ++i) {
        const KT_String name =
            i ? KT_String::format_impl(u"%s.damaged.%u", path, i) : path + u".damaged";
        if (KT_File::exists(name)) continue;
        KT_File file(name, u"wb");
        file.set_private(true);
        if (!file.open()) return KT_String();
        if (content.length() && file.write(content.data(), content.length()) != content.length())
            return KT_String();
        KT_LogMan::singleton().log_format(
            KT_LOG_ERROR, u"The unreadable data-source file was copied to %s.", name);
        return name;
    }
    return KT_String();
}

}  // namespace

bool KT_DsTree::load(KT_Informer* informer) {
    const KT_String path = file_path();
    const KT_String backup = path + u".tmp";
    loaded_ = false;
    last_error_ = KT_String();
    damaged_copy_ = KT_String();
    // A save that stopped half-way left the previous file as the backup: it is the good one.
    if (KT_File::exists(backup)) {
        if ((KT_File::exists(path) && !KT_File::del(path, false)) ||
            !KT_File::rename(backup, path)) {
            last_error_ = u"the backup of an interrupted save could not be restored";
            return false;
        }
    }
    KT_String read_path = path;
    const KT_String old_path = KT_File::path(KT_PATH_USER_DATA, true) + kOldFileName;
    if (!KT_File::exists(path) && KT_File::exists(old_path)) read_path = old_path;
    KT_Stream content(4096);
    if (!read_all(read_path, content)) {
        last_error_ = KT_String::format_impl(u"%s cannot be read", read_path);
        return false;
    }
    const KT_DS_FORM form = KT_DsCipher::form(content);
    KT_Stream bytes(4096);
    KT_Stat st(bytes.append(content), KT_STAT_AT);
    KT_DsFileParser parser(*this, informer, nullptr);
    clear();
    if (st) st = parser.run(bytes);
    last_error_ = st ? KT_String() : parser.error();
    kept_.clear();
    if (!st) {
        clear();
        // The program cannot go on without its data sources: an error, not a warning.
        KT_LogMan::singleton().log_format(KT_LOG_ERROR, u"%s: %s", read_path, last_error_);
        if (!parser.pass_failed()) damaged_copy_ = keep_aside(read_path, content);
        return false;
    }
    // The plain bytes are kept: an unchanged tree is not written again.
    kept_form_ = form;
    kept_pass_ = pass_;
    st = kept_.append(bytes);
    if (st) st = create_defaults();
    if (st) parser.settle_layouts();
    if (st) load_temp();
    if (st) check_fvrts(root_.get());
    loaded_ = st;
    return st;
}

void KT_DsTree::load_temp() {
    const KT_String path = temp_file_path();
    temp_kept_.clear();
    temp_kept_form_ = KT_DS_FORM_PLAIN;
    temp_kept_pass_ = KT_String();
    temp_on_disk_ = KT_File::exists(path);
    if (!temp_on_disk_) return;
    KT_Stream content(4096);
    KT_Stream bytes(4096);
    KT_String error;
    if (!read_all(path, content) || !bytes.append(content)) {
        error = u"the file cannot be read";
    } else {
        const KT_DS_FORM form = KT_DsCipher::form(content);
        std::vector<KT_DsTreeNode*> made;
        made_ = &made;
        KT_DsFileParser parser(*this, nullptr, nullptr, true);
        const bool ok = parser.run(bytes);
        made_ = nullptr;
        if (ok) {
            temp_kept_form_ = form;
            temp_kept_pass_ = pass_;
            if (temp_kept_.append(bytes)) return;
            error = u"out of memory";
        } else {
            error = parser.error();
        }
        // The data-source file's nodes stay as they were read: what this file added goes again.
        KT_DsTreePath p;
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (path_of(*it, p)) remove(*it, false);
    }
    KT_LogMan::singleton().log_format(KT_LOG_ERROR, u"%s: %s", path, error);
    // Its temporary sources are lost to this run; the next save removes the file, so the bytes
    // are kept aside even for a password that does not open it.
    if (content.length()) (void)keep_aside(path, content);
}

bool KT_DsTree::save_plain(KT_Storage& storage, KT_DS_FILE_PART part) const {
    KT_Stat st(KT_STAT_INIT);
    std::function<bool(const KT_DsTreeNode*, const KT_String&, bool)> node_block;
    node_block = [&](const KT_DsTreeNode* node, const KT_String& parent_path, bool in_temp) {
        const KT_String word = node->save_type();
        if (node->name().empty() || word.empty()) return true;
        const KT_String path =
            parent_path.empty() ? node->name() : parent_path + u"|" + node->name();
        const bool temp = in_temp || temporary_ds(node);
        const bool wanted = part == KT_DS_FILE_ALL || (part == KT_DS_FILE_TEMP) == temp;
        if (wanted && (!write_line(storage, KT_String::format_impl(u"### Node definition: %s ###",
                                                                   node->name())) ||
                       !write_line(storage, KT_String::format_impl(u"NODE: TYPE = %s NAME = %s",
                                                                   word, path)) ||
                       !node->save(this, storage) || storage.write("\n", 1) != 1))
            return false;
        // The main file stops at a temporary source; the temporary file looks below every node.
        if (temp && part == KT_DS_FILE_MAIN) return true;
        for (const auto& child : node->list())
            if (!node_block(child.get(), path, temp)) return false;
        return true;
    };
    if (root_) st = node_block(root_.get(), KT_String(), false);
    return st;
}

bool KT_DsTree::save(KT_Storage& storage, bool text) const {
    if (!root_) return true;
    if (text) {
        std::function<bool(const KT_DsTreeNode*)> export_node = [&](const KT_DsTreeNode* node) {
            if (node->name().empty() || node->save_type().empty()) return true;
            if (node->type() != KT_DS_NODE_GRP && node->rdonly() != KT_DS_RDONLY_FIXED) {
                if (!node->save_txt(this, storage) || storage.write("\r\n", 2) != 2) return false;
            }
            for (const auto& child : node->list())
                if (!export_node(child.get())) return false;
            return true;
        };
        return export_node(root_.get());
    }
    if (pass_.empty()) return save_plain(storage, KT_DS_FILE_ALL);
    KT_Stream plain(4096);
    KT_Stream out(4096);
    KT_Stat st(save_plain(plain, KT_DS_FILE_ALL) && KT_DsCipher::encipher(plain, pass_, out),
               KT_STAT_AT);
    if (st) st = storage.write(out.data(), out.length()) == out.length();
    return st;
}

namespace {

// The bytes of a file of the tree: the plain form, or enciphered under the password.
bool file_bytes(const KT_Stream& plain, const KT_String& pass, KT_Stream& out) {
    return pass.empty() ? out.append(plain) : KT_DsCipher::encipher(plain, pass, out);
}

}  // namespace

bool KT_DsTree::save() {
    if (!loaded_) return true;
    KT_Stream plain(4096);
    KT_Stream temp(4096);
    KT_Stat st(save_plain(plain, KT_DS_FILE_MAIN) && save_plain(temp, KT_DS_FILE_TEMP), KT_STAT_AT);
    if (!st) return false;
    const KT_DS_FORM form = pass_.empty() ? KT_DS_FORM_PLAIN : KT_DS_FORM_V2;
    // The pending write of the temporary file ends before the file changes again; false when it
    // failed (its content is in doubt).
    const auto temp_written = [this] {
        KT_String why;
        const bool ok = KT_SyncBehind::singleton().wait(temp_ticket_, why);
        temp_ticket_ = 0;
        return ok;
    };
    // The temporary file first: a crash between the two writes while a source moves out of the
    // data-source file leaves it in both (the load keeps one), never in neither.
    if (temp.length() == 0) {
        if (temp_on_disk_) {
            (void)temp_written();
            // No sync: a file a crash brings back only holds sources the next start drops. It
            // is moved aside with its bytes overwritten and deleted at a later start
            // (KT_SyncBehind::retire): its deletion here would wait for the disk.
            st = KT_SyncBehind::retire(KT_File::path(KT_PATH_USER_DATA, false), kTempFileName,
                                       true);
            if (!st) return false;
            KT_SyncBehind::singleton().settled(temp_file_path());
            temp_on_disk_ = false;
            temp_kept_.clear();
        }
    } else if (!temp_on_disk_ || form != temp_kept_form_ || pass_ != temp_kept_pass_ ||
               !(temp == temp_kept_)) {
        (void)temp_written();
        KT_Stream out(4096);
        st = file_bytes(temp, pass_, out);
        // Synced (a restart after a power loss needs the source to resume its request). A new
        // file is synced behind: the request's journal is queued after it and its worker waits
        // for both. A file that holds other sources is replaced only once the new one is synced.
        if (st && temp_on_disk_) {
            st = write_atomic(temp_file_path(), out);
            if (st) KT_SyncBehind::singleton().settled(temp_file_path());
        } else if (st) {
            temp_ticket_ = write_new_behind(temp_file_path(), out);
            st = temp_ticket_ != 0;
        }
        if (!st) return false;
        temp_on_disk_ = true;
        temp_kept_.clear();
        st = temp_kept_.append(temp);
        temp_kept_form_ = form;
        temp_kept_pass_ = pass_;
        if (!st) return false;
    }
    if (form == kept_form_ && pass_ == kept_pass_ && plain == kept_) return true;
    st = temp_written();
    if (!st) return false;
    KT_Stream out(4096);
    st = file_bytes(plain, pass_, out);
    if (st) st = write_atomic(file_path(), out);
    if (!st) return false;
    kept_.clear();
    st = kept_.append(plain);
    kept_form_ = form;
    kept_pass_ = pass_;
    return st;
}

bool KT_DsTree::save(const KT_String& path, bool text) {
    KT_File file(path, u"wb");
    file.set_private(true);
    KT_Stat st(file.open(), KT_STAT_AT);
    if (st) st = save(file, text);
    return st;
}
