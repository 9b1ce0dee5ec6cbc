// The built-in sheets: the local data source and the FTP, SFTP and HTTP groups.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "transfer/client/dsprop/ui/ds_ops.h"
#include "transfer/client/dsprop/ui/ds_prop.h"
#include "transfer/client/dsprop/ui/ds_prop_std.h"

namespace tarvex {

// A sheet whose pages it makes itself and owns.
class CDsPropOwned : public CDsProp {
    Q_OBJECT

public:
    using CDsProp::CDsProp;
    ~CDsPropOwned() override;

protected:
    // Adds the page at the end and keeps it.
    template <class P, class... A>
    P* Add(A&&... args) {
        auto page = std::make_unique<P>(std::forward<A>(args)...);
        P* raw = page.get();
        AddPage(raw);
        pages_.push_back(std::move(page));
        return raw;
    }

private:
    std::vector<std::unique_ptr<CTreePropPage>> pages_;
};

// The sheet of a local data source.
class CDsPropStd : public CDsPropOwned {
    Q_OBJECT

public:
    explicit CDsPropStd(const DsSheetArgs& args);
};

// The sheet of an FTP, SFTP or HTTP group: the shared pages, the protocol pages registered for
// the kind, for FTP the anonymous password, and the group's proxy.
class CDsPropGrp : public CDsPropOwned {
    Q_OBJECT

public:
    CDsPropGrp(DsSheetKind kind, const DsSheetArgs& args);
};

// The built-in sheet of a kind; null for a kind that is not built in.
[[nodiscard]] std::unique_ptr<CDsProp> MakeBuiltInDsSheet(DsSheetKind kind,
                                                          const DsSheetArgs& args);

}  // namespace tarvex
