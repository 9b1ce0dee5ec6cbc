// The property sheet of an HTTP (and WebDAV) data source and its HTTP pages: the server page,
// the site map (the server paths registered for the data source) and the protocol, advanced and
// WebDAV pages. The HTTP group sheet reuses the three protocol pages on the group's records.
#pragma once

#include <functional>
#include <string_view>

#include "facade/kt_view_options.h"
#include "transfer/client/dsprop/ds_site_map.h"
#include "transfer/client/dsprop/ui/ds_prop_proxy.h"
#include "transfer/client/dsprop/ui/ds_proto_page.h"
#include "transfer/client/dsprop/ui/ds_server_page.h"

class KT_DsTreeNodeHttp;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTreeWidget;

namespace tarvex {

// The page keys and help topics of the HTTP data sources' sheet and of the HTTP groups' sheet.
inline constexpr DsSheetForm kHttpSheet{.page_key = "DsTreePg(Http)",
                                        .help_topic = "html\\dsprophttp.htm"};
inline constexpr DsSheetForm kHttpGroupSheet{.page_key = "DsTreePg(GrpHttp)",
                                             .help_topic = "html\\dsprophttp.htm"};

// The HTTP records an HTTP group supplies: its protocol record and its whole option record.
template <>
KT_HttpManOpts* ProtoRecordOfGroup<KT_HttpManOpts>(KT_DsTreeNode* group);
template <>
KT_FileManHttpOpts* ProtoRecordOfGroup<KT_FileManHttpOpts>(KT_DsTreeNode* group);

class CDsPropHttpMain : public CDsPropServerPage {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcSecurity = "security";

    CDsPropHttpMain(bool server_editable, KT_DsTreeNodeHttp* node, const KT_DsTreeNode* tree_node,
                    const KT_DsTree* tree);

    void Load() override;
    void Save() override;
    void OnInitDialog() override;
    bool OnApply() override;

private:
    KT_DsTreeNodeHttp* http_node_;
    QComboBox* security_ = nullptr;
};

class CDsPropHttpDoc : public CDsPropPage {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcList = "list";
    static constexpr std::string_view kIdcLocation = "location";
    static constexpr std::string_view kIdcKind = "kind";
    static constexpr std::string_view kIdcAdd = "add";
    static constexpr std::string_view kIdcUpdate = "update";
    static constexpr std::string_view kIdcRemove = "remove";
    static constexpr std::string_view kIdcRemoveAll = "removeAll";
    static constexpr std::string_view kIdcExport = "export";
    static constexpr std::string_view kIdcAutoUpdate = "autoUpdate";

    // The site-map export (server, documents as stored): the services record's
    // site_map_export; "E&xport" is enabled only while one is set.
    using Exporter =
        std::function<void(const KT_String& server, const KT_String& docs, QWidget* parent)>;

    CDsPropHttpDoc(KT_DsTreeNodeHttp* node, const KT_DsTreeNode* tree_node, const KT_DsTree* tree);

    [[nodiscard]] bool IsControlEnabled(std::string_view id) const override;
    void Load() override;
    void Save() override;
    void OnInitDialog() override;

    // The buttons, as the user presses them (also for tests).
    void Add();
    void Update();
    void Remove();
    void RemoveAll();
    void Export();

    // A document of the data source was found or disappeared while the sheet is open.
    void DocAdded(const KT_String& path);
    void DocRemoved(const KT_String& path);

    [[nodiscard]] const SiteMapList& rows() const { return rows_; }
    [[nodiscard]] QLineEdit* location_edit() const { return location_; }
    [[nodiscard]] QComboBox* kind_combo() const { return kind_; }
    [[nodiscard]] QTreeWidget* list() const { return list_; }

private:
    // The typed location with the chosen kind, as stored.
    [[nodiscard]] std::u16string Encoded() const;
    [[nodiscard]] SiteMapKind ChosenKind() const;
    [[nodiscard]] int SelectedRow() const;
    // Shows the rows and selects (and focuses) one, or none with -1.
    void ShowRows(int select);
    void OnRowSelected();

