// What the data-source fuzz targets share: a tree whose parser and readers they can reach, a
// stand-in for the file-manager pool, and an informer that answers the password question.
#pragma once

#include <cstdlib>

#include "core/kt_informer.h"
#include "model/kt_ds_pool.h"
#include "model/kt_ds_tree.h"

class FuzzTree : public KT_DsTree {
public:
    FuzzTree() : KT_DsTree(nullptr) {}
    using KT_DsTree::create_defaults;
    using KT_DsTree::load;
    using KT_DsTree::save_plain;

    // The tree in the file's plain form.
    std::string text() const {
        KT_Stream out(4096);
        if (!save_plain(out, KT_DS_FILE_ALL)) std::abort();
        return std::string(
            reinterpret_cast<const char*>(out.data() ? out.data()
                                                     : reinterpret_cast<const unsigned char*>("")),
            out.length());
    }
};

class FuzzPool : public KT_DsPool {
public:
    explicit FuzzPool(const KT_DsTreeView* tree) : tree_(tree) { KT_DsPool::set(this); }
    ~FuzzPool() override { KT_DsPool::set(nullptr); }
    void set_tree(const KT_DsTreeView* tree) { tree_ = tree; }
    const KT_DsTreeView* tree() const override { return tree_; }

private:
    const KT_DsTreeView* tree_;
};

class FuzzInformer : public KT_Informer {
public:
    FuzzInformer() : KT_Informer(false) {}
    KT_ANS prompt(const KT_String&, KT_ANS, KT_ASK kind, void* params) override {
        if (kind == KT_ASK_DS_PASSWORD) static_cast<KT_PassAsk*>(params)->pass = u"pw";
        return KT_ANS_YES;
    }
};
