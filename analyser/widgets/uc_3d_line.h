// Uc3dLine: an etched horizontal separator: a line in the button-shadow colour along the top of
// the control and one in the highlight colour one pixel below it, across the control's width.
#pragma once

#include <QLine>
#include <QWidget>

class Uc3dLine : public QWidget {
    Q_OBJECT

public:
    explicit Uc3dLine(QWidget* parent = nullptr);

    [[nodiscard]] QLine LineTop() const { return line_top_; }
    [[nodiscard]] QLine LineBottom() const { return line_bottom_; }
    [[nodiscard]] QSize sizeHint() const override { return {100, 2}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void LayoutLines();

    QLine line_top_;
    QLine line_bottom_;
};
