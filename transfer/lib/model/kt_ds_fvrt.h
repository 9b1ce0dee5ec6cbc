// Favourites and running instances. A favourite is a named reference to another node (a data
// source, a group or a running instance), stored by the identity of its target. An instance node
// shows a running file manager below its data source; it is never stored.
#pragma once

#include "core/kt_export.h"
#include "model/kt_ds_node.h"
#include "model/kt_fman_opts.h"

class KT_API KT_DsTreeNodeFvrt : public KT_DsTreeNode {
public:
    KT_DsTreeNodeFvrt() = default;
    explicit KT_DsTreeNodeFvrt(const KT_FileManId& target) : target_(target) {}

    const KT_FileManId& id_ref() const { return target_; }
    void set_id_ref(const KT_FileManId& target) { target_ = target; }
    // A favourite of a running instance (made by the tree, never stored).
    bool is_inst() const { return target_.valid_man(); }

    KT_DS_NODE_TYPE type() const override { return KT_DS_NODE_FVRT; }
    bool fvrt() const override { return true; }
    KT_String save_type() const override { return is_inst() ? KT_String() : u"FAVORITE"; }
    KT_DS_NODE_RDONLY rdonly() const override {
        return is_inst() ? KT_DS_RDONLY_FIXED : KT_DS_RDONLY_NO;
    }
    bool valid_prop() const override { return !is_inst(); }
    bool visible() const override;
    // The target's type in the high byte and 8 in the low one, the target's texts and instance.
    KT_FileManId id() const override;
    KT_String info() const override { return info_with(u"The local machine."); }
    std::unique_ptr<KT_DsTreeNode> clone(const KT_DsTreeView* tree) const override;
    bool assign(const KT_DsTreeNode* source) override;
    // The common keys and FAVORITE_REF: the target's binary form in hexadecimal.
    bool save(const KT_DsTreeView* tree, KT_Storage& storage) const override;
    bool load(const KT_String& key, const KT_String& value) override;

private:
    KT_FileManId target_;
};

class KT_API KT_DsTreeNodeManInst : public KT_DsTreeNode {
public:
    KT_DsTreeNodeManInst(const KT_FileManId& id, const KT_FileManOpts& opts)
        : opts_(opts), id_(id) {}

    // The data source's identity changed: the instance keeps its number.
    void updt_id(const KT_DsId& id) { id_ = KT_FileManId(id, id_.impl()); }

    KT_DS_NODE_TYPE type() const override { return KT_DS_NODE_MAN_INST; }
    KT_FileManId id() const override { return id_; }
    const KT_FileManOpts* opts() const override { return &opts_; }
    KT_FileManOpts* opts() override { return &opts_; }
    KT_String srv() const override { return id_.name2(); }
    KT_DS_NODE_RDONLY rdonly() const override {
        return visible() ? KT_DS_RDONLY_SHOWN : KT_DS_RDONLY_NO;
    }
    bool visible() const override;
    bool valid_prop() const override { return false; }
    // The name, a blank and "#" with the instance number.
    KT_String disp_name() const override { return name() + u" " + KT_String(id_); }
    // The data source's description and the number of requests that use the manager.
    KT_String info() const override;
    std::unique_ptr<KT_DsTreeNode> clone(const KT_DsTreeView* tree) const override;
    bool assign(const KT_DsTreeNode* source) override;

private:
    KT_FileManOpts opts_;
    KT_FileManId id_;
};
