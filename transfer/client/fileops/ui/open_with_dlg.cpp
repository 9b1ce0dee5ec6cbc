/*
 * Lets the user pick a program for a file and starts the pick. Ask finds the file's content type
 * and the applications for it, runs the dialog and returns its choice, which OpenWithChosen then
 * launches. Each row carries one of two data roles, an application id or a program path, and that
 * difference is kept up to the launch, where it decides how the program is started.
 */
#include "transfer/client/fileops/ui/open_with_dlg.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

#include "qtshared/file_dialog.h"

namespace tarvex {
namespace open_with_dlg {

// What an item of the list stands for.
constexpr int kAppIdRole = Qt::UserRole;
// Set on rows added by Browse only. On an application row this role holds no data and reads back
// as an empty string, which is how the two kinds are told apart.
constexpr int kProgramRole = Qt::UserRole + 1;

// An absolute path such as "/opt/x/icon.png" is loaded as a file, while a bare name such as
// "text-editor" is looked up in the current icon theme. An empty name gives a null icon, so the
// row shows text alone.
QIcon IconOf(const std::string& icon) {
    if (icon.empty()) return {};
    const QString name = QString::fromStdString(icon);
    if (QFileInfo(name).isAbsolute()) return QIcon(name);
    return QIcon::fromTheme(name);
}

QString PickProgramFile(QWidget* parent) {
    return QtShared::PickOpenFile(parent, QStringLiteral("Open With"), QStringLiteral("/usr/bin"),
                                  QStringLiteral("Programs (*)"));
}

}  // namespace open_with_dlg

COpenWithDlg::COpenWithDlg(const QString& file, const QString& content_type,
                           const std::vector<platform::desktop_apps::DesktopApp>& apps,
                           QWidget* parent)
    : CKTDialog(parent, Default::kReject), list_(new QListWidget(this)) {
    setWindowTitle(QStringLiteral("Open With"));
    setObjectName(QStringLiteral("OpenWith"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("Choose the program you want to use to open this file:"), this);
    auto* name = new QLabel(QStringLiteral("File: %1").arg(QFileInfo(file).fileName()), this);
    name->setObjectName(QStringLiteral("fileName"));
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(intro);
    layout->addWidget(name);
    list_->setObjectName(QStringLiteral("programs"));
    list_->setIconSize(QSize(24, 24));
    for (const auto& app : apps) {
        QString text = QString::fromStdString(app.name);
        if (app.is_default) text += QStringLiteral(" (default)");
        // Giving the list as parent appends the row and hands over its ownership, so the rows keep
        // the order of `apps`.
        auto* item = new QListWidgetItem(open_with_dlg::IconOf(app.icon), text, list_);
        item->setData(open_with_dlg::kAppIdRole, QString::fromStdString(app.id));
    }
    layout->addWidget(list_, 1);
    if (apps.empty()) {
        auto* none = new QLabel(
            QStringLiteral("No program of this desktop is registered for files of type %1. "
                           "Use Browse... to choose one.")
                .arg(content_type.isEmpty() ? QStringLiteral("unknown") : content_type),
            this);
        none->setObjectName(QStringLiteral("noPrograms"));
        none->setWordWrap(true);
        layout->addWidget(none);
    }
    auto* browse_row = new QHBoxLayout;
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    browse->setObjectName(QStringLiteral("browse"));
    // Buttons in a dialog are auto-default, so with the focus here Enter would press Browse
    // instead of OK.
    browse->setAutoDefault(false);
    browse_row->addStretch(1);
    browse_row->addWidget(browse);
    layout->addLayout(browse_row);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    ok_->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &COpenWithDlg::Browse);
    // UpdateOk uses ok_, so this connection has to come after the button is made.
    connect(list_, &QListWidget::currentItemChanged, this, [this] { UpdateOk(); });
    connect(list_, &QListWidget::itemActivated, this, [this] { accept(); });
    if (list_->count() > 0) list_->setCurrentRow(0);
    // An empty list has sent no selection signal, so this call is what disables OK in that case.
    UpdateOk();
    resize(sizeHint().expandedTo(QSize(420, 360)));
}

void COpenWithDlg::UpdateOk() {
    ok_->setEnabled(list_->currentItem() != nullptr);
}

// The role a row lacks reads as an empty string, so one field of the result is filled and the
// other stays empty.
std::optional<OpenWithChoice> COpenWithDlg::choice() const {
    const QListWidgetItem* item = list_->currentItem();
    if (!item) return std::nullopt;
    return OpenWithChoice{.app_id = item->data(open_with_dlg::kAppIdRole).toString(),
                          .program = item->data(open_with_dlg::kProgramRole).toString()};
}

void COpenWithDlg::Browse() {
    const QString program =
        pick_program ? pick_program(this) : open_with_dlg::PickProgramFile(this);
    // Empty means the picker was cancelled; the selection stays as it was. The comparison below
    // also relies on this, since an empty program would match the first application row.
    if (program.isEmpty()) return;
    // A program picked before is selected again rather than listed twice.
    for (int row = 0; row < list_->count(); ++row) {
        if (list_->item(row)->data(open_with_dlg::kProgramRole).toString() == program) {
            list_->setCurrentRow(row);
            return;
        }
    }
    // Made without a parent, because the list as parent would append it at the end; insertItem
    // below puts it on top and takes ownership.
    auto* item = new QListWidgetItem(QFileInfo(program).fileName());
    item->setToolTip(program);
    item->setData(open_with_dlg::kProgramRole, program);
    list_->insertItem(0, item);
    // Moving the selection also enables OK through currentItemChanged, which matters when the list
    // was empty before.
    list_->setCurrentItem(item);
}

std::optional<OpenWithChoice> COpenWithDlg::Ask(const QString& file, QWidget* parent) {
    const std::string type = platform::desktop_apps::ContentTypeOfFile(file.toStdString());
    COpenWithDlg dialog(file, QString::fromStdString(type),
                        platform::desktop_apps::AppsForContentType(type), parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.choice();
}

bool OpenWithChosen(const OpenWithChoice& choice, const QString& file, QString& error) {
    // An application id takes precedence; the program path is looked at only when there is none.
    if (!choice.app_id.isEmpty()) {
        std::string why;
        const bool opened =
            platform::desktop_apps::OpenWith(choice.app_id.toStdString(), file.toStdString(), why);
        error = QString::fromStdString(why);
        return opened;
    }
    if (choice.program.isEmpty()) {
        error = QStringLiteral("no program was chosen");
        return false;
    }
    // Started on its own, without a shell; the file's absolute path never reads as an option.
    const QString path = QFileInfo(file).absoluteFilePath();
    // The path is passed as one list element, so "/tmp/my file.txt" arrives as a single argument.
    // The program runs in the file's folder, and true means only that it started, not that it
    // could read the file.
    if (QProcess::startDetached(choice.program, {path}, QFileInfo(path).absolutePath()))
        return true;
    error = QStringLiteral("%1 could not be started").arg(choice.program);
    return false;
}

}  // namespace tarvex
