// A status-bar pane of the main window that shows a transfer speed: a small triangle in the
// colour of the transfer window's background, pointing down for the download speed and up for
// the upload speed, then the text. Nothing is drawn while the text is empty.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace tarvex {

class SpeedPane : public QWidget {
    Q_OBJECT

public:
    SpeedPane(bool down, QWidget* parent = nullptr);

    void SetText(const QString& text);
    [[nodiscard]] const QString& text() const { return text_; }
    // The triangle's colour; invalid: no triangle.
    void SetColour(const QColor& colour);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool down_;
    QString text_;
    QColor colour_;
};

}  // namespace tarvex
