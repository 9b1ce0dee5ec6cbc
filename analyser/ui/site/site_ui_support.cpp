/*
 * Builds labels, edits and group boxes for the site windows and checks a site's name, home page
 * and reports folder. The three checks hand the entry to EntryRules, with the settings or folders
 * it is compared with where needed, and return the Problem without showing it.
 * AutoSelectReportsFolder builds on the name check and does show the message, so its caller gets
 * either a folder or nothing.
 */
#include "analyser/ui/site/site_ui_support.h"

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStandardPaths>

#include "analyser/common/shell_api.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/site/globals.h"
#include "analyser/site/website_entries.h"
#include "analyser/widgets/form_parts.h"
#include "platform/app_dirs.h"

namespace SiteUi {

QLabel* NameSampleLabel(QWidget* parent, const char* object_name, int point_size) {
    // One line, as in the reports; a name too long for the window is cut with "...".
    QLabel* label = FormParts::ElidedValueLabel(parent, object_name);
    QFont font(QStringLiteral("Verdana"), point_size, QFont::Bold);
    font.setStyleHint(QFont::SansSerif);
    label->setFont(font);
    label->setFrameShape(QFrame::StyledPanel);
    // Taken from the font, with 8 pixels over for the frame, so the row keeps its height while the
    // sample is empty.
    label->setMinimumHeight(label->fontMetrics().height() + 8);
    return label;
}

QLabel* FieldLabel(QWidget* parent, const char* object_name, const QString& text) {
    QLabel* label = FormParts::CaptionLabel(parent, object_name, text);
    label->setWordWrap(false);
    return label;
}

std::string DocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt returns an empty string when it can determine no such location; the shell's personal
    // folder stands in then.
    if (!documents.isEmpty()) return FormParts::S(documents);
    return ShellApi::GetFolderPath(ShellApi::CSIDL_PERSONAL);
}

QWidget* Frame(QWidget* parent, const QString& title, QLayout* layout) {
    auto* frame = new QGroupBox(title, parent);
    // setLayout moves the widgets held by the layout under the frame, so callers may create them
    // with another parent; the frame owns the layout from here on.
    frame->setLayout(layout);
    return frame;
}

EntryRules::Problem SiteNameProblem(std::string_view name, std::string_view except_id) {
    return EntryRules::SiteName(kSiteNameField, name,
                                WebsiteEntries::OtherSiteNames(Globals::Settings(), except_id));
}

EntryRules::Problem HomePageProblem(std::string_view url) {
    return EntryRules::WebAddress(kHomePageField, url);
}

EntryRules::Problem ReportsFolderProblem(std::string_view folder) {
    return EntryRules::ReportsFolder(kReportsFolderField, folder, platform::home_dir().string(),
                                     DocumentsFolder());
}

std::optional<std::string> AutoSelectReportsFolder(std::string_view name_text,
                                                   std::string_view except_id) {
    const std::string_view name = TextCodec::TrimBlanks(name_text);
    if (name.empty()) {
        (void)UiHooks::MessageBox(
            "Please enter a name for the web site before clicking on the \"Auto-select\" button.",
            MsgButtons::Ok, MsgIcon::None);
        return std::nullopt;
    }
    // A Problem tests true when it holds a message. The check comes before the proposal because
    // the folder is built from the name.
    if (const EntryRules::Problem problem = SiteNameProblem(name, except_id)) {
        (void)UiHooks::MessageBox(*problem, MsgButtons::Ok, MsgIcon::Exclamation);
        return std::nullopt;
    }
    return WebsiteEntries::ProposedReportsFolder(DocumentsFolder(), name);
}

QLineEdit* Edit(QWidget* parent, const char* object_name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(object_name));
    return edit;
}

}  // namespace SiteUi
