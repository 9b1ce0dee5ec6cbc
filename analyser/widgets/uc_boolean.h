// UcBoolean: a caption with a yes / no / unset mark: a green tick for -1, a red cross for 0,
// no mark for 99 (the default).
#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;

class UcBoolean : public QWidget {
    Q_OBJECT

public:
    static constexpr std::int32_t kYes = -1;
    static constexpr std::int32_t kNo = 0;
    static constexpr std::int32_t kUnset = 99;

    explicit UcBoolean(QWidget* parent = nullptr);

    [[nodiscard]] bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    [[nodiscard]] const QString& Text() const { return text_; }
    void SetText(const QString& text);
    [[nodiscard]] std::int32_t Value() const { return value_; }
    // Anything but -1, 0 and 99 is ignored.
    void SetValue(std::int32_t value);

    [[nodiscard]] QLabel* LabText() const { return lab_text_; }
    [[nodiscard]] QLabel* LabIcon() const { return lab_icon_; }

private:
    void UpdateDisplay();

    bool enabled_ = true;
    QString text_;
    std::int32_t value_ = kUnset;
    QLabel* lab_icon_;
    QLabel* lab_text_;
};
