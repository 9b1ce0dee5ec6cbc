// The pages nearly every request sheet has: the selected files (the request's folder and names,
// one- or two-sided, or the path alone), the file filter (include and exclude element), the
// scheduled start and the request's custom name.
#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "core/kt_ds_id.h"
#include "core/kt_file_filter.h"
#include "transfer/client/reqparams/ui/trans_par_base.h"

class KT_PathMan;
class KT_TransFileSet;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabBar;
class QTimeEdit;
class QTreeWidget;

namespace tarvex {

class CComboHist;

class CTransParFileSet : public CTransParPage {
    Q_OBJECT

public:
    static constexpr int kOneSided = 194;
    static constexpr int kTwoSided = 195;
    static constexpr int kPathOnly = 196;

    // An empty set counts as none. The sets are the caller's: they change only when the sheet
    // ends with OK.
    CTransParFileSet(int dialog, KT_FileReqTransParams* params, KT_REQ_STAT status,
                     const KT_FileManId& id_src, const KT_FileManId& id_dst,
                     KT_TransFileSet* set_src, KT_TransFileSet* set_dst);

    void OnInitDialog() override;

    [[nodiscard]] int dialog() const { return dialog_; }
    [[nodiscard]] bool editable() const { return editable_; }
    [[nodiscard]] std::vector<FileRow> Rows() const;
    // "R&emove All" asks this first (tests answer it); the default asks the user.
    std::function<bool()> confirm_remove_all;

protected:
    bool Check() override;
    void Store() override;

private:
    void Fill(QLineEdit* box, QLineEdit* path, const KT_TransFileSet& set, const KT_FileManId& id,
              bool separator);
    [[nodiscard]] const KT_PathMan* Syntax(const KT_FileManId& id) const;
    void StoreSet(KT_TransFileSet& set, const QString& path, const KT_FileManId& id,
                  const std::vector<KT_String>& names, bool keep_names);
    void Enable();
    void Add();
    void Update();
    void Remove();
    void RemoveAll();
    void RowSelected();
    void SourceNameEdited(const QString& text);
    // Wildcards refused: the previous text comes back.
    void GuardWildcards(QLineEdit* edit, QString& previous);
    // The sheet ended with OK: the sets take the page's names.
    void WriteSets();
    [[nodiscard]] int SelectedRow() const;
    void SetRow(int row, const KT_String& src, const KT_String& dst);

    int dialog_;
    bool editable_;
    KT_FileManId id_src_;
    KT_FileManId id_dst_;
    KT_TransFileSet* set_src_;
    KT_TransFileSet* set_dst_;
    int src_col_ = -1;
    int dst_col_ = -1;
    bool checked_ = false;
    QLineEdit* src_box_ = nullptr;
    QLineEdit* dst_box_ = nullptr;
    QLineEdit* src_path_ = nullptr;
    QLineEdit* dst_path_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLineEdit* src_name_ = nullptr;
    QLineEdit* dst_name_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* update_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* remove_all_ = nullptr;
    QString prev_src_name_;
    QString prev_src_path_;
    QString prev_dst_path_;
    QString prev_dst_name_;
};

class CTransParFilter : public CTransParPage {
    Q_OBJECT

public:
    static constexpr int kCopy = 188;
    static constexpr int kCrawl = 189;
    static constexpr int kOther = 190;
    // The dialog of a request type (15 copy family, 20 crawl, else the others').
    static int DialogOf(std::uint32_t request_type);

    CTransParFilter(KT_FileReqTransParams* params, KT_REQ_STAT status, std::uint32_t request_type,
                    bool show_recursive = true);

    void OnInitDialog() override;
    [[nodiscard]] const KT_FileFilter& working() const { return filter_; }

protected:
    bool Check() override;
    void Store() override;

private:
    void ShowElement(int index);
    void StoreElement(int index);
    void Enable();
    void TabChanged(int index);

    int dialog_;
    bool show_recursive_;
    KT_FileFilter filter_;
    int current_ = -1;
    QTabBar* tabs_ = nullptr;
    CComboHist* types_ = nullptr;
    QLineEdit* content_ = nullptr;
    QCheckBox* case_ = nullptr;
    QCheckBox* test_tm_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QCheckBox* test_sz_ = nullptr;
    QLineEdit* sz_from_ = nullptr;
    QLineEdit* sz_to_ = nullptr;
    QComboBox* apply_ = nullptr;
    QCheckBox* recursive_ = nullptr;
};

class CTransParSchedule : public CTransParPage {
    Q_OBJECT

public:
    CTransParSchedule(KT_FileReqTransParams* params, KT_REQ_STAT status, bool allowed);

    void OnInitDialog() override;
    // The start time may be changed: scheduling is allowed and the request is not active.
    [[nodiscard]] virtual bool CanEditStart() const;

protected:
    void Store() override;

private:
    void Enable();

    bool allowed_;
    QCheckBox* start_at_ = nullptr;
    QTimeEdit* time_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
};

class CTransParName : public CTransParPage {
    Q_OBJECT

public:
    CTransParName(KT_FileReqTransParams* params, KT_REQ_STAT status);
    void OnInitDialog() override;

protected:
    void Store() override;

private:
    QLineEdit* name_ = nullptr;
};

}  // namespace tarvex
