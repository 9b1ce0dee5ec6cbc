// The client's command processor over any text (the input read as UTF-16 units), as a line from
// the network: its own verbs (BROWSE, DSEDIT, the shell drop) and every other verb handed to the
// library's, over a host whose factories always succeed and a user who cancels every dialog.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cmd_fuzz_host.h"
#include "transfer/client/cmd/cmd_host_gui.h"

namespace {

class User : public tarvex::CCmdUi {
public:
    bool ShowHelp(const char*) override { return false; }
    bool CloseMain(bool) override { return false; }
    bool AskBrowse(tarvex::DsChoice&, bool) override { return false; }
    bool AskCp(tarvex::CpChoice&) override { return false; }
    bool AskDsEdit(tarvex::DsChoice&, const KT_String&, bool) override { return false; }
    bool AskMkdir(KT_FileReqTransParamsMkdir&, tarvex::DsChoice&, KT_String&, bool) override {
        return false;
    }
    bool AskReg(tarvex::DsChoice&, KT_String&, bool, bool, bool) override { return false; }
    bool AskRen(KT_FileReqTransParamsRen&, tarvex::DsChoice&, KT_String&, KT_String&,
                bool) override {
        return false;
    }
    bool AskRm(KT_FileReqTransParamsRm&, tarvex::DsChoice&, KT_String&, bool) override {
        return false;
    }
    bool AskUnreg(tarvex::DsChoice&, bool) override { return false; }
    bool AskWatch(KT_FileReqTransParamsWatch&, tarvex::DsChoice&, bool) override { return false; }
    bool OpenBrowse(KT_DsTreeNode*, const KT_String&, const KT_String&) override { return false; }
    void EditDsProperties(KT_DsTreeNode*) override {}
    // Lines from the network never reach the shell drop.
    bool DropClipboard(const KT_String&, bool, bool) override { std::abort(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    static cmd_fuzz::Host host;
    static User user;
    tarvex::CCmdProc proc(host, user);
    proc.set_net_result_dir(cmd_fuzz::result_dir_text());
    (void)proc.Run(KT_String(std::u16string_view(units)), KT_CMD_NET);
    host.drain();
    return 0;
}
