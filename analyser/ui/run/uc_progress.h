// UcProgress: a captioned progress bar (the stage bars of the progress window): the caption on the
// left, the bar in the middle and the percentage text on the right.
//
// Writing Value draws at once: at or past Max the bar is full and the text reads "Done"; from Min
// on it shows (Value - Min) / (Max - Min) as a whole percentage (halves to the even neighbour;
// 0 when Max equals Min) with "%"; below Min the bar is empty and the text is empty (a stage that
// has not started). Every write then lets the program handle its pending events once, so the
// window paints the change and its buttons stay responsive while a run works; callers therefore
// write only when the shown percentage changes.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

class QLabel;
class QProgressBar;

class UcProgress : public QWidget {
    Q_OBJECT

public:
    explicit UcProgress(QWidget* parent = nullptr);

    [[nodiscard]] QString Caption() const;
    void SetCaption(const QString& caption);
    // The range of Value; writing it does not redraw.
    [[nodiscard]] std::int32_t Min() const { return min_; }
    void SetMin(std::int32_t min) { min_ = min; }
    [[nodiscard]] std::int32_t Max() const { return max_; }
    void SetMax(std::int32_t max) { max_ = max; }
    [[nodiscard]] std::int32_t Value() const { return value_; }
    void SetValue(std::int32_t value);
    // Value = Max.
    void Done() { SetValue(max_); }
    // The bar stays as it is and the text reads "Cancelled" (a stage stopped by Cancel).
    void ShowCancelled();
    // Repaints the control.
    void Refresh() { update(); }

    // The percentage and text a value shows in a range (see above).
    struct Shown {
        int percent = 0;
        QString text;
    };
    [[nodiscard]] static Shown ShownFor(std::int32_t value, std::int32_t min, std::int32_t max);

    [[nodiscard]] QLabel* LabCaption() const { return lab_caption_; }
    [[nodiscard]] QProgressBar* ProgressMain() const { return progress_main_; }
    [[nodiscard]] QLabel* LabValue() const { return lab_value_; }

private:
    std::int32_t min_ = 0;
    std::int32_t max_ = 100;
    std::int32_t value_ = 0;
    QLabel* lab_caption_;
    QProgressBar* progress_main_;
    QLabel* lab_value_;
};
