// A trust store in memory for the tests of deleting entries: its saves can be made to fail.
#pragma once

#include <vector>

#include "core/kt_trust.h"

namespace options_test {

class FakeStore : public KT_CKMan {
public:
    void Put(std::uint32_t id, const char16_t* name, const char16_t* d1, const char16_t* d2) {
        list_.emplace_back(id, KT_String(name), KT_String(d1), KT_String(d2));
    }
    unsigned entries() const override { return static_cast<unsigned>(list_.size()); }
    const KT_CKEntry& at(unsigned index) const override { return list_.at(index); }
    bool del(unsigned index) override {
        if (index >= list_.size()) return false;
        list_.erase(list_.begin() + index);
        return true;
    }
    bool add(KT_Storage&) override { return false; }
    bool load() override { return true; }
    bool save() override {
        ++saves;
        return save_ok;
    }

    bool save_ok = true;
    int saves = 0;

private:
    std::vector<KT_CKEntry> list_;
};

}  // namespace options_test
