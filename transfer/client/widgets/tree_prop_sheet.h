// A property sheet whose pages are navigated through a tree at its left: a page captioned
// "Transfers::Overwrite Rules" is shown as "Overwrite Rules" under a "Transfers" node. As the sheet
// opens, every page makes its controls (its OnInitDialog), so that the sheet takes the size of its
// largest page once and keeps it from page to page; a page shown before the sheet opens makes
// them then. Only pages that were shown take part in OK and Cancel (a page never shown is not
// applied). The tree is as wide as its longest entry, never narrower than SetTreeWidth asks.
//
// OK asks the page on show to let go (OnKillActive, where it validates), then applies every page
// that was made, in order (OnApply); a page that refuses comes forward and the sheet stays open.
// Cancel tells every page that was made (OnCancel). Leaving a page through the tree also asks it
// to let go first.
//
// The sheet does not own its pages: a page may be a member of a derived sheet, or made with new
// (it becomes a child of the sheet when added and goes with it).
//
// Tree images: a page shows its own image in the tree, or the sheet's default page image when it
// has none; a node that only groups the pages below it shows a closed folder, an open one while
// expanded.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>
#include <vector>

class QDialogButtonBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarvex {

class CTreePropSheet;

class CTreePropPage : public QWidget {
    Q_OBJECT

public:
    // `caption`: the page's place in the tree, names joined by "::".
    explicit CTreePropPage(QString caption, QWidget* parent = nullptr);

    [[nodiscard]] const QString& caption() const { return caption_; }
    // The last name of the caption, shown above the page and in its tree item.
    [[nodiscard]] QString title() const;
    // True once OnInitDialog has run (the page's controls exist).
    [[nodiscard]] bool created() const { return created_; }
    // True once the page was on show: it takes part in OK and Cancel.
    [[nodiscard]] bool shown() const { return shown_; }
    [[nodiscard]] CTreePropSheet* sheet() const { return sheet_; }
    [[nodiscard]] bool modified() const { return modified_; }
    void SetModified(bool modified = true);
    // The page's image in the sheet's tree; a null icon takes the sheet's default.
    [[nodiscard]] const QIcon& tree_image() const { return tree_image_; }
    void SetTreeImage(const QIcon& image) { tree_image_ = image; }

    // Makes the page's controls; runs once, before the page is first shown.
    virtual void OnInitDialog() {}
    // The page is about to be shown; false keeps the page on show before (rarely used).
    virtual bool OnSetActive() { return true; }
    // The page is about to be left (another page, or OK); false keeps it on show. A page
    // validates its fields here and puts the focus on the first wrong one.
    virtual bool OnKillActive() { return true; }
    // OK: stores the page's values; false keeps the sheet open with this page on show.
    virtual bool OnApply() { return true; }
    // Cancel: the sheet closes without applying.
    virtual void OnCancel() {}

private:
    friend class CTreePropSheet;
    void Create();

    QString caption_;
    QIcon tree_image_;
    CTreePropSheet* sheet_ = nullptr;
    bool created_ = false;
    bool shown_ = false;
    bool modified_ = false;
};

class CTreePropSheet : public QDialog {
    Q_OBJECT

public:
    // `select_page`: index of the page shown first when no other is chosen in OnInitDialog.
    explicit CTreePropSheet(const QString& caption, QWidget* parent = nullptr, int select_page = 0);
    ~CTreePropSheet() override;

    // Adds a page at the end (before the sheet is shown).
    void AddPage(CTreePropPage* page);
    [[nodiscard]] int GetPageCount() const { return static_cast<int>(pages_.size()); }
    [[nodiscard]] CTreePropPage* GetPage(int index) const;
    [[nodiscard]] int GetPageIndex(const CTreePropPage* page) const;
    [[nodiscard]] int GetActiveIndex() const { return active_; }
    [[nodiscard]] CTreePropPage* GetActivePage() const { return GetPage(active_); }
    // Shows the page, asking the page on show to let go first; false when it refuses or the
    // index is out of range.
    bool SetActivePage(int index);
    bool SetActivePage(CTreePropPage* page) { return SetActivePage(GetPageIndex(page)); }

    // Look of the tree: its least width in pixels (150 by default), the height of its items.
    void SetTreeWidth(int width);
    void SetTreeItemHeight(int height);
    // The images of pages without their own and of nodes that only group pages (closed and
    // open); by default the style's file and folder icons.
    void SetTreeDefaultImages(const QIcon& page, const QIcon& folder, const QIcon& open_folder);
    void SetShowApply(bool show);
    [[nodiscard]] QTreeWidget* tree() const { return tree_; }
    [[nodiscard]] QPushButton* button(int role) const;

    // Runs the sheet modally: OnInitDialog, then the dialog's loop. QDialog::Accepted on OK.
    int DoModal();

    // The buttons, as the user presses them (also for tests).
    bool PressOk();
    void PressCancel();
    bool PressApply();

    // Buttons for button().
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;
    static constexpr int kApply = 3;
    static constexpr int kHelp = 4;

signals:
    // A page became the one on show.
    void pageActivated(int index);
    // The Help button: the help topic of the page on show or, failing that, of the sheet (the
    // "helpTopic" property of the nearest widget that has one).
    void helpRequested(const QString& topic);

protected:
    // Builds the tree and shows the first page; a derived sheet calls the base first and may
    // then choose another page.
    virtual void OnInitDialog();
    void showEvent(QShowEvent* event) override;
    // A sheet that grows (a page added while open) comes back inside the screen.
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;

private:
    void BuildTree();
    void FitTreeWidth();
    QTreeWidgetItem* ItemFor(const QStringList& path, int page_index);
    void SetItemImage(QTreeWidgetItem* item) const;
    void OnTreeSelection();
    bool ApplyPages();
    void ShowHelp();

    std::vector<CTreePropPage*> pages_;
    std::vector<QTreeWidgetItem*> items_;  // per page
    QTreeWidget* tree_ = nullptr;
    QLabel* title_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    QIcon page_image_;
    QIcon folder_image_;
    QIcon open_folder_image_;
    QPushButton* apply_ = nullptr;
    int tree_width_ = 150;
    int select_page_;
    int active_ = -1;
    bool initialised_ = false;
    bool selecting_ = false;
    bool sizing_ = false;  // the first show sizes the sheet before it places itself
};

}  // namespace tarvex
