// The client's toolbars: images cut from one picture strip with a mask colour (also given to
// the menus, so menu items of the same commands show the same images), and a fixed size
// measured from the buttons. And pictures with a transparent colour.
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QToolBar>

namespace tarvex {

// The mask colour of the toolbars' picture strips.
inline const QColor kToolBarMask(211, 211, 206);

// The picture with every pixel of the transparent colour left out; a null picture stays null.
[[nodiscard]] QPixmap MaskedPixmap(const QImage& picture, const QColor& transparent);

class CKTToolBar : public QToolBar {
    Q_OBJECT

public:
    CKTToolBar(int image_width, int image_height, QWidget* parent = nullptr);

    // Gives the actions that are not separators, in order, the images of the strip (one per
    // image width); false when the strip is empty.
    bool LoadImages(const QImage& strip);
    // Pixels around the buttons added to the measured width (the main and browse windows use 2).
    int button_gap = 0;
    // Fixed height: the tallest button + 4; fixed width: the sum of the button widths + 2 x gap
    // + 4. 0 before measuring (the toolbar's own size applies).
    void CalcButtonsSize();
    [[nodiscard]] QSize fixed_size() const { return fixed_; }
    [[nodiscard]] QSize sizeHint() const override;

private:
    QSize image_size_;
    QSize fixed_;
};

}  // namespace tarvex
