// Helpers of the data-source tests: a stand-in for the file-manager pool, a private user data
// folder, an error handler that keeps what it was told and an informer that answers the
// password question.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/kt_err_handler.h"
#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_utf8.h"
#include "model/kt_ds_pool.h"
#include "model/kt_ds_tree.h"
#include "model/kt_trans_opts.h"
#include "test_text.h"

namespace ds_test {

// The pool as the tree sees it, with the managers the test registers.
class FakePool : public KT_DsPool {
public:
    explicit FakePool(const KT_DsTreeView* tree = nullptr) : tree_(tree) { KT_DsPool::set(this); }
    ~FakePool() override { KT_DsPool::set(nullptr); }
    void set_tree(const KT_DsTreeView* tree) { tree_ = tree; }

    const KT_DsTreeView* tree() const override { return tree_; }
    bool has_man(const KT_FileManId& id) const override {
        for (const auto& m : mans)
            if (m == id) return true;
        return false;
    }
    bool man_visible(const KT_FileManId& id) const override { return has_man(id); }
    bool man_nreqs(const KT_FileManId& id, std::uint32_t& n) const override {
        n = 2;
        return has_man(id);
    }
    bool contains_man(const KT_DsId& id) const override {
        for (const auto& m : mans)
            if (static_cast<const KT_DsId&>(m) == id) return true;
        return false;
    }
    void drop_requests(const KT_DsId& id) override { dropped.push_back(id); }
    bool use_man(const KT_FileManId& id, bool) override { return has_man(id); }

    std::vector<KT_FileManId> mans;
    std::vector<KT_DsId> dropped;

private:
    const KT_DsTreeView* tree_;
};

// A fresh user data folder for one test; the previous one is restored afterwards.
class DataDir {
public:
    DataDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tvx-ds-XXXXXX").string();
        dir_ = ::mkdtemp(tmpl.data());
        before_ = KT_File::path(KT_PATH_USER_DATA, false);
        EXPECT_TRUE(KT_File::set_path(KT_PATH_USER_DATA, ku(dir_)));
    }
    ~DataDir() {
        (void)KT_File::set_path(KT_PATH_USER_DATA, before_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string file(const std::string& name = "tarvex.ds") const { return dir_ + "/" + name; }
    void write(const std::string& bytes, const std::string& name = "tarvex.ds") const {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name = "tarvex.ds") const {
        std::ifstream in(file(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
    KT_String before_;
};

// Keeps every text with its priority.
class Errors : public KT_ErrHandler {
public:
    std::vector<std::pair<int, std::string>> all;
    bool has(const std::string& text) const {
        for (const auto& e : all)
            if (e.second.find(text) != std::string::npos) return true;
        return false;
    }

protected:
    void process_err(unsigned char code, const KT_String& text) override {
        all.emplace_back(code, u8(text));
    }
};

// Answers the password question of the data-source file.
class PassInformer : public KT_Informer {
public:
    PassInformer(KT_ANS ans, const KT_String& pass) : KT_Informer(false), ans_(ans), pass_(pass) {}
    KT_ANS prompt(const KT_String&, KT_ANS, KT_ASK kind, void* params) override {
        ++asked;
        if (kind == KT_ASK_DS_PASSWORD) static_cast<KT_PassAsk*>(params)->pass = pass_;
        return ans_;
    }
    int asked = 0;

private:
    KT_ANS ans_;
    KT_String pass_;
};

// The names of the root's children in order.
inline std::vector<std::string> top_names(const KT_DsTree& tree) {
    std::vector<std::string> out;
    for (const auto& c : tree.root()->list()) out.push_back(u8(c->name()));
    return out;
}

inline std::string fixture(const std::string& name) {
    std::ifstream in(std::string(TVX_DS_DATA) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace ds_test
