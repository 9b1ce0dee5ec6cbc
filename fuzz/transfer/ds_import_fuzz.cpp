// The importers of site lists. The first byte picks the format (0 a data-source file, 1 a URI
// text, 2 a WS_FTP list, 3 a CuteFTP export, 4 an FTP Voyager export); the rest is the file. An
// import that fails must leave the tree as it was.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_temp.h"
#include "core/kt_err_handler.h"
#include "core/kt_file.h"
#include "ds_fuzz_util.h"

namespace {

// A private file for the input, in the target's folder.
const std::string& input_path() {
    static const std::string path = (fuzz_temp::folder("ds-import-fuzz") / "input").string();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const auto type = static_cast<KT_IMPORT_TYPE>(data[0] % 5);
    std::FILE* f = std::fopen(input_path().c_str(), "wb");
    if (!f) std::abort();
    if (size > 1) std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    FuzzTree tree;
    FuzzPool pool(&tree);
    if (!tree.create_defaults()) std::abort();
    const std::string before = tree.text();
    KT_ErrHandler err;
    KT_String path;
    if (!path.append(input_path().data(), static_cast<std::uint32_t>(input_path().size()), false))
        return 0;
    if (!tree.load(nullptr, type, path, &err) && tree.text() != before) std::abort();
    return 0;
}
