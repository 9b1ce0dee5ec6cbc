/*
 * Builds a sorted list of the tree nodes that fit a description and, on request, appends a new
 * data source made from the same description. The search walks the tree once, tests each node
 * below the root and hands the matches to the list, which orders them and takes a use of the
 * manager behind a running instance. The same walk notes the node at the described place, whose
 * settings then seed the new data source. Entries for existing nodes hold plain pointers into the
 * tree, so those nodes must outlive the list's contents, and clearing returns the uses before the
 * entries go.
 */
#include "model/kt_ds_info.h"

#include <algorithm>
#include <functional>

#include "core/kt_stat.h"
#include "model/kt_ds_fvrt.h"
#include "model/kt_ds_groups.h"
#include "model/kt_ds_pool.h"
#include "model/kt_ds_sources.h"
#include "model/kt_ds_tree.h"
#include "model/kt_protocol.h"

KT_DsTreeNodeInfo::~KT_DsTreeNodeInfo() = default;

// Works once and only for a new data source: the second call finds the copy already moved out and
// gives null. The entry stays in its list with a null original, which `clear` tolerates.
std::unique_ptr<KT_DsTreeNode> KT_DsTreeNodeInfo::release_new() {
    if (!new_node_) return nullptr;
    orig_ = nullptr;
    return std::move(copy_);
}

KT_DS_NODE_TYPE KT_DsTreeNodeInfo::type() const {
    if (copy_) return copy_->type();
    return orig_ ? orig_->type() : KT_DS_NODE_NONE;
}

// An entry without an original, such as one already released, equals nothing, not even itself.
bool KT_DsTreeNodeInfo::operator==(const KT_DsTreeNodeInfo* o) const {
    if (!o || !orig_ || !o->orig_) return false;
    const KT_FileManId a = orig_->id();
    const KT_FileManId b = o->orig_->id();
    return new_node_ == o->new_node_ && a.type() == b.type() && orig_->name() == o->orig_->name() &&
           a.impl() == b.impl();
}

// A null original on either side gives false both ways, so such entries count as equivalent in the
// ordering. New entries sort last, which lets `select` prefer an existing match.
bool KT_DsTreeNodeInfo::operator<(const KT_DsTreeNodeInfo* o) const {
    if (!o || !orig_ || !o->orig_) return false;
    if (new_node_ != o->new_node_) return !new_node_;
    const KT_FileManId a = orig_->id();
    const KT_FileManId b = o->orig_->id();
    if (a.type() != b.type()) return a.type() < b.type();
    const int by_name = orig_->name().compare(o->orig_->name(), true);
    if (by_name != 0) return by_name < 0;
    return a.impl() > b.impl();
}

KT_DsTreeInfo::~KT_DsTreeInfo() {
    clear();
}

bool KT_DsTreeInfo::add(std::unique_ptr<KT_DsTreeNodeInfo> entry) {
    if (!entry || !entry->orig()) return false;
    const KT_FileManId id = entry->orig()->id();
    // The use is taken before the insertion, so a listed entry with a running manager always has
    // one for `clear` to return.
    if (id.valid_man()) {
        KT_DsPool* pool = KT_DsPool::get();
        if (!pool || !pool->use_man(id, true)) return false;
    }
    // The upper bound puts an entry behind its equivalents, so equal matches keep the order in
    // which the walk found them.
    const auto at = std::upper_bound(entries_.begin(), entries_.end(), entry,
                                     [](const auto& a, const auto& b) { return *a < b.get(); });
    entries_.insert(at, std::move(entry));
    return true;
}

void KT_DsTreeInfo::clear() {
    KT_DsPool* pool = KT_DsPool::get();
    for (const auto& e : entries_) {
        // The identity is read through the original, so the uses must be returned before the
        // entries are deleted, and the tree nodes must still exist here.
        const KT_FileManId id = e->orig() ? e->orig()->id() : KT_FileManId();
        if (pool && id.valid_man()) pool->use_man(id, false);
    }
    const bool had = !entries_.empty();
    entries_.clear();
    named_ = nullptr;
    // Runs after the uses are back and the entries are gone, so that managers held only by this
    // list can be closed. An empty list has returned nothing and skips it.
    if (pool && had) pool->delete_zombies();
}

