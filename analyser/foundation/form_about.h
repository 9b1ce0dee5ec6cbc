// FormAbout: the About box: product name, build note, version, legal notice and a link to the
// maker's product page, which opens in the browser.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class FormAbout : public QDialog {
    Q_OBJECT

public:
    explicit FormAbout(QWidget* parent = nullptr);

    [[nodiscard]] QLabel* LabVersion() const { return lab_version_; }
    [[nodiscard]] QLabel* LabLink() const { return lab_link_; }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }

    // "Version " + the program's major.minor.revision.
    [[nodiscard]] static QString VersionText(const QString& version);

private:
    QLabel* lab_version_;
    QLabel* lab_link_;
    QPushButton* but_ok_;
};
