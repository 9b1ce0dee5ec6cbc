#include "transfer/client/dsprop/ds_prop_rules.h"

#include <array>
#include <charconv>

#include "facade/kt_view_ds.h"
#include "facade/kt_view_options.h"

namespace tarvex {

namespace {

// The client's sheet of each protocol's data sources and groups, found by the protocol's kind;
// the root group's sheet is the application options.
struct SheetRow {
    DsSheetKind kind;
    KT_DS_NODE_TYPE type;  // the protocol's kind; a group's row: the group's kind
    bool group;
    std::string_view page_key;
    std::string_view help_topic;
};

constexpr std::array<SheetRow, 8> kSheets{{
    {.kind = DsSheetKind::Std,
     .type = KT_DS_NODE_STD,
     .group = false,
     .page_key = "DsTreePg(Std)",
     .help_topic = "html\\dspropstd.htm"},
    {.kind = DsSheetKind::Ftp,
     .type = KT_DS_NODE_FTP,
     .group = false,
     .page_key = "DsTreePg(Ftp)",
     .help_topic = "html\\dspropftp.htm"},
    {.kind = DsSheetKind::Sftp,
     .type = KT_DS_NODE_SFTP,
     .group = false,
     .page_key = "DsTreePg(Sftp)",
     .help_topic = "html\\dspropsftp.htm"},
    {.kind = DsSheetKind::Http,
     .type = KT_DS_NODE_HTTP,
     .group = false,
     .page_key = "DsTreePg(Http)",
     .help_topic = "html\\dsprophttp.htm"},
    {.kind = DsSheetKind::GrpFtp,
     .type = KT_DS_NODE_FTP,
     .group = true,
     .page_key = "DsTreePg(GrpFtp)",
     .help_topic = "html\\dspropftp.htm"},
    {.kind = DsSheetKind::GrpSftp,
     .type = KT_DS_NODE_SFTP,
     .group = true,
     .page_key = "DsTreePg(GrpSftp)",
     .help_topic = "html\\dspropsftp.htm"},
    {.kind = DsSheetKind::GrpHttp,
     .type = KT_DS_NODE_HTTP,
     .group = true,
     .page_key = "DsTreePg(GrpHttp)",
     .help_topic = "html\\dsprophttp.htm"},
    {.kind = DsSheetKind::GrpDs,
     .type = KT_DS_NODE_GRP_DS,
     .group = true,
     .page_key = "DsTreePg(GrpDs)",
     .help_topic = "html\\dspropmain.htm"},
}};

const SheetRow* RowOf(DsSheetKind kind) {
    for (const SheetRow& row : kSheets) {
        if (row.kind == kind) return &row;
    }
    return nullptr;
}

const SheetRow* RowOf(KT_DS_NODE_TYPE type, bool group) {
    for (const SheetRow& row : kSheets) {
        if (row.type == type && row.group == group) return &row;
    }
    return nullptr;
}

// Whether the node is of the class its kind names: the protocol's descriptor answers for the
// protocols, the root group is the one class of its kind.
bool FitsClass(const KT_DsTreeNode* node, KT_DS_NODE_TYPE type, bool group) {
    if (type == KT_DS_NODE_GRP_DS) return dynamic_cast<const KT_DsTreeNodeGrpDs*>(node) != nullptr;
    const KT_Protocol* protocol = KT_Protocols::find(type);
    if (protocol == nullptr) return false;
    const auto fits = group ? protocol->is_group : protocol->is_source;
    return fits != nullptr && fits(node);
}

}  // namespace

DsSheetKind SheetKindOf(const KT_DsTreeNode* node) {
    if (node == nullptr) return DsSheetKind::None;
    const KT_DsTreeNodeGrp* group = KT_DsTreeNodeGrp::of(node);
    const KT_DS_NODE_TYPE type = group ? group->type_grp() : node->type();
    const SheetRow* row = RowOf(type, group != nullptr);
    return row && FitsClass(node, type, row->group) ? row->kind : DsSheetKind::None;
}

std::string_view PageKeyOf(DsSheetKind kind) {
    const SheetRow* row = RowOf(kind);
    return row ? row->page_key : std::string_view();
}

std::string_view HelpTopicOf(DsSheetKind kind) {
    const SheetRow* row = RowOf(kind);
    return row ? row->help_topic : std::string_view();
}

std::unique_ptr<KT_FileManOpts> DefaultOptsOf(const KT_DsTreeNode* node) {
    if (node == nullptr) return nullptr;
    KT_DS_NODE_TYPE kind = node->type();
    if (const KT_DsTreeNodeGrp* group = KT_DsTreeNodeGrp::of(node)) kind = group->type_grp();
    const KT_Protocol* protocol = KT_Protocols::find(kind);
    return protocol ? protocol->new_opts() : nullptr;
}

DsRecordInView RecordInView(bool load_defaults, bool inheriting, bool has_parent) {
    if (load_defaults) return DsRecordInView::Default;
    if (inheriting && has_parent) return DsRecordInView::Parent;
    return DsRecordInView::Own;
}

bool IsInheriting(const KT_DsTreeNode* node, const KT_DsTreeNode* parent_grp, std::uint16_t bit) {
    return node != nullptr && parent_grp != nullptr && bit != 0 && node->iparams(bit);
}

std::optional<std::int64_t> ParseInRange(std::string_view text, DsFieldRange range) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < range.min || value > range.max) return std::nullopt;
    return value;
}

std::string RangeMessage(DsFieldRange range) {
    return "Please enter an integer between " + std::to_string(range.min) + " and " +
           std::to_string(range.max) + ".";
}

}  // namespace tarvex
