// FormAbout: the About box: product name, build note, version, legal notice and a link to the
// maker's web address (ClsSettings::MakerWebAddress, by default the program's own documentation),
// which opens in the browser. Report and filter links dragged onto the box go to the program-wide
// drop handlers (DropHook), as anywhere else.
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

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QLabel* lab_version_;
    QLabel* lab_link_;
    QPushButton* but_ok_;
};
