#include "requests/kt_trans_family.h"

#include <algorithm>

#include "requests/kt_file_req.h"

std::mutex& KT_TransFamily::lock() {
    static std::mutex l;
    return l;
}

void KT_TransFamily::fam_set_parent(KT_TransFamily* parent) {
    std::lock_guard g(lock());
    if (parent_ == parent) return;
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent) parent->children_.push_back(this);
}

bool KT_TransFamily::fam_has_parent() const {
    std::lock_guard g(lock());
    return parent_ != nullptr;
}

KT_FileReq* KT_TransFamily::fam_parent_req() const {
    std::lock_guard g(lock());
    return parent_ ? &parent_->self_ : nullptr;
}

KT_FileReq& KT_TransFamily::fam_root() {
    std::lock_guard g(lock());
    KT_TransFamily* at = this;
    while (at->parent_) at = at->parent_;
    return at->self_;
}

bool KT_TransFamily::fam_parent_is(std::uint32_t id) const {
    if (id == 0) return false;
    std::lock_guard g(lock());
    return parent_ && parent_->self_.id() == id;
}

std::uint32_t KT_TransFamily::fam_usage() const {
    std::lock_guard g(lock());
    const KT_TransFamily* at = this;
    while (at->parent_) at = at->parent_;
    return at->usage_;
}

bool KT_TransFamily::fam_can_retry(bool& own) {
    KT_FileReq* parent = fam_parent_req();
    own = parent == nullptr;
    if (own || parent->can_retry()) return true;
    self_.set_skipped(KT_REQ_SKIP_ERRORS);
    return false;
}

void KT_TransFamily::fam_count(int delta) {
    std::lock_guard g(lock());
    KT_TransFamily* at = this;
    while (at->parent_) at = at->parent_;
    if (delta > 0)
        ++at->usage_;
    else if (at->usage_ > 0)
        --at->usage_;
}

void KT_TransFamily::fam_reset_usage() {
    std::lock_guard g(lock());
    usage_ = 0;
}

void KT_TransFamily::fam_release_children() {
    std::lock_guard g(lock());
    release_children_locked();
}

std::vector<KT_TransFamily*> KT_TransFamily::fam_tree_locked() {
    std::vector<KT_TransFamily*> tree{this};
    for (std::size_t i = 0; i < tree.size(); ++i)
        tree.insert(tree.end(), tree[i]->children_.begin(), tree[i]->children_.end());
    return tree;
}

void KT_TransFamily::release_children_locked() {
    for (KT_TransFamily* child : children_) {
        child->parent_ = nullptr;
        child->self_.set_del_forced(true, false, false);
        child->self_.req_proc();
    }
    children_.clear();
}

void KT_TransFamily::fam_leave(const std::function<void(KT_TransFamily& parent)>& unbind) {
    std::lock_guard g(lock());
    if (parent_) {
        if (unbind) unbind(*parent_);
        std::erase(parent_->children_, this);
        parent_ = nullptr;
    }
    // The children go with their parent: each is released for removal.
    release_children_locked();
}
