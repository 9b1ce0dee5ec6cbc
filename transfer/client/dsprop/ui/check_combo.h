// A drop-down list whose items carry check marks: the closed box shows the checked items' texts
// joined by ", "; clicking an item in the open list toggles it and keeps the list open.
#pragma once

#include <QComboBox>
#include <QStringList>
#include <cstdint>

class QStandardItemModel;

namespace tarvex {

class CCheckCombo : public QComboBox {
    Q_OBJECT

public:
    explicit CCheckCombo(const QStringList& items, QWidget* parent = nullptr);

    // Bit i stands for item i.
    [[nodiscard]] std::uint32_t checkedBits() const;
    void setCheckedBits(std::uint32_t bits);
    [[nodiscard]] bool isChecked(int index) const;
    void setChecked(int index, bool on);
    // Flips an item as a click in the open list does (checksChanged follows).
    void toggle(int index);

signals:
    // The user toggled an item.
    void checksChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] QString summary() const;

    QStandardItemModel* model_;
};

}  // namespace tarvex
