// The start-up tips window: one page of the numbered series help/tips/tip1.htm, tip2.htm ... of
// the installation data folder, with Close, Back and Next tip and the box "Don't show tips at
// startup.". The profile's UI "StartTips" keeps the number of the tip shown last; negative when
// the tips are not to open at start-up. Each opening shows the next tip, wrapping to tip 1.
#pragma once

#include <QMainWindow>
#include <QString>

class QCheckBox;
class QTextBrowser;

namespace tarvex {

class CStartTipsFrm : public QMainWindow {
    Q_OBJECT

public:
    // Opens the window (500 x 370, centred over owner's window, or on the screen without one;
    // deleted when closed) at the tip after the stored one; nullptr, and nothing changed, when
    // there is no tip page. Not `in_front`: shown without taking the focus (a start that runs
    // another program's command line).
    static CStartTipsFrm* ShowStartTips(QWidget* owner, bool in_front = true);

    // Steps to the next tip (tip 1 after the last); false, with an empty path, when there is no
    // tip page at all.
    bool NextTip();
    [[nodiscard]] const QString& GetTipPath() const { return tip_path_; }
    [[nodiscard]] int TipNumber() const { return tip_number_; }
    // The folder of the tip pages.
    [[nodiscard]] static QString TipsFolder();

protected:
    // Stores the tip number, negated when the box is ticked.
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit CStartTipsFrm(QWidget* owner);
    QString TipFile(int number) const;

    QTextBrowser* view_ = nullptr;
    QCheckBox* no_tips_ = nullptr;
    QString tip_path_;
    int tip_number_ = 0;
};

}  // namespace tarvex
