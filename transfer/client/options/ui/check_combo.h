// A combo box whose items carry check boxes: the closed box lists the checked items' texts, the
// open list keeps itself open while items are ticked. An item's check state is its item data
// (0 or 1), as the option pages read and write sets of bits through it.
#pragma once

#include <QComboBox>

#include <cstdint>

class QStandardItemModel;

namespace tarvex {

class CCheckComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit CCheckComboBox(QWidget* parent = nullptr);

    void AddCheckItem(const QString& text, bool checked = false);
    [[nodiscard]] bool IsChecked(int index) const;
    void SetChecked(int index, bool checked);
    // Bit i for every checked item i (the first 32 items).
    [[nodiscard]] std::uint32_t CheckedBits() const;
    void SetCheckedBits(std::uint32_t bits);
    // The text the closed box shows: the checked items joined by ", ".
    [[nodiscard]] QString SummaryText() const;

    void hidePopup() override;

signals:
    void checksChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStandardItemModel* model_;
    bool keep_open_ = false;
};

}  // namespace tarvex
