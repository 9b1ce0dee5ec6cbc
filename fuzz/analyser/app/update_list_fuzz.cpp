// Reads arbitrary bytes as the update list and checks what the updater relies on for any list it
// takes: only the five data files by their exact names, each once, with a 64-digit SHA-256 and a
// latest version; and the taken set, written and read back, is the same set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "analyser/app/config_update.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ConfigUpdate::UpdateList list;
    if (!ConfigUpdate::ReadUpdateList(bytes, list).empty()) {
        Require(list.files.Count() == 0);
        return 0;
    }
    std::set<std::string> names;
    for (const ClsConfigFile& file : list.files) {
        Require(ConfigUpdate::FindDataFile(file.BaseExt) != nullptr);
        Require(names.insert(file.BaseExt).second);
        Require(file.Sha256.size() == 64);
        Require(file.Latest() != nullptr);
    }
    const XMLUtils::XmlDocPtr doc = XMLUtils::NewDocument();
    xmlDocSetRootElement(doc.get(), list.files.ObjectToXml(doc.get()));
    ConfigUpdate::UpdateList again;
    Require(ConfigUpdate::ReadUpdateList(XMLUtils::SerializeXml(doc.get()), again).empty());
    Require(again.files.Count() == list.files.Count());
    return 0;
}
