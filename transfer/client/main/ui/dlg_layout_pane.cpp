/*
 * Edits the colours and background picture of window panes, one pane at a time, through a single
 * set of controls. Changes collect in the working copy work_: Select stores the controls into the
 * pane shown so far and loads the next one. Only accept assigns the copy to target_, so leaving
 * the dialog another way drops all edits.
 */
#include "transfer/client/main/ui/dlg_layout_pane.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "transfer/client/shell/ui/help_window.h"
#include "transfer/client/shell/ui/kt_file_dlg.h"
#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {
namespace dlg_layout_pane {

// Layout colours are 0x00BBGGRR.
QColor FromLayout(std::uint32_t value) {
    // Red is the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255. The top byte is
    // ignored.
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

// Reverses FromLayout: red 255, green 128, blue 0 gives 0x000080FF. Alpha is dropped and the top
// byte stays zero.
std::uint32_t ToLayout(const QColor& colour) {
    return static_cast<std::uint32_t>(colour.red()) |
           (static_cast<std::uint32_t>(colour.green()) << 8) |
           (static_cast<std::uint32_t>(colour.blue()) << 16);
}

void Paint(QPushButton* button, const QColor& colour) {
    // name() yields the "#rrggbb" form, which style sheets accept as a colour.
    button->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour.name()));
}

}  // namespace dlg_layout_pane

CDlgLayoutPane::CDlgLayoutPane(KT_PaneInfo& panes, QWidget* parent)
    : CKTDialog(parent),
      target_(panes),
      work_(panes),
      back_(Qt::white),
      text_(Qt::black),
      panes_box_(new QComboBox(this)),
      back_button_(new QPushButton(this)),
      show_(new QCheckBox(QStringLiteral("Display the following background image:"), this)),
      path_(new QLineEdit(this)),
      browse_(new QToolButton(this)),
      text_button_(new QPushButton(this)) {
    setWindowTitle(QStringLiteral("Window Layout"));
    setProperty(HelpWindow::kTopicProperty, QStringLiteral("html/dsproplayout.htm"));
    browse_->setText(QStringLiteral("..."));
    browse_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Window pane:"), panes_box_);
    form->addRow(QStringLiteral("Color:"), back_button_);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(show_);
    auto* row = new QHBoxLayout;
    row->addWidget(path_, 1);
    row->addWidget(browse_);
    column->addLayout(row);
    auto* text_form = new QFormLayout;
    text_form->addRow(QStringLiteral("Text color:"), text_button_);
    column->addLayout(text_form);
    AddOkCancel(column, QStringLiteral("&OK"));
    // Items are added in the order of the pane list, so a combo index is also the pane index that
    // Select and TakeControls use.
    for (unsigned i = 0; i < work_.list_pane().list_count(); ++i)
        panes_box_->addItem(ToQString(work_.list_pane().at(i).descr()));
    connect(panes_box_, &QComboBox::currentIndexChanged, this, &CDlgLayoutPane::Select);
    connect(show_, &QCheckBox::toggled, this, &CDlgLayoutPane::UpdateEnabled);
    connect(back_button_, &QPushButton::clicked, this, [this] { PickColour(true); });
    connect(text_button_, &QPushButton::clicked, this, [this] { PickColour(false); });
    connect(browse_, &QToolButton::clicked, this, [this] {
        QString chosen;
        if (choose_picture) {
            chosen = choose_picture(path_->text());
        } else {
            CKTFileDlg dialog("Bitmap Files (*.bmp)|*.bmp|All Files (*.*)|*.*||",
                              path_->text().toStdString(), this);
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
                chosen = dialog.selectedFiles().first();
        }
        if (!chosen.isEmpty()) path_->setText(chosen);
    });
    // Paints both buttons with the starting colours, which stay visible if there is no pane to
    // load.
    SetBackground(back_);
    SetTextColour(text_);
    if (panes_box_->count() > 0) {
        panes_box_->setCurrentIndex(0);
        // The box made its first item current while it was being filled, before the signal was
        // connected. Setting index 0 again therefore sends no signal, and the first pane has to be
        // loaded by hand.
        Select(0);
    }
    UpdateEnabled();
}

void CDlgLayoutPane::SetBackground(const QColor& colour) {
    back_ = colour;
    dlg_layout_pane::Paint(back_button_, colour);
}

void CDlgLayoutPane::SetTextColour(const QColor& colour) {
    text_ = colour;
    dlg_layout_pane::Paint(text_button_, colour);
}

void CDlgLayoutPane::PickColour(bool background) {
    const QColor chosen = QColorDialog::getColor(background ? back_ : text_, this);
    // Cancelling the colour dialog returns an invalid colour; the old one is kept.
    if (!chosen.isValid()) return;
    if (background)
        SetBackground(chosen);
    else
        SetTextColour(chosen);
}

// Stores the controls into the pane they were loaded from, whose index is shown_. An index outside
// the list stores nothing. The first Select also comes through here before any pane is loaded, so
// shown_ must be negative at that point, or the starting colours would overwrite a pane.
void CDlgLayoutPane::TakeControls() {
    if (shown_ < 0 || static_cast<unsigned>(shown_) >= work_.list_pane().list_count()) return;
    KT_PaneLayout& pane = work_.list_pane().at(static_cast<unsigned>(shown_));
    pane.set_clr_bckg(dlg_layout_pane::ToLayout(back_));
    pane.set_clr_txt(dlg_layout_pane::ToLayout(text_));
    pane.set_disp_bckg_img(show_->isChecked());
    pane.set_path_bckg_img(ToKtString(path_->text()));
}

void CDlgLayoutPane::Select(int index) {
    // Must come before the loading below, while the controls and shown_ still belong to the
    // previous pane; later, its edits would already be overwritten.
    TakeControls();
    if (index < 0 || static_cast<unsigned>(index) >= work_.list_pane().list_count()) return;
    const KT_PaneLayout& pane = work_.list_pane().at(static_cast<unsigned>(index));
    SetBackground(dlg_layout_pane::FromLayout(pane.clr_bckg()));
    SetTextColour(dlg_layout_pane::FromLayout(pane.clr_txt()));
    show_->setChecked(pane.disp_bckg_img());
    // The stored path, also while the picture is switched off.
    path_->setText(ToQString(pane.path_bckg_img(false)));
    // Moved on only once all controls hold the new pane's values, so that the next TakeControls
    // writes them to the right pane.
    shown_ = index;
    // setChecked signals only a real change, so two panes with the same setting would not trigger
    // this by themselves.
    UpdateEnabled();
}

void CDlgLayoutPane::UpdateEnabled() {
    path_->setEnabled(show_->isChecked());
    browse_->setEnabled(show_->isChecked());
}

void CDlgLayoutPane::accept() {
    // Edits to the pane on display exist only in the controls until now; without this call they
    // would be missing from the copy assigned next.
    TakeControls();
    target_ = work_;
    CKTDialog::accept();
}

}  // namespace tarvex