KT_DsTreeNodeInfo* KT_DsTreeInfo::select_place() const {
    KT_DsTreeNodeInfo* made = nullptr;
    for (const auto& e : entries_) {
        if (e->new_node()) {
            // Remembered rather than returned, because an entry for the named node takes
            // precedence over the new one.
            if (!made) made = e.get();
        } else if (named_ && e->orig() == named_) {
            return e.get();
        }
    }
    return made;
}

KT_FileManId KT_DsTreeInfo::find_man() const {
    for (const auto& e : entries_) {
        const KT_FileManId id = e->orig()->id();
        if (id.valid_man()) return id;
    }
    return entries_.empty() ? KT_FileManId() : entries_[0]->orig()->id();
}

// ---- the lookup ---------------------------------------------------------------------------------

namespace {

// The word of the protocol's group in a place of the tree ("FTP"); null without a group.
const char16_t* group_word(KT_DS_NODE_TYPE type) {
    const KT_Protocol* p = KT_Protocols::find(type);
    return p && p->group_name ? p->word : nullptr;
}

bool same_text(const KT_String& a, const KT_String& b) {
    return a.trim().compare(b.trim(), false) == 0;
}

// A new data source of a server protocol; null for another kind.
std::unique_ptr<KT_DsTreeNode> new_source(KT_DS_NODE_TYPE type) {
    const KT_Protocol* p = KT_Protocols::find(type);
    return p && p->can(KT_PROTO_CAP_SERVER) ? p->new_source() : nullptr;
}

// The password stored in a data source's parameters.
KT_String stored_pass(const KT_DsTreeNode* node) {
    // The node must not be null; a node without parameters yields an empty password.
    const KT_FileManParams* p = node->params();
    return p ? p->ldata().pass() : KT_String();
}

}  // namespace

