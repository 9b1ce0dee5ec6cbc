// KTTL linked lists: KT_SListVal (singly linked; the bucket of every hash map) and KT_DListVal
// (doubly linked), with their iterator. Both answer the whole KT_ListBase interface; insertion and
// removal never move other elements. The lists own their nodes; no locks.
#pragma once

#include <new>

#include "core/kttl_list.h"

namespace KTTL {

// Stores values in separately allocated nodes joined by next pointers, and in the doubly linked
// form by prev pointers as well. Adding and copying build a node with new_node and join it with
// link_after; removal finds a node with its predecessor and passes both to unlink. These steps are
// virtual, so the doubly linked list overrides the linking and the index walk and inherits the
// rest. head_, tail_ and count_ must change together, because appending trusts tail_ and the
// backward walk trusts count_.
template <class T>
struct KT_ListNode {
    KT_ListNode* next = nullptr;
    T value{};
    KT_ListNode* prev = nullptr;  // maintained by KT_DListVal only
};

template <class T>
class KT_SListVal : public KT_ListBase<T> {
public:
    using Node = KT_ListNode<T>;

    KT_SListVal() = default;
    KT_SListVal(const KT_SListVal& other) : KT_ListBase<T>(other) { copy_from(other); }
    KT_SListVal& operator=(const KT_SListVal& other) {
        // Without this test a self-assignment would free the nodes before copying them.
        if (this != &other) {
            clear();
            copy_from(other);
        }
        return *this;
    }
    ~KT_SListVal() override { delete_nodes(); }

    void clear() override { delete_nodes(); }

    bool append(const T& e) override {
        Node* n = new_node(e);
        bool ok = n != nullptr;
        // In an empty list tail_ is null and link_after puts the node at the head. A refused node
        // still belongs to this method.
        if (ok && !link_after(n, tail_)) {
            delete n;
            ok = false;
        }
        KT_Stat st(ok, KT_STAT_AT);
        return st;
    }

    // The index is not checked: an index past the end appends.
    bool insert_at(unsigned index, const T& e) override {
        Node* n = new_node(e);
        bool ok = n != nullptr;
        if (ok) {
            Node* prev = nullptr;
            // An index of 9 in a list of 3 becomes 3; node_and_prev then gives the tail as the
            // predecessor.
            if (index > this->count_) index = this->count_;
            node_and_prev(index, prev);
            if (!link_after(n, prev)) {
                delete n;
                ok = false;
            }
        }
        KT_Stat st(ok, KT_STAT_AT);
        return st;
    }

    bool remove(const T& e) override {
        Node* prev = nullptr;
        for (Node* n = head_; n; prev = n, n = n->next) {
            // Only the first equal element goes. The loop must end here, because unlink deletes
            // the node it stands on.
            if (this->is_equal(n->value, e)) return unlink(n, prev);
        }
        return false;
    }

    bool remove_at(unsigned index) override {
        Node* prev = nullptr;
        Node* n = node_and_prev(index, prev);
        return n ? unlink(n, prev) : false;
    }

    bool find(const T& e, T* copy_out = nullptr, unsigned* index_out = nullptr) const override {
        unsigned i = 0;
        for (const Node* n = head_; n; n = n->next, ++i) {
            if (this->is_equal(n->value, e)) {
                if (copy_out) *copy_out = n->value;
                if (index_out) *index_out = i;
                return true;
            }
        }
        return false;
    }

    T& at(unsigned index) override {
        // Past the end the result refers to placeholder_ and not to a node, so a value written
        // through it does not enter the list.
        Node* n = node_at(index);
        return n ? n->value : this->placeholder_;
    }
    const T& at(unsigned index) const override {
        const Node* n = const_cast<KT_SListVal*>(this)->node_at(index);
        return n ? n->value : this->placeholder_;
    }

    // A new unlinked node holding a copy of e, or null when memory ran out.
    virtual Node* new_node(const T& e) { return new (std::nothrow) Node{nullptr, e, nullptr}; }

