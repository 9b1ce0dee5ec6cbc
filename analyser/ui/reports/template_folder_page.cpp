/*
 * Lays out a page from the texts a derived page passes in and supplies the behaviour behind its
 * buttons. ShowFolder puts the path into the label and OpenFolder reads it back from there, so the
 * label text is the page's only record of the path. The install button calls the virtual Install,
 * in which a derived page asks with AskBeforeOverwriting and then works through RunRestore. Those
 * two are static, so code without a page can use them as well.
 */
#include "analyser/ui/reports/template_folder_page.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "analyser/common/file_utils.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/widgets/screen_pointer.h"

namespace {

QLabel* Paragraph(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

TemplateFolderPage::TemplateFolderPage(const TemplateFolderTexts& texts, QWidget* parent)
    : QWidget(parent),
      lab_folder_(new QLabel(this)),
      but_open_folder_(new QPushButton(tr("&Open Folder in File Manager"), this)),
      but_install_(new QPushButton(texts.install_button, this)) {
    lab_folder_->setObjectName(QStringLiteral("LabFolder"));
    // Lets the user mark the path with the mouse and copy it.
    lab_folder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lab_folder_->setWordWrap(true);
    lab_folder_->setFrameShape(QFrame::StyledPanel);
    but_open_folder_->setObjectName(QStringLiteral("ButOpenFolder"));
    but_install_->setObjectName(texts.install_button_name);

    auto* overview = new QGroupBox(tr("Overview"), this);
    auto* overview_layout = new QVBoxLayout(overview);
    overview_layout->addWidget(Paragraph(texts.overview_first, overview));
    overview_layout->addWidget(Paragraph(texts.overview_second, overview));

    auto* folder = new QGroupBox(tr("Folder"), this);
    auto* folder_layout = new QVBoxLayout(folder);
    folder_layout->addWidget(Paragraph(texts.folder, folder));
    folder_layout->addWidget(lab_folder_);
    folder_layout->addWidget(but_open_folder_, 0, Qt::AlignLeft);

    auto* install = new QGroupBox(tr("Install"), this);
    auto* install_layout = new QVBoxLayout(install);
    install_layout->addWidget(Paragraph(texts.install, install));
    install_layout->addWidget(but_install_, 0, Qt::AlignLeft);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(overview);
    layout->addWidget(folder);
    layout->addWidget(install);
    layout->addStretch(1);

    connect(but_open_folder_, &QPushButton::clicked, this, [this] { OpenFolder(); });
    // Install is pure virtual here, so it may not be called while this constructor runs; the
    // lambda reaches it only at a click, when the derived page is complete.
    connect(but_install_, &QPushButton::clicked, this, [this] { Install(); });
}

void TemplateFolderPage::ShowFolder(std::string_view folder_with_slash) {
    lab_folder_->setText(QString::fromStdString(FileUtils::DirWithoutSlash(folder_with_slash)));
}

void TemplateFolderPage::OpenFolder() const {
    const std::string folder = lab_folder_->text().trimmed().toStdString();
    // An empty label, as it is before ShowFolder has run, opens nothing.
    if (folder.empty()) return;
    UiHooks::OpenUrl(FileUtils::FileUrl(folder));
}

bool TemplateFolderPage::AskBeforeOverwriting(std::string_view what) {
    const std::string prompt =
        "Logvane will now overwrite the existing " + std::string(what) +
        ".\n\nThis takes longer than expected because your existing templates are sent to the "
        "Recycle Bin, which can operate slowly on some systems. Please wait until Logvane has "
        "finished overwriting your templates before doing anything else within Logvane.\n\n"
        "Press OK to begin, or Cancel to cancel the operation.";
    // Only OK counts as consent; another answer is taken as a refusal.
    return UiHooks::MessageBox(prompt, MsgButtons::OkCancel, MsgIcon::Question) == MsgAnswer::Ok;
}

bool TemplateFolderPage::RunRestore(const Restore& restore, std::string_view done,
                                    std::string_view failed) {
    bool restored = false;
    {
        // The inner block limits the life of busy to the restore, so it is gone before one of the
        // message boxes below waits for a click.
        const BusyPointer busy;
        // The restore calls this between reports to let windows repaint during a long run. Pending
        // clicks and key presses are handled at that point too.
        restored = restore([] { QCoreApplication::processEvents(); });
    }
    if (restored)
        (void)UiHooks::MessageBox(done, MsgButtons::Ok, MsgIcon::Information);
    else
        (void)UiHooks::MessageBox(failed, MsgButtons::Ok, MsgIcon::Exclamation);
    return restored;
}
