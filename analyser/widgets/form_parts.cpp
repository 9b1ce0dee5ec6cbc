/*
 * Creates labels and buttons that belong to the parent passed in and carry an object name by which
 * they can be found. One label has behaviour of its own: it reports a small size and shortens its
 * text while painting.
 */
#include "analyser/widgets/form_parts.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace FormParts {
namespace {

class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

    // Both hints are capped, since a layout may take either as the width it has to grant.
    [[nodiscard]] QSize sizeHint() const override { return Capped(QLabel::sizeHint()); }
    [[nodiscard]] QSize minimumSizeHint() const override {
        return Capped(QLabel::minimumSizeHint());
    }

protected:
    // Replaces QLabel's painting entirely, so the frame has to be drawn here too. The text is
    // shortened afresh at each paint and so follows every resize.
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        drawFrame(&painter);
        // indent() is -1 while unset, which must not widen the room: margin 2 and indent -1 give
        // an inset of 2.
        const int inset = margin() + std::max(indent(), 0);
        const QRect room = contentsRect().adjusted(inset, margin(), -inset, -margin());
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
        style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(),
                              shown, foregroundRole());
    }

private:
    // Never asks for more than a few characters' width: the text is elided to what it is given.
    [[nodiscard]] QSize Capped(QSize hint) const {
        // With characters averaging 7 pixels and no frame or margin, the cap is 56: a hint of 300
        // becomes 56, one of 40 stays.
        const int few = fontMetrics().averageCharWidth() * 8 + 2 * (frameWidth() + margin());
        hint.setWidth(std::min(hint.width(), few));
        return hint;
    }
};

}  // namespace

QLabel* CaptionLabel(QWidget* parent, const char* object_name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(object_name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel* ValueLabel(QWidget* parent, const char* object_name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(object_name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* ElidedValueLabel(QWidget* parent, const char* object_name) {
    auto* label = new ElidedLabel(parent);
    label->setObjectName(QString::fromLatin1(object_name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    return label;
}

QPushButton* Button(QWidget* parent, const char* object_name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(object_name));
    return button;
}

}  // namespace FormParts
