// FormWebsiteProperties ("Web Site Properties"): edits a copy of a web site on six tabs: General,
// File Types, Special Paths, Web Server, XSL Templates and Advanced. The File Types and Special
// Paths tabs change the copy's lists as the user works; the General, Web Server and Advanced tabs
// keep their fields until OK, which asks them in that order whether their entries can be saved
// (the first that refuses comes to the front and says why) and then has each write them into the
// copy. The dialog saves nothing: the caller lets the site take the copy over after OK
// (EditWebsiteProperties does), or drops it.
//
// Calling order: construct, set Website (the copy), Init, ShowModal, read Result (1 OK,
// 2 Cancel), then drop the dialog before the copy.
#pragma once

#include <string>

#include "analyser/widgets/modal_form.h"

class ClsWebsite;
class QPushButton;
class QTabWidget;
class UcFileTypes;
class UcPathTypes;
class UcWebServerProperties;
class UcWebsiteAdvancedProperties;
class UcWebsiteGeneralProperties;
class UcXslTemplates;

class FormWebsiteProperties : public ModalForm {
    Q_OBJECT

public:
    // The tabs by their position.
    static constexpr int kTabGeneral = 0;
    static constexpr int kTabFileTypes = 1;
    static constexpr int kTabSpecialPaths = 2;
    static constexpr int kTabWebServer = 3;
    static constexpr int kTabXslTemplates = 4;
    static constexpr int kTabAdvanced = 5;

    explicit FormWebsiteProperties(QWidget* parent = nullptr);

    ClsWebsite* Website = nullptr;  // the copy to edit, set before Init
    // TechDefaults.XML for the technology pickers; "" means the program's.
    std::string TechDefaultsPath;

    // Hands the copy to the tabs and fills them.
    void Init();

    [[nodiscard]] QTabWidget* TabMain() const { return tab_main_; }
    [[nodiscard]] UcWebsiteGeneralProperties* GeneralTab() const { return general_; }
    [[nodiscard]] UcFileTypes* FileTypesTab() const { return file_types_; }
    [[nodiscard]] UcPathTypes* PathTypesTab() const { return path_types_; }
    [[nodiscard]] UcWebServerProperties* WebServerTab() const { return web_server_; }
    [[nodiscard]] UcXslTemplates* XslTemplatesTab() const { return xsl_templates_; }
    [[nodiscard]] UcWebsiteAdvancedProperties* AdvancedTab() const { return advanced_; }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }

    void reject() override;  // Escape: Cancel

private:
    void OnOk();
    void Detach();

    QTabWidget* tab_main_;
    UcWebsiteGeneralProperties* general_;
    UcFileTypes* file_types_;
    UcPathTypes* path_types_;
    UcWebServerProperties* web_server_;
    UcXslTemplates* xsl_templates_;
    UcWebsiteAdvancedProperties* advanced_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
};

// The main window's Web Site Properties command: the dialog over parent on a clone of site; after
// OK the site takes the clone over and saves itself (Settings.xml, FileTypes.xml, PathTypes.xml;
// a failure is told to the user there). True after OK; after Cancel the site is unchanged.
bool EditWebsiteProperties(QWidget* parent, ClsWebsite& site);
