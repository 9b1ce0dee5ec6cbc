// The services record of a test (analyser/common/services.h). The program assembles its record
// once at start-up; a test builds its own from fakes (ui_test::Boxes::AddTo for the message box
// and the browser, a recording engine, hosts of its own) and installs it for its length with
// Scoped, or changes one member of the installed record with Services::Replace.
#pragma once

#include <utility>

#include "analyser/common/services.h"

namespace test_services {

// Installs a record for the length of a scope and puts the one before it back.
class Scoped {
public:
    explicit Scoped(Services services) : before_(Services::Current()) {
        Services::Install(std::move(services));
    }
    ~Scoped() { Services::Install(std::move(before_)); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    Services before_;
};

}  // namespace test_services
