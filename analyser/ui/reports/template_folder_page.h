// TemplateFolderPage: the layout and the behaviour the two template pages share (the XSL page of
// the web-site properties, the chart-template page of the program options): an overview of two
// paragraphs, the folder the templates lie in with a button that opens it in the file manager,
// and a button that installs the standard templates again after asking. The pages say which
// folder and what installing means.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

class QLabel;
class QPushButton;

struct TemplateFolderTexts {
    QString overview_first;
    QString overview_second;
    QString folder;
    QString install;
    QString install_button;       // the install button's caption
    QString install_button_name;  // its object name
};

class TemplateFolderPage : public QWidget {
    Q_OBJECT

public:
    [[nodiscard]] QLabel* LabFolder() const { return lab_folder_; }
    [[nodiscard]] QPushButton* ButOpenFolder() const { return but_open_folder_; }
    [[nodiscard]] QPushButton* ButInstall() const { return but_install_; }

    // "Logvane will now overwrite the existing <what>. ..." with OK and Cancel; true for OK.
    [[nodiscard]] static bool AskBeforeOverwriting(std::string_view what);
    // Runs a restore under the busy pointer, letting pending events through between reports, then
    // tells done (information icon) or failed (exclamation icon). Answers the restore's result.
    using Restore = std::function<bool(const std::function<void()>& between_reports)>;
    static bool RunRestore(const Restore& restore, std::string_view done, std::string_view failed);

protected:
    TemplateFolderPage(const TemplateFolderTexts& texts, QWidget* parent);
    // Shows the folder, without its trailing "/".
    void ShowFolder(std::string_view folder_with_slash);
    // What the install button does.
    virtual void Install() = 0;

private:
    void OpenFolder() const;

    QLabel* lab_folder_;
    QPushButton* but_open_folder_;
    QPushButton* but_install_;
};
