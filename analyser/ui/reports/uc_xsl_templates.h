// UcXslTemplates: the "XSL Templates" page of the web-site properties: the folder of the site's
// own stylesheets, a button that opens it and one that installs the standard stylesheets again
// (the edited ones go to the trash). The properties dialog sets Website and then calls Init.
#pragma once

#include "analyser/ui/reports/template_folder_page.h"

class ClsWebsite;

class UcXslTemplates : public TemplateFolderPage {
    Q_OBJECT

public:
    explicit UcXslTemplates(QWidget* parent = nullptr);

    // The web site whose stylesheets the page shows (the copy being edited); nullptr for none.
    ClsWebsite* Website = nullptr;

    // Shows the site's stylesheet folder (empty without a site).
    void Init();
    [[nodiscard]] QPushButton* ButRestoreXslFiles() const { return ButInstall(); }

protected:
    // Asks, then rewrites the site's stylesheets from the installed template library and says
    // how it went.
    void Install() override;
};
