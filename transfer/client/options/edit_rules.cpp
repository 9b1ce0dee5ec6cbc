#include "transfer/client/options/edit_rules.h"

#include "core/kt_storage.h"
#include "transfer/client/shell/program_folders.h"

namespace tarvex::options {

using platform::Hive;
using platform::Registry;
using platform::RegValue;

KT_FileEditOpts EditRulesOfValue(const std::optional<RegValue>& value) {
    KT_FileEditOpts rules;
    if (!value || value->type != platform::RegType::Binary) return rules;
    if (value->data.size() > kMaxFileEditBytes) return rules;
    KT_Stream stream;
    if (!stream.append(value->data.data(), value->data.size())) return rules;
    if (!rules.read_bin(stream)) rules.clear();
    return rules;
}

KT_FileEditOpts ReadEditRules() {
    return EditRulesOfValue(Registry::read(Hive::CurrentUser, kProfileUiKey, kFileEditValue));
}

bool WriteEditRules(const KT_FileEditOpts& rules) {
    KT_Stream stream;
    if (!rules.write_bin(stream)) return false;
    const std::string bytes(reinterpret_cast<const char*>(stream.data()), stream.length());
    return Registry::write(Hive::CurrentUser, kProfileUiKey, kFileEditValue,
                           RegValue::binary(bytes));
}

int FindEditRule(const KT_FileEditOpts& rules, std::u16string_view types) {
    const KT_String wanted(types);
    for (unsigned i = 0; i < rules.list().list_count(); ++i) {
        if (rules.list().at(i).file_type().compare(wanted, false) == 0) return static_cast<int>(i);
    }
    return -1;
}

bool CanAddEditRule(const KT_FileEditOpts& rules, std::u16string_view types) {
    return !types.empty() && FindEditRule(rules, types) < 0;
}

}  // namespace tarvex::options