    KT_DsTreeNodeHttp* http_node_;
    SiteMapList rows_;
    QTreeWidget* list_ = nullptr;
    QLineEdit* location_ = nullptr;
    QComboBox* kind_ = nullptr;
    QCheckBox* auto_update_ = nullptr;
    bool showing_ = false;
};

class CDsPropHttpDet : public CDsPropRecPage<KT_HttpManOpts> {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcPersistent = "persistent";
    static constexpr std::string_view kIdcSizeUnrel = "sizeUnrel";
    static constexpr std::string_view kIdcCookies = "cookies";
    static constexpr std::string_view kIdcHttp10 = "http10";
    static constexpr std::string_view kIdcHttp11 = "http11";
    static constexpr std::string_view kIdcAutoMkdir = "autoMkdir";
    static constexpr std::string_view kIdcListMethod = "listMethod";

    CDsPropHttpDet(KT_HttpManOpts* own, KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                   const KT_DsTree* tree);

    [[nodiscard]] bool IsControlEnabled(std::string_view id) const override;
    void Load() override;
    void Save() override;
    void OnInitDialog() override;

    [[nodiscard]] QRadioButton* http10() const { return http10_; }
    [[nodiscard]] QCheckBox* persistent() const { return persistent_; }

private:
    QCheckBox* persistent_ = nullptr;
    QCheckBox* sz_unrel_ = nullptr;
    QCheckBox* cookies_ = nullptr;
    QRadioButton* http10_ = nullptr;
    QRadioButton* http11_ = nullptr;
    QCheckBox* auto_mkdir_ = nullptr;
    QComboBox* list_method_ = nullptr;
};

class CDsPropHttpLowL : public CDsPropAdvanced<KT_HttpManOpts> {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcHdrResp = "hdrResp";

    CDsPropHttpLowL(KT_HttpManOpts* own, KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                    const KT_DsTree* tree);
};

class CDsPropHttpDav : public CDsPropRecPage<KT_FileManHttpOpts> {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcLockType = "lockType";
    static constexpr std::string_view kIdcLockTimeout = "lockTimeout";
    static constexpr std::string_view kIdcLockAuto = "lockAuto";
    static constexpr std::string_view kIdcDelAtOnce = "delAtOnce";

    CDsPropHttpDav(KT_FileManHttpOpts* own, KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                   const KT_DsTree* tree);

    void Load() override;
    void Save() override;
    void OnInitDialog() override;

private:
    QComboBox* lock_type_ = nullptr;
    QListWidget* lock_auto_ = nullptr;
    QCheckBox* del_at_once_ = nullptr;
};

// The HTTP group sheet's part: the protocol pages over the group's HTTP record, and the proxy
// record of the HTTP groups, with the HTTP proxies' own kinds and the environment's HTTP proxy.
void AddHttpGroupPages(CDsProp& sheet, const DsSheetArgs& args);
[[nodiscard]] const DsProxyAccess& HttpProxyAccess();

// The three protocol pages over one HTTP record, for a data-source or a group sheet.
void AddHttpProtocolPages(CDsProp& sheet, KT_FileManHttpOpts* own, KT_DsTreeNode* node,
                          const KT_DsTreeNode* tree_node, const KT_DsTree* tree);

class CDsPropHttp : public CDsPropServerSheet {
    Q_OBJECT

public:
    explicit CDsPropHttp(const DsSheetArgs& args);

    // The site map follows the documents the HTTP manager finds or loses.
    void OnDocAdded(const KT_String& path) override;
    void OnDocRemoved(const KT_String& path) override;

    [[nodiscard]] CDsPropHttpMain* server_page() const { return server_; }
    [[nodiscard]] CDsPropHttpDoc* site_map_page() const { return docs_; }

private:
    CDsPropHttpMain* server_ = nullptr;
    CDsPropHttpDoc* docs_ = nullptr;
};

}  // namespace tarvex
