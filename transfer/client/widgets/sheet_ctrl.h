// A strip of sheet tabs: trapezoid tabs hanging from a line at the top, overlapping by 7
// pixels, the active one painted last, white and without its top edge. A click makes a tab
// active and reports its id (the command id of the menu command with the same meaning).
#pragma once

#include <QColor>
#include <QWidget>

#include "transfer/client/shell/sheet_tabs.h"

namespace tarvex {

class CSheetCtrl : public QWidget {
    Q_OBJECT

public:
    CSheetCtrl(QColor active_colour, bool equal_width, QWidget* parent = nullptr);

    void AddSheet(const QString& title, int id, bool equalise);
    [[nodiscard]] int GetTotalWidth() const { return tabs_.TotalWidth(); }
    [[nodiscard]] int active_id() const { return tabs_.active_id(); }
    void set_active_id(int id);
    [[nodiscard]] const SheetTabs& tabs() const { return tabs_; }

signals:
    // A tab was clicked; the owner runs the command with this id.
    void sheetClicked(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] QFont TitleFont() const;
    SheetTabs tabs_;
    QColor active_colour_;
};

}  // namespace tarvex
