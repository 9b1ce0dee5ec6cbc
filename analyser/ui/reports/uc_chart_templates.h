// UcChartTemplates: the "Chart Templates" page of the program options: the folder of the chart
// templates shared by all web sites, a button that opens it and one that installs the standard
// templates again (Charts::RestoreChartTemplates).
#pragma once

#include "analyser/ui/reports/template_folder_page.h"

class UcChartTemplates : public TemplateFolderPage {
    Q_OBJECT

public:
    explicit UcChartTemplates(QWidget* parent = nullptr);

    // Shows the chart-template folder of the roaming folder.
    void Init();
    [[nodiscard]] QPushButton* ButRestoreFiles() const { return ButInstall(); }

protected:
    void Install() override;
};
