// The reader of the data-source file. The first byte picks the form: 0 the bytes as a plain
// file, 1 the bytes enciphered in the Blowfish form under the password the informer gives, 2 and
// 3 the bytes behind the prefix of the new and of the Blowfish form. A file that fails must
// leave the tree empty; a file that loads must write a form that reads back to the same form.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ds_fuzz_util.h"
#include "model/kt_ds_cipher.h"

namespace {

bool parse(FuzzTree& tree, const std::string& bytes, KT_Informer* informer) {
    KT_Stream content(4096);
    if (!bytes.empty() && !content.append(bytes.data(), bytes.size())) return false;
    const bool ok = tree.load(content, informer, nullptr);
    if (!ok && tree.root()) std::abort();
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // Key derivations stay cheap: the costs a file may ask for are capped low here.
    KT_DsCipher::set_max_log2n(4);
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string file;
    switch (data[0] & 3) {
        case 0:
            file = body;
            break;
        case 1: {
            KT_Stream s(4096);
            if (!body.empty() && (!s.append(body.data(), body.size()) || !s.encrypt_bf(u"pw")))
                return 0;
            file = std::string(KT_DsCipher::kPrefixBf) +
                   std::string(reinterpret_cast<const char*>(s.data()), s.length());
            break;
        }
        case 2:
            file = std::string(KT_DsCipher::kPrefixV2) + body;
            break;
        default:
            file = std::string(KT_DsCipher::kPrefixBf) + body;
            break;
    }
    FuzzTree tree;
    FuzzPool pool(&tree);
    FuzzInformer informer;
    if (!parse(tree, file, &informer)) return 0;
    const std::string once = tree.text();
    FuzzTree again;
    pool.set_tree(&again);
    if (!parse(again, once, nullptr) || again.text() != once) std::abort();
    return 0;
}
