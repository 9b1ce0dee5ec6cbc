// The file properties sheet: what the listing knows about the entries selected in a browse side's
// pane (name, folder, type, server, time, size, owner and group), with the name of a single entry
// editable and the permission bits or file attributes of all of them, or the locks held on them;
// what it shows of these is the form of the side's protocol (its browse row). The sheet is a
// request parameter sheet over a set-permission record, so the permission request that follows
// also carries the options of the selected-files and filter pages. It queues nothing:
// ShowFileProperties reads its results and makes the requests.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/kt_ds_id.h"
#include "core/kt_file_data.h"
#include "model/kt_req_params.h"
#include "model/kt_trans_file_set.h"
#include "transfer/client/browse/file_prop_rules.h"
#include "transfer/client/browse/ui/file_view.h"
#include "transfer/client/reqparams/ui/trans_par.h"

class KT_DsTree;
class KT_TransFileSet;
class KT_Tvx;
class QBoxLayout;
class QCheckBox;
class QLineEdit;
class QTreeWidget;

namespace tarvex {

// The selected entries: their folder and names, with copies of their listed data (so the sheet
// does not depend on the cached tree changing while it is open).
struct FilePropSelection {
    CFileSel sel;
    std::vector<std::unique_ptr<KT_FileData>> entries;
};

// What the opener shows on the Main page besides the selection's own texts.
struct FilePropTexts {
    QString name;      // the single selected entry's name, else empty
    QString location;  // the selection's folder with its trailing separator
    QString type;
    QString server;
    bool name_editable = false;
};

class CFilePropPage : public CTransParPage {
    Q_OBJECT

public:
    CFilePropPage(const QString& caption, KT_FileReqTransParamsSetPerm* params,
                  const FilePropSelection& selection);

    [[nodiscard]] KT_FileReqTransParamsSetPerm* perm_params() const { return perm_params_; }
    [[nodiscard]] const FilePropSelection& selection() const { return selection_; }

private:
    KT_FileReqTransParamsSetPerm* perm_params_;
    const FilePropSelection& selection_;
};

class CFilePropBaseMain : public CFilePropPage {
    Q_OBJECT

public:
    // The fields' object names.
    static constexpr const char* kFile = "file";
    static constexpr const char* kLocation = "location";
    static constexpr const char* kType = "type";
    static constexpr const char* kServer = "server";
    static constexpr const char* kModified = "modified";
    static constexpr const char* kSize = "size";
    static constexpr const char* kUser = "user";
    static constexpr const char* kGroup = "group";

    CFilePropBaseMain(KT_FileReqTransParamsSetPerm* params, const FilePropSelection& selection,
                      const FilePropTexts& texts, bool with_server, bool with_owner);

    void OnInitDialog() override;
    // The File field as last exchanged (the opener's name until the page was made).
    [[nodiscard]] QString file_name() const;
    [[nodiscard]] const QString& modified() const { return modified_; }
    [[nodiscard]] const QString& size() const { return size_; }
    [[nodiscard]] const QString& user() const { return user_; }
    [[nodiscard]] const QString& group() const { return group_; }

private:
    FilePropTexts texts_;
    bool with_server_;
    bool with_owner_;
    QString modified_;
    QString size_;
    QString user_;
    QString group_;
    QLineEdit* file_ = nullptr;
};

// The second page: its OK stores the value, the mask and "Process subdirectories first".
class CFilePropBasePerm : public CFilePropPage {
    Q_OBJECT

public:
    static constexpr const char* kSubdirsFirst = "subdirsFirst";

    CFilePropBasePerm(const QString& caption, KT_FileReqTransParamsSetPerm* params,
                      const FilePropSelection& selection);

    // Value and mask of the page's boxes; the base reports nothing (leaves both as they are).
    virtual void GetPermMask(std::uint32_t& value, std::uint32_t& mask) const;

protected:
    void Store() override;
    QCheckBox* AddSubdirsFirst(QBoxLayout* layout);

private:
    QCheckBox* subdirs_first_ = nullptr;
};

// The permission bits or file attributes as three-state boxes (set, cleared, grayed: each file
// keeps its own) over the value and mask fields.
class CFilePropPermBoxes : public CFilePropBasePerm {
    Q_OBJECT

public:
    static constexpr const char* kValue = "value";
    static constexpr const char* kMask = "mask";

    // Captioned "Attributes" for the local file attributes, else "Permissions".
    CFilePropPermBoxes(const PermPage& page, KT_FileReqTransParamsSetPerm* params,
                       const FilePropSelection& selection);

    void OnInitDialog() override;
    void GetPermMask(std::uint32_t& value, std::uint32_t& mask) const override;

    [[nodiscard]] const PermStates& states() const { return states_; }
    // The object name of a box in the page's order (the permission-box table's name).
    [[nodiscard]] static const char* BoxName(const PermPage& page, std::size_t index);

protected:
    void Store() override;

private:
    void TextsToBoxes();
    void BoxesToTexts();
    void ReadBoxes();
    void ShowBoxes();

