// The browse windows' small dialogs: naming a bookmark and editing a data source's bookmarks,
// changing the directory, choosing the locks to remove, a command to send to the server, the
// file filter of a side and the columns of the file list. They work on the caller's copies; the
// browse window's commands store the results.
#pragma once

#include <QDialog>
#include <QString>

#include <vector>

#include "core/kt_file_data.h"
#include "core/kt_file_filter.h"
#include "facade/kt_view_options.h"
#include "transfer/client/browse/browse_dlg_rules.h"
#include "transfer/client/shell/ui/kt_dialog.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTreeWidget;

namespace tarvex {

class CComboHist;

// Names a new bookmark. OK is taken only for a name and a directory that the list accepts; a
// refused one is reported and the dialog stays open.
class CDlgBookmark : public CKTDialog {
    Q_OBJECT

public:
    CDlgBookmark(const KT_BookmarkMan& list, const QString& name, const QString& directory,
                 QWidget* parent = nullptr);

    [[nodiscard]] QString name() const;
    [[nodiscard]] QString directory() const;
    // The last refusal (kOk when none).
    [[nodiscard]] BookmarkCheck last_check() const { return last_check_; }

    // OK checks the name and the directory (a box says what is wrong) before it closes.
    void accept() override;

private:
    const KT_BookmarkMan& list_;
    QLineEdit* name_edit_;
    QLineEdit* dir_edit_;
    BookmarkCheck last_check_ = BookmarkCheck::kOk;
};

// Edits the bookmark list of a data source in place; the caller stores it only after OK.
class CDlgBookmarkMan : public CKTDialog {
    Q_OBJECT

public:
    CDlgBookmarkMan(KT_BookmarkMan& list, QWidget* parent = nullptr);

    void Edit();
    void Remove();
    void RemoveAll();

protected:
    // Opens the naming dialog over the list; true with the new name and directory after OK.
    virtual bool AskBookmark(QString& name, QString& directory);
    // The question before Remove All.
    virtual bool ConfirmRemoveAll();

private:
    void Fill();
    void UpdateButtons();
    [[nodiscard]] int SelectedRow() const;

    KT_BookmarkMan& list_;
    QTreeWidget* view_;
    QPushButton* edit_;
    QPushButton* remove_;
    QPushButton* remove_all_;
};

// A line of text asked for under an explanation, returned as typed.
class CDlgAskLine : public CKTDialog {
    Q_OBJECT

protected:
    CDlgAskLine(const QString& caption, const QString& explanation, const QString& label,
                const QString& edit_name, QWidget* parent);
    [[nodiscard]] QString line() const;

private:
    QLineEdit* edit_;
};

// Asks for the directory to change to, as typed.
class CDlgChdir : public CDlgAskLine {
    Q_OBJECT

public:
    explicit CDlgChdir(QWidget* parent = nullptr);
    [[nodiscard]] QString directory() const { return line(); }
};

// Asks for a command to send to the server, as typed.
class CDlgUsrDefCmd : public CDlgAskLine {
    Q_OBJECT

public:
    explicit CDlgUsrDefCmd(QWidget* parent = nullptr);
    [[nodiscard]] QString command() const { return line(); }
};

// Chooses which of several WebDAV locks to remove: all of them (empty tokens) or the selected
// rows' tokens joined by CR LF.
class CDlgUnlock : public CKTDialog {
    Q_OBJECT

public:
    CDlgUnlock(std::vector<KT_FileDavLock> locks, QWidget* parent = nullptr);
    [[nodiscard]] const KT_String& tokens() const { return tokens_; }

    // OK takes the chosen locks' tokens; refused while none is chosen.
    void accept() override;

private:
    void UpdateControls();

    std::vector<KT_FileDavLock> locks_;
    KT_String tokens_;
    QRadioButton* all_;
    QRadioButton* chosen_;
    QTreeWidget* view_;
    QPushButton* ok_;
};

// The file filter of a side: its include and exclude elements and the two switches.
class CDlgFileFilter : public CKTDialog {
    Q_OBJECT

public:
    CDlgFileFilter(KT_FileFilter& filter, bool& use_filter, bool& use_for_requests,
                   QWidget* parent = nullptr);

    // OK stores the filter (refused while a size is not a whole number), the switches and the
    // types' history.
    void accept() override;

private:
    void Load(int index);
    // False (the dialog stays open) when a size field is not a number.
    bool Store();
    void UpdateControls();

    KT_FileFilter& filter_;
    bool& use_filter_;
    bool& use_for_requests_;
    int shown_ = -1;
    QCheckBox* use_;
    QTabBar* tabs_;
    CComboHist* types_;
    QCheckBox* test_time_;
    QDateEdit* from_;
    QDateEdit* to_;
    QCheckBox* test_size_;
    QLineEdit* size_from_;
    QLineEdit* size_to_;
    QComboBox* apply_;
    QCheckBox* requests_;
};

// Chooses the file list's columns and their order among those the side offers.
class CDlgSelCols : public CKTDialog {
    Q_OBJECT

public:
    CDlgSelCols(const std::vector<int>& order, const std::vector<int>& hidden,
                QWidget* parent = nullptr);

    [[nodiscard]] const std::vector<int>& order() const { return chooser_.order(); }
    [[nodiscard]] bool make_default() const { return make_default_; }

    void ShowSelected();
    void HideSelected();

    // OK keeps the "default" choice.
    void accept() override;

private:
    void Fill();
    void UpdateButtons();

    ColumnChooser chooser_;
    bool make_default_ = true;
    QListWidget* available_;
    QListWidget* selected_;
    QPushButton* show_;
    QPushButton* hide_;
    QCheckBox* default_box_;
};

}  // namespace tarvex
