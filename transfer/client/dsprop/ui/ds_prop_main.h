// The main page of every data-source and group sheet: name, default directory, description and,
// for network data sources, the read-only switch.
#pragma once

#include <string_view>

#include "transfer/client/dsprop/ui/ds_prop.h"

class QCheckBox;
class QLineEdit;

namespace tarvex {

class CDsPropMain : public CDsPropPage {
    Q_OBJECT

public:
    enum class Kind : std::uint8_t {
        Network,  // name, default directory (must start at the root), description, read-only
        Group,    // name and description
        Local,    // name, default directory with a folder picker, description
    };
    static constexpr std::string_view kIdcPathDef = "pathDef";
    static constexpr std::string_view kIdcBrowse = "browse";
    static constexpr std::string_view kIdcReadOnly = "readOnly";

    CDsPropMain(Kind kind, bool editable, KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                const KT_DsTree* tree);

    [[nodiscard]] bool IsControlEnabled(std::string_view id) const override;
    void Load() override;
    void Save() override;
    void OnInitDialog() override;
    bool OnApply() override;

private:
    void Browse();

    Kind kind_;
    bool editable_;
    const KT_DsTreeNode* tree_node_;
    QLineEdit* name_ = nullptr;
    QLineEdit* path_def_ = nullptr;
    QLineEdit* comment_ = nullptr;
    QCheckBox* rdonly_ = nullptr;
};

}  // namespace tarvex
