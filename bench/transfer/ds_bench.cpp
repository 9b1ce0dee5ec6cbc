// Load and save of a data-source file of 10,000 FTP data sources in 100 folders (guidance: under
// a second each). The save benchmark changes one comment per pass, so every pass writes the file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/kt_file.h"
#include "core/kt_utf8.h"
#include "model/kt_ds_groups.h"
#include "model/kt_ds_pool.h"
#include "model/kt_ds_sources.h"
#include "model/kt_ds_tree.h"

namespace {

// Builds a temporary user data folder with a populated data-source file, then times loading it
// into a fresh tree and saving it after a change. The fixture sets two process-wide values, the
// user data path and the current pool, and the trees are loaded while both are in place. It
// therefore has to be constructed before a benchmark's own tree and destroyed after it, which the
// order of the local variables gives.
KT_String text(const std::string& s) {
    return utf8_to_str(s.data(), static_cast<std::uint32_t>(s.size()));
}

// A user data folder holding tarvex.ds with 10,000 data sources.
class Fixture {
public:
    Fixture() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "tvx-ds-bench-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so it needs the writable
        // buffer of tmpl.
        dir_ = ::mkdtemp(tmpl.data());
        (void)KT_File::set_path(KT_PATH_USER_DATA, text(dir_));
        KT_DsPool::set(&pool_);
        std::filesystem::remove(dir_ + "/tarvex.ds");
        {
            std::FILE* f = std::fopen((dir_ + "/tarvex.ds").c_str(), "wb");
            if (f) std::fclose(f);
        }
        KT_DsTree tree(nullptr);
        // Leaving here keeps ok_ false, and both benchmarks then skip instead of timing an
        // incomplete file.
        if (!tree.load(nullptr)) return;
        // The file is written by the single explicit save() after all nodes are in.
        tree.set_autosave(false);
        KT_DsTreeNode* ftp = tree.find(KT_DS_NODE_FTP, true);
        for (int g = 0; g < 100; ++g) {
            KT_DsTreeNodeGrpFtp folder(tree);
            folder.set_name(KT_String::format_impl(u"Customer %d", g));
            // The folder object is a local template. Sites are attached to the node that create
            // returns, and a null one makes the inner loop end at once.
            KT_DsTreeNode* f = tree.create(ftp, &folder, 0, true);
            for (int s = 0; s < 100 && f; ++s) {
                KT_DsTreeNodeFtp site;
                site.set_name(KT_String::format_impl(u"Site %d-%d", g, s));
                site.params_ftp().set_addr_dst(KT_String::format_impl(u"ftp%d.example.org", s));
                site.params_ftp().ldata_ftp().set_user(u"logs");
                site.params_ftp().ldata_ftp().set_pass(u"secret");
                site.params_ftp().set_path_def(u"/var/log/httpd/", false);
                (void)tree.create(f, &site, 0, true);
            }
        }
        ok_ = tree.save();
    }
    ~Fixture() {
        // The destructor body runs before the members are destroyed, so the global pointer is
        // cleared while pool_ still exists. The error_code overload below keeps a failed removal
        // from throwing out of the destructor.
        KT_DsPool::set(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    bool ok() const { return ok_; }

private:
    std::string dir_;
    KT_DsPool pool_;  // no file managers
    bool ok_ = false;
};

void BM_DsLoad10k(benchmark::State& state) {
    Fixture fixture;
    if (!fixture.ok()) {
        state.SkipWithError("the fixture could not be written");
        return;
    }
    for (auto _ : state) {
        // A new tree per pass makes each load start from nothing. Its construction and destruction
        // are part of the time.
        KT_DsTree tree(nullptr);
        if (!tree.load(nullptr)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(tree.root());
    }
}
BENCHMARK(BM_DsLoad10k)->Unit(benchmark::kMillisecond);

void BM_DsSave10k(benchmark::State& state) {
    Fixture fixture;
    // Declared after the fixture, so it is destroyed first, while the pool is still set and the
    // folder still exists.
    KT_DsTree tree(nullptr);
    if (!fixture.ok() || !tree.load(nullptr)) {
        state.SkipWithError("the fixture could not be loaded");
        return;
    }
    KT_DsTreeNode* ftp = tree.find(KT_DS_NODE_FTP, true);
    int pass = 0;
    for (auto _ : state) {
        ftp->set_comment(KT_String::format_impl(u"pass %d", ++pass));
        if (!tree.save()) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_DsSave10k)->Unit(benchmark::kMillisecond);

}  // namespace
