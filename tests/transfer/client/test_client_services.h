// The services record of a client test (transfer/client/shell/ui/client_services.h). The program
// assembles its record once at start-up; a test builds its own: a whole record for its length
// with Scoped, or one member of the installed record replaced with ClientServices::Replace (and
// put back with Replace(member, nullptr)). The hooks of the options pages and of the browse
// windows' commands are records of their own: Hooks makes one member of such a record.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "transfer/client/shell/ui/client_services.h"

namespace test_client_services {

// Installs a record for the length of a scope and puts the one before it back.
class Scoped {
public:
    explicit Scoped(tarvex::ClientServices services = {})
        : before_(tarvex::ClientServices::Current()) {
        tarvex::ClientServices::Install(std::move(services));
    }
    ~Scoped() { tarvex::ClientServices::Install(std::move(before_)); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    tarvex::ClientServices before_;
};

// Installs `hooks` as the record's member (the options pages' or the browse commands' hooks),
// for instance a copy of the hooks in force with one entry changed.
template <class Hooks>
void InstallHooks(std::shared_ptr<const Hooks> tarvex::ClientServices::*member, Hooks hooks) {
    tarvex::ClientServices::Replace(member, std::make_shared<const Hooks>(std::move(hooks)));
}

// Installs a copy of the hooks in force (`in_force`: GetOptionsHooks(), BrowseCommandHooks())
// with one entry replaced.
template <class Hooks, class T>
void ReplaceHook(std::shared_ptr<const Hooks> tarvex::ClientServices::*member,
                 const Hooks& in_force, T Hooks::*entry, std::type_identity_t<T> value) {
    Hooks hooks = in_force;
    hooks.*entry = std::move(value);
    InstallHooks(member, std::move(hooks));
}

}  // namespace test_client_services
