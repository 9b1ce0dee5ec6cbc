/*
 * Builds a pop-up menu whose entries are painted lamps. Create makes one widget action per command
 * id and places a LampItem in it; a click on the lamp triggers the action, which emits
 * commandChosen with the id. The enabled state lives in the actions: UpdateLamps writes it before
 * each showing, and the lamps read it for colour, highlight and clicks.
 */
#include "transfer/client/requests/ui/tl_menu.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>

namespace tarvex {
namespace tl_menu {

const QColor kGround(128, 128, 128);

// One lamp of the menu: painted, chosen by a click.
class LampItem : public QWidget {
public:
    // Keeps references, so the menu and the action must outlive the lamp; the action owns it as
    // its default widget.
    LampItem(CTlMenu& menu, QAction& action, int command)
        : QWidget(&menu), menu_(menu), action_(action), command_(command) {
        setMinimumSize(CTlMenu::kItemWidth, CTlMenu::kItemHeight);
        setFixedHeight(CTlMenu::kItemHeight);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        CTlMenu::PaintItem(painter, rect(), menu_.LampColour(command_, action_.isEnabled()),
                           underMouse() && action_.isEnabled());
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !action_.isEnabled()) return;
        // The menu closes before the action is triggered, so the command's handler starts with the
        // pop-up already gone.
        menu_.close();
        action_.trigger();
    }

private:
    CTlMenu& menu_;
    QAction& action_;
    int command_;
};

}  // namespace tl_menu

CTlMenu::CTlMenu(QWidget* parent) : QMenu(parent) {
    connect(this, &QMenu::aboutToShow, this, &CTlMenu::UpdateLamps);
}

bool CTlMenu::Create(int red, int yellow, int green) {
    // A second call changes nothing, so the ids and the items always come from the same call.
    if (created_) return false;
    created_ = true;
    ids_ = {red, yellow, green};
    for (const int id : ids_) {
        if (id == 0) continue;
        auto* action = new QWidgetAction(this);
        // The id is stored in the action, where item_ids and UpdateLamps read it back.
        action->setData(id);
        action->setDefaultWidget(new tl_menu::LampItem(*this, *action, id));
        connect(action, &QAction::triggered, this, [this, id] { emit commandChosen(id); });
        addAction(action);
    }
    return true;
}

std::vector<int> CTlMenu::item_ids() const {
    std::vector<int> ids;
    for (const QAction* action : actions()) ids.push_back(action->data().toInt());
    return ids;
}

void CTlMenu::UpdateLamps() {
    for (QAction* action : actions()) {
        const int id = action->data().toInt();
        action->setEnabled(!command_enabled || command_enabled(id));
    }
}

QColor CTlMenu::LampColour(int command, bool enabled) const {
    if (!enabled) return {192, 192, 192};
    // Absent lamps are stored as 0, so without the zero test a command of 0 would take the colour
    // of a missing lamp.
    if (command != 0 && command == ids_[0]) return {255, 0, 0};
    if (command != 0 && command == ids_[1]) return {255, 255, 0};
    if (command != 0 && command == ids_[2]) return {0, 255, 0};
    return Qt::black;
}

void CTlMenu::PaintItem(QPainter& painter, const QRect& item, const QColor& lamp, bool selected) {
    // Edges as the item's rectangle gives them: right and bottom lie outside.
    const int left = item.left();
    const int top = item.top();
    const int right = item.left() + item.width();
    const int bottom = item.top() + item.height();
    painter.fillRect(item, tl_menu::kGround);
    const int l = left + 3;
    const int t = top + 1;
    const int r = right - 3;
    const int b = bottom - 1;
    painter.setPen(Qt::black);
    painter.setBrush(lamp);
    // The outline adds a pixel to width and height, hence the extra -1. An item 20 by 15 at the
    // origin has l 3, r 17, t 1 and b 14, and its glint lies at columns 11 and 12 of row 6.
    painter.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
    const int glint_row = b - (b - t) / 2 - 2;
    const int glint_col = l + (r - l) / 2 + 1;
    painter.setPen(Qt::white);
    painter.drawPoint(glint_col, glint_row);
    painter.drawPoint(glint_col + 1, glint_row);
    painter.setBrush(Qt::NoBrush);
    // Without selection the frame has the ground's colour and cannot be seen.
    painter.setPen(selected ? QColor(Qt::white) : tl_menu::kGround);
    painter.drawRect(QRect(left, top, item.width() - 1, item.height() - 1));
}

}  // namespace tarvex
