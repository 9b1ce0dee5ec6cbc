/*
 * Decides which option record a property page works on and turns the text of a numeric field into
 * a checked value. The functions keep no state: the result of IsInheriting fits the `inheriting`
 * argument of RecordInView, and RangeMessage takes the same range that made ParseInRange refuse a
 * text.
 */
#include "transfer/client/dsprop/ds_prop_rules.h"

#include <charconv>

#include "facade/kt_view_ds.h"
#include "facade/kt_view_options.h"

namespace tarvex {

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
    // from_chars stops without an error at the first character it cannot use, so "12a" yields 12
    // with `end` at the "a"; comparing `end` with the end of the text refuses it.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < range.min || value > range.max) return std::nullopt;
    return value;
}

std::string RangeMessage(DsFieldRange range) {
    return "Please enter an integer between " + std::to_string(range.min) + " and " +
           std::to_string(range.max) + ".";
}

}  // namespace tarvex