// Splits the name into location and last part, walks the tree for matches, then optionally makes
// the new data source. Finding no match is still success; false means that the name did not parse
// or the new entry was refused.
bool KT_DsTree::get_info(KT_DsTreeInfo& info, KT_DS_NODE_TYPE type, const KT_String& server,
                         KT_LoginData* ldata, std::uint16_t flags, const KT_String& name) const {
    info.clear();
    KTTL::KT_ListVal<KT_String> parts;
    if (!name.parse(parts, KT_String(u"|"), false)) return false;
    KT_String new_name;
    KT_String location;
    for (unsigned i = 0; i < parts.list_count(); ++i) {
        // The last part becomes the name and the earlier ones the location: "a|b|c" gives the
        // location "a|b" and the name "c".
        if (i + 1 == parts.list_count()) {
            new_name = parts.at(i);
        } else {
            if (!location.empty()) location += u"|";
            location += parts.at(i);
        }
    }
    // The place as the walk below spells a node's: each name once, closed by "|" ("a|b|" and
    // "a|b" name the same place).
    const KT_String place = location.empty() ? new_name : location + u"|" + new_name;
    const KT_DsTreeNode* named = nullptr;
    if (!(flags & KT_DS_INFO_NO_SEARCH) && root_) {
        const KT_String user = ldata ? ldata->user().trim() : KT_String();
        // For the word "FTP" and the place "a|b" this becomes "FTP|a|b|", the form the walk
        // builds. It stays empty without a place or a group word, and then no node is named.
        KT_String wanted;
        if (!place.empty() && group_word(type))
            wanted = KT_String(group_word(type)) + u"|" + place + u"|";
        // The targets of the favourites, for searches of favourites.
        std::vector<KT_FileManId> targets;
        // Collected once before the walk, so that each visited node is only compared with a ready
        // list.
        if (type == KT_DS_NODE_FVRT) {
            if (const KT_DsTreeNode* favs = find(KT_DS_NODE_FVRT, true)) {
                std::function<void(const KT_DsTreeNode*)> collect = [&](const KT_DsTreeNode* n) {
                    if (n->type() == KT_DS_NODE_FVRT)
                        targets.push_back(static_cast<const KT_DsTreeNodeFvrt*>(n)->id_ref());
                    for (const auto& c : n->list()) collect(c.get());
                };
                collect(favs);
            }
        }
        std::function<void(KT_DsTreeNode*, const KT_String&)> visit =
            [&](KT_DsTreeNode* node, const KT_String& parent_loc) {
                // An instance adds no name of its own and shares its parent's location, so a place
                // in the tree reads the same with or without running instances.
                const KT_String loc = node->type() == KT_DS_NODE_MAN_INST
                                          ? parent_loc
                                          : parent_loc + node->name() + u"|";
                if (!wanted.empty() && same_text(loc, wanted)) named = node;
                bool match = node->type() != KT_DS_NODE_GRP || (flags & KT_DS_INFO_GROUPS);
                const KT_FileManId id = node->id();
                if (match) {
                    switch (type) {
                        case KT_DS_NODE_NONE:
                            match = node->type() != KT_DS_NODE_FVRT;
                            break;
                        case KT_DS_NODE_GRP:
                            match = false;
                            break;
                        case KT_DS_NODE_FVRT:
                            match = std::any_of(targets.begin(), targets.end(), [&](const auto& t) {
                                return t == KT_FileManId(id, 0);
                            });
                            break;
                        // Here the server text holds a place, compared with the whole location
                        // including the closing "|". That is why the server comparison below
                        // leaves this type out.
                        case KT_DS_NODE_TVX:
                            match = same_text(loc, server);
                            break;
                        default:
                            match = id.type() == type;
                            // Both sides are reduced to yes or no: a subtype of 2 matches with the
                            // secure flag and fails without it, while a subtype of 0 does the
                            // opposite.
                            if (match && KT_Protocols::can(type, KT_PROTO_CAP_SECURE_ID))
                                match = (id.subtype() != 0) == ((flags & KT_DS_INFO_SECURE) != 0);
                            break;
                    }
                }
                // An empty server text accepts any server unless the flag asks for the comparison;
                // then only nodes with an empty server pass.
                if (match && type != KT_DS_NODE_TVX &&
                    (!server.empty() || (flags & KT_DS_INFO_SRV)))
                    match = same_text(server, node->srv());
                if (match && !user.empty()) match = user == node->usr().trim();
                if (match && (flags & KT_DS_INFO_NO_INST))
                    match = node->type() != KT_DS_NODE_MAN_INST;
                if (match) match = node->visible();
                if (match) {
                    std::unique_ptr<KT_DsTreeNode> copy;
                    if (flags & KT_DS_INFO_COPY) {
                        // Cloned without a tree, so the copy keeps its stored settings and no
                        // inherited values are written into it.
                        copy = node->clone(nullptr);
                        copy->set_crlocation(loc);
                    }
                    // An instance whose manager is gone is left out.
                    (void)info.add(std::make_unique<KT_DsTreeNodeInfo>(node, std::move(copy)));
                }
                // Children are visited even when their parent did not match, so a group that is
                // left out does not hide the data sources in it.
                for (const auto& child : node->list()) visit(child.get(), loc);
            };
        // The walk starts below the root, whose name is therefore in no location; paths begin with
        // the name of a direct child.
        for (const auto& child : root_->list()) visit(child.get(), KT_String());
    }
    info.set_named(named);
    if (!(flags & KT_DS_INFO_NEW)) return true;
    std::unique_ptr<KT_DsTreeNode> made = new_source(type);
    if (!made) return true;
    if (named) {
        // Must come first: the description, the name and the options set below override what is
        // copied here.
        made->assign(named);
        // The stored password goes only to the same server and user it was stored for.
        if ((flags & KT_DS_INFO_PASS) && ldata && same_text(server, named->srv()) &&
            ldata->user().trim() == named->usr().trim())
            ldata->set_pass(stored_pass(named));
    }
    made->describe(server, ldata, (flags & KT_DS_INFO_SECURE) != 0);
    made->opts()->set_temporary((flags & KT_DS_INFO_TEMP) != 0);
    // Without a name the server text serves as one. `set_name` drops any "|", so the name cannot
    // split into two places.
    made->set_name(new_name.empty() ? server : new_name);
    made->set_crlocation(location);
    if (flags & KT_DS_INFO_RDONLY) made->opts()->set_rdonly(true);
    return info.add(std::make_unique<KT_DsTreeNodeInfo>(std::move(made)));
}
