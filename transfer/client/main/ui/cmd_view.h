// The console of the main window: a "Command:" label and an editable drop-down box. Enter runs
// the typed line, trimmed, as a command of the command language, exactly as a line forwarded by
// another instance, and puts it first in the box's list (at most 200 lines, duplicates kept,
// never saved). A blank line runs nothing.
#pragma once

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;

namespace tarvex {

class CCmdView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHistoryMax = 200;

    // `run` carries a line out (the main window hands it to the command processor).
    explicit CCmdView(std::function<void(const QString& line)> run, QWidget* parent = nullptr);

    // Runs the box's text (Enter).
    void RunLine();
    [[nodiscard]] QComboBox* box() const { return box_; }
    [[nodiscard]] QStringList history() const;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::function<void(const QString&)> run_;
    QLabel* label_;
    QComboBox* box_;
};

}  // namespace tarvex
