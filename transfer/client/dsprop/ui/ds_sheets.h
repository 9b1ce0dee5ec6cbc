// The built-in sheets: the local data source and the FTP, SFTP and HTTP groups.
#pragma once

#include <memory>

#include "transfer/client/dsprop/ui/ds_ops.h"
#include "transfer/client/dsprop/ui/ds_prop.h"

namespace tarvex {

class CDsPropMain;

// The sheet of a local data source.
class CDsPropStd : public CDsProp {
    Q_OBJECT

public:
    explicit CDsPropStd(const DsSheetArgs& args);
    ~CDsPropStd() override;

private:
    std::unique_ptr<CDsPropMain> main_;
};

// The built-in sheet of a kind; null for a kind that is not built in.
[[nodiscard]] std::unique_ptr<CDsProp> MakeBuiltInDsSheet(DsSheetKind kind,
                                                          const DsSheetArgs& args);

}  // namespace tarvex
