// KT_FileMan: the file manager of a data source. For now it is the file manager as a connection
// sees it (KT_FileManBase of the network layer: the trust decision, the count of open network
// operations, the login data and the record of rejected logins, the case rule of names); the
// data-source layer grows it into the manager of a data source's requests and listings.
#pragma once

#include <functional>
#include <utility>

#include "core/kt_export.h"
#include "net/kt_file_man_base.h"

class KT_API KT_FileMan : public KT_FileManBase {
public:
    using KT_FileManBase::KT_FileManBase;
    ~KT_FileMan() override;

    // Called with true before a login or trust question and with false after it: the owner
    // counts the question as a user of the manager, so that it is not deleted meanwhile.
    void set_holder(std::function<void(bool)> holder) { holder_ = std::move(holder); }

protected:
    void hold(bool on) override {
        if (holder_) holder_(on);
    }

private:
    std::function<void(bool)> holder_;
};
