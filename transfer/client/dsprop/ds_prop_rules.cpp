#include "transfer/client/dsprop/ds_prop_rules.h"

#include <array>
#include <charconv>

#include "facade/kt_view_ds.h"
#include "facade/kt_view_options.h"

namespace tarvex {

namespace {

struct SheetRow {
    DsSheetKind kind;
    std::string_view page_key;
    std::string_view help_topic;
};

constexpr std::array<SheetRow, 8> kSheets{{
    {.kind = DsSheetKind::Std, .page_key = "DsTreePg(Std)", .help_topic = "html\\dspropstd.htm"},
    {.kind = DsSheetKind::Ftp, .page_key = "DsTreePg(Ftp)", .help_topic = "html\\dspropftp.htm"},
    {.kind = DsSheetKind::Sftp, .page_key = "DsTreePg(Sftp)", .help_topic = "html\\dspropsftp.htm"},
    {.kind = DsSheetKind::Http, .page_key = "DsTreePg(Http)", .help_topic = "html\\dsprophttp.htm"},
    {.kind = DsSheetKind::GrpFtp,
     .page_key = "DsTreePg(GrpFtp)",
     .help_topic = "html\\dspropftp.htm"},
    {.kind = DsSheetKind::GrpSftp,
     .page_key = "DsTreePg(GrpSftp)",
     .help_topic = "html\\dspropsftp.htm"},
    {.kind = DsSheetKind::GrpHttp,
     .page_key = "DsTreePg(GrpHttp)",
     .help_topic = "html\\dsprophttp.htm"},
    {.kind = DsSheetKind::GrpDs,
     .page_key = "DsTreePg(GrpDs)",
     .help_topic = "html\\dspropmain.htm"},
}};

const SheetRow* RowOf(DsSheetKind kind) {
    for (const SheetRow& row : kSheets) {
        if (row.kind == kind) return &row;
    }
    return nullptr;
}

template <class N>
bool Is(const KT_DsTreeNode* node) {
    return dynamic_cast<const N*>(node) != nullptr;
}

DsSheetKind GroupKindOf(const KT_DsTreeNodeGrp& group) {
    switch (group.type_grp()) {
        case KT_DS_NODE_FTP:
            return Is<KT_DsTreeNodeGrpFtp>(&group) ? DsSheetKind::GrpFtp : DsSheetKind::None;
        case KT_DS_NODE_SFTP:
            return Is<KT_DsTreeNodeGrpSftp>(&group) ? DsSheetKind::GrpSftp : DsSheetKind::None;
        case KT_DS_NODE_HTTP:
            return Is<KT_DsTreeNodeGrpHttp>(&group) ? DsSheetKind::GrpHttp : DsSheetKind::None;
        case KT_DS_NODE_GRP_DS:
            return Is<KT_DsTreeNodeGrpDs>(&group) ? DsSheetKind::GrpDs : DsSheetKind::None;
        default:
            return DsSheetKind::None;
    }
}

}  // namespace

DsSheetKind SheetKindOf(const KT_DsTreeNode* node) {
    if (node == nullptr) return DsSheetKind::None;
    switch (node->type()) {
        case KT_DS_NODE_STD:
            return Is<KT_DsTreeNodeStd>(node) ? DsSheetKind::Std : DsSheetKind::None;
        case KT_DS_NODE_FTP:
            return Is<KT_DsTreeNodeFtp>(node) ? DsSheetKind::Ftp : DsSheetKind::None;
        case KT_DS_NODE_SFTP:
            return Is<KT_DsTreeNodeSftp>(node) ? DsSheetKind::Sftp : DsSheetKind::None;
        case KT_DS_NODE_HTTP:
            return Is<KT_DsTreeNodeHttp>(node) ? DsSheetKind::Http : DsSheetKind::None;
        case KT_DS_NODE_GRP: {
            const KT_DsTreeNodeGrp* group = KT_DsTreeNodeGrp::of(node);
            return group ? GroupKindOf(*group) : DsSheetKind::None;
        }
        default:
            return DsSheetKind::None;
    }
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