    virtual Node* node_and_prev(unsigned index, Node*& prev) {
        if (index == 0) {
            prev = nullptr;
            return node_at(0);
        }
        prev = node_at(index - 1);
        return prev ? prev->next : nullptr;
    }

    virtual Node* node_at(unsigned index) {
        Node* n = head_;
        while (n && index--) n = n->next;
        return n;
    }

    virtual bool link_after(Node* n, Node* prev) {
        if (!n) return false;
        if (prev) {
            n->next = prev->next;
            prev->next = n;
        } else {
            n->next = head_;
            head_ = n;
        }
        if (!tail_ || !n->next) tail_ = n;
        ++this->count_;
        return true;
    }

    // prev must be the real predecessor of n, or null for the head; it is not checked, and a wrong
    // one would break the chain. n is freed here.
    virtual bool unlink(Node* n, Node* prev) {
        if (!n) return false;
        (prev ? prev->next : head_) = n->next;
        if (tail_ == n) tail_ = prev;
        --this->count_;
        delete n;
        return true;
    }

    Node* head() const { return head_; }
    Node* tail() const { return tail_; }

protected:
    void copy_from(const KT_SListVal& other) {
        for (const Node* n = other.head_; n; n = n->next) append(n->value);
    }
    void delete_nodes() {
        while (head_) {
            Node* n = head_;
            head_ = n->next;
            delete n;
        }
        tail_ = nullptr;
        this->count_ = 0;
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
};

template <class T>
class KT_DListVal : public KT_SListVal<T> {
public:
    using Node = KT_ListNode<T>;

    KT_DListVal() = default;
    // The base is built empty and the copy made here, because during the base constructor a
    // virtual call reaches KT_SListVal::link_after, which leaves prev null.
    KT_DListVal(const KT_DListVal& other) : KT_SListVal<T>() { this->copy_from(other); }
    KT_DListVal& operator=(const KT_DListVal& other) {
        KT_SListVal<T>::operator=(other);
        return *this;
    }

    // Walks from the nearer end.
    Node* node_at(unsigned index) override {
        if (index >= this->count_) return nullptr;
        // With 7 elements, index 3 is walked from the head; index 5 starts at the tail, element 6,
        // and takes one step back.
        if (index <= this->count_ / 2) return KT_SListVal<T>::node_at(index);
        Node* n = this->tail_;
        for (unsigned i = this->count_ - 1; i > index; --i) n = n->prev;
        return n;
    }

    bool link_after(Node* n, Node* prev) override {
        KT_Stat st(n != nullptr, KT_STAT_AT);
        if (!st) return false;
        KT_SListVal<T>::link_after(n, prev);
        // The base has already set n->next, so the node after n can now be pointed back at it.
        n->prev = prev;
        if (n->next) n->next->prev = n;
        return true;
    }

    bool unlink(Node* n, Node* prev) override {
        if (!n) return false;
        // This must come before the base call, which deletes n.
        if (n->next) n->next->prev = prev;
        return KT_SListVal<T>::unlink(n, prev);
    }
};

// Keeps plain pointers to the list and the current node, so the list must outlive it and the
// current node must not be removed before next() has moved on.
template <class T>
class KT_SListValIterator : public KT_ListBaseIterator<T> {
public:
    using Node = KT_ListNode<T>;

    explicit KT_SListValIterator(KT_SListVal<T>* list = nullptr)
        : list_(list), node_(list ? list->head() : nullptr) {}
    explicit KT_SListValIterator(KT_SListVal<T>& list) : KT_SListValIterator(&list) {}

    void reset() override { node_ = list_ ? list_->head() : nullptr; }
    bool at_end() const override { return !list_ || !node_; }
    void next() override {
        if (node_) node_ = node_->next;
    }
    T& current() override { return node_ ? node_->value : placeholder_; }

private:
    T placeholder_{};
    KT_SListVal<T>* list_;
    Node* node_;
};

}  // namespace KTTL
