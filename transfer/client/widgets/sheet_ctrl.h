// A strip of sheet tabs: trapezoid tabs hanging from a line at the top, overlapping by 7
// pixels, the active one painted last, white and without its top edge. The strip and its
// inactive tabs are filled with the ground colour and each tab's bottom edge is drawn with the
// edge pen (one pixel); both follow the system's button face and dark shadow until the owner
// gives the strip its own ground (SetGround), which sets both. A click makes a tab active and
// reports its id (the command id of the menu command with the same meaning).
#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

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
    // The owner's background: the strip's ground and its edge pen; repaints.
    void SetGround(const QColor& colour);
    [[nodiscard]] QColor ground() const;
    [[nodiscard]] QColor edge() const;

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
    std::optional<QColor> ground_;
};

}  // namespace tarvex
