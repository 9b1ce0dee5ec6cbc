// Reads arbitrary bytes with the transfer-client driver's readers of the client's files; the first
// byte picks one: 0 a result file, 1 the data-source file (searched for the node of log set 1 of
// Website3), 2 a pick's result file. Checks what each promises: a result is true only for "1.0"
// then "1", a node's values and a pick's server and folder never hold a control character (they
// go back into one-line edit boxes and command arguments), and only a pick has them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analyser/logs/tarvex.h"

namespace {

void ResultFile(std::string_view bytes) {
    if (Tarvex::ParseResultText(bytes) && bytes.find("1.0") == std::string_view::npos) std::abort();
}

void DataSourceFile(std::string_view bytes) {
    Tarvex::RemoteFields fields;
    fields.LogSetId = 1;
    const bool found = Tarvex::ParseDataSourceNode(bytes, "Website3", fields);
    if (fields.LogSetId != 1) std::abort();
    for (const std::string* value : {&fields.Server, &fields.UserName, &fields.LogsDir})
        for (const char c : *value)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) std::abort();
    if (!found && (!fields.Server.empty() || fields.Anonymous)) std::abort();
}

void PickFile(std::string_view bytes) {
    const Tarvex::PickResult result = Tarvex::ParsePickResult(bytes);
    const bool picked = result.kind == Tarvex::PickResult::Kind::Picked;
    if (picked != (!result.server.empty() && !result.folder.empty())) std::abort();
    if ((result.kind == Tarvex::PickResult::Kind::Failed) == result.message.empty()) std::abort();
    for (const std::string* value : {&result.server, &result.folder, &result.message})
        for (const char c : *value)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            ResultFile(bytes);
            break;
        case 1:
            DataSourceFile(bytes);
            break;
        default:
            PickFile(bytes);
            break;
    }
    return 0;
}
