// The built-in sheets: the base of the sheets that own their pages, and the sheet of a
// protocol's groups.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "transfer/client/dsprop/ui/ds_prop.h"

namespace tarvex {

struct DsProtoSheet;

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

// The sheet of a protocol's group (its row: ds_proto_sheet.h): the shared pages, the protocol
// pages `protocol_pages` adds (none when empty), the protocol's own group pages and the group's
// proxy.
class CDsPropGrp : public CDsPropOwned {
    Q_OBJECT

public:
    CDsPropGrp(const DsProtoSheet& protocol, const DsSheetArgs& args,
               const std::function<void(CDsProp&, const DsSheetArgs&)>& protocol_pages);
};

}  // namespace tarvex