    PermStates states_;
    QString value_text_;
    QString mask_text_;
    bool guard_ = true;
    QLineEdit* value_ = nullptr;
    QLineEdit* mask_ = nullptr;
    std::vector<QCheckBox*> boxes_;
};

// The locks a listing reported on the selected entries (WebDAV's), ordered by token (equal tokens
// all listed).
class CFilePropHttpLock : public CFilePropBasePerm {
    Q_OBJECT

public:
    static constexpr const char* kList = "list";

    CFilePropHttpLock(KT_FileReqTransParamsSetPerm* params, const FilePropSelection& selection);
    void OnInitDialog() override;
    [[nodiscard]] const std::vector<KT_FileDavLock>& locks() const { return locks_; }
    // The row text of a lock.
    [[nodiscard]] static QString RowText(const KT_FileDavLock& lock);

private:
    std::vector<KT_FileDavLock> locks_;
    QTreeWidget* list_ = nullptr;
};

class CFileProp : public CTransPar {
    Q_OBJECT

public:
    // The sheet the form asks for. Arguments: the set-permission defaults (copied), the selection
    // (kept alive by the caller until the sheet is gone), the side's manager, the selection's
    // file set (may be null), the opener's texts.
    CFileProp(QWidget* parent, const FilePropForm& form, const KT_FileReqTransParamsSetPerm& params,
              const FilePropSelection& selection, const KT_FileManId& id, KT_TransFileSet* set,
              const FilePropTexts& texts, KT_DsTree* tree = nullptr);
    ~CFileProp() override;

    // The File text of the Main page as last exchanged.
    [[nodiscard]] QString GetNewName() const;
    // Value and mask of the second page's boxes; left as the caller set them without boxes.
    void GetPermMask(std::uint32_t& value, std::uint32_t& mask) const;

    [[nodiscard]] const FilePropForm& form() const { return form_; }
    [[nodiscard]] KT_FileReqTransParamsSetPerm& params() { return params_; }
    [[nodiscard]] CFilePropBaseMain* main_page() const { return main_.get(); }
    // The second page, or null when the selection carries no access texts.
    [[nodiscard]] CFilePropBasePerm* perm_page() const { return perm_.get(); }
    [[nodiscard]] CTransParFileSet* set_page() const { return set_.get(); }
    [[nodiscard]] CTransParFilter* filter_page() const { return filter_.get(); }

protected:
    void OnInitDialog() override;

private:
    // Adds the pages in their order: Main, the second page (may be null), selected files and
    // filter.
    void AddPages(const KT_FileManId& id, KT_TransFileSet* set);
    // The second page of permission boxes is shown for no entries, or when some entry carries an
    // access text.
    [[nodiscard]] static bool WantsPermPage(const FilePropSelection& selection);

    FilePropForm form_;
    KT_FileReqTransParamsSetPerm params_;
    std::unique_ptr<CFilePropBaseMain> main_;
    std::unique_ptr<CFilePropBasePerm> perm_;
    std::unique_ptr<CTransParFileSet> set_;
    std::unique_ptr<CTransParFilter> filter_;
};

// The sheet of the manager's protocol; null for an id of no known protocol.
[[nodiscard]] std::unique_ptr<CFileProp> NewFilePropSheet(
    QWidget* parent, const KT_FileReqTransParamsSetPerm& params, const FilePropSelection& selection,
    const KT_FileManId& id, KT_TransFileSet* set, const FilePropTexts& texts,
    KT_DsTree* tree = nullptr);

// What the Properties command queued.
struct FilePropResult {
    bool ok = false;               // the sheet closed with OK
    bool perm_changed = false;     // the edited value or mask differs from the start
    std::uint32_t perm_value = 0;  // the edited value and mask
    std::uint32_t perm_mask = 0;
    std::uint32_t set_perm = 0;  // the set-permission request's id, 0 for none
    std::uint32_t rename = 0;    // the rename request's id, 0 for none
    bool name_refused = false;   // the new name held a path separator or was "." or ".."
};

// How the sheet is run: modally by default; tests answer it.
using FilePropRunner = std::function<bool(CFileProp& sheet)>;

// The Properties command: the sheet of the side's protocol over the selection, shown modally.
// After OK the permissions are changed when the edited value and mask differ from those the
// sheet started with (the second page's values when it was shown, else the start), and a new
// name of a single entry becomes one rename in the selection's folder. The texts' location is
// filled from the manager's path syntax when empty.
FilePropResult ShowFileProperties(QWidget* parent, KT_Tvx& tvx, const KT_FileManId& id,
                                  const FilePropSelection& selection, FilePropTexts texts,
                                  const FilePropRunner& runner = {});

}  // namespace tarvex
