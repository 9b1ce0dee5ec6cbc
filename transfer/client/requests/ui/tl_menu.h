// The traffic-light menu: a tiny pop-up of up to three lamps, red, yellow and green, each a
// command of the window that owns it. The items have no text; each lamp is painted, grey while
// its command is disabled. The owner decides on each showing which lamps can be chosen.
#pragma once

#include <QColor>
#include <QMenu>
#include <QRect>

#include <array>
#include <functional>

class QPainter;

namespace tarvex {

class CTlMenu : public QMenu {
    Q_OBJECT

public:
    // Size of one lamp item.
    static constexpr int kItemWidth = 8;
    static constexpr int kItemHeight = 15;

    explicit CTlMenu(QWidget* parent = nullptr);

    // Stores the command ids (0: no such lamp) and appends one item per lamp, in the order red,
    // yellow, green; false when it was created already.
    bool Create(int red, int yellow, int green);
    [[nodiscard]] int red() const { return ids_[0]; }
    [[nodiscard]] int yellow() const { return ids_[1]; }
    [[nodiscard]] int green() const { return ids_[2]; }
    // The command ids of the items, in order.
    [[nodiscard]] std::vector<int> item_ids() const;

    // Asked for every lamp before the menu shows (none: every lamp enabled).
    std::function<bool(int command)> command_enabled;
    // Brings the lamps up to date with command_enabled.
    void UpdateLamps();

    // The colour of a lamp: grey when disabled, else red, yellow or green by its id, black for
    // an id of no lamp.
    [[nodiscard]] QColor LampColour(int command, bool enabled) const;

    // Paints one item into `item` (Windows-style rectangle: right and bottom exclusive): the
    // grey ground, the lamp with its glint, and the frame, white while selected.
    static void PaintItem(QPainter& painter, const QRect& item, const QColor& lamp, bool selected);

signals:
    // A lamp was chosen.
    void commandChosen(int command);

private:
    std::array<int, 3> ids_ = {0, 0, 0};
    bool created_ = false;
};

}  // namespace tarvex
