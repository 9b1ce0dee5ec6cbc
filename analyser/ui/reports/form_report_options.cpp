/*
 * Builds the advanced-options dialog and moves values between its controls and the ClsRunOptions
 * that RunOptions points to. Init copies the options into the controls; a click on OK then runs
 * OkToOk, SaveValues and Finish in that order, so nothing reaches the options until both depths
 * pass. Cancel goes straight to Finish and writes nothing. The check and the save both read a
 * depth through DepthOf, so the number that was tested is the number that is stored.
 */
#include "analyser/ui/reports/form_report_options.h"

#include <algorithm>

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "analyser/common/help.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/reports/cls_run_options.h"

namespace {

QCheckBox* NewCheck(const QString& name, const QString& caption, QWidget* parent) {
    auto* check = new QCheckBox(caption, parent);
    check->setObjectName(name);
    return check;
}

// A frame with a labelled depth box and its hint on one row; caption receives the label.
QGroupBox* DepthFrame(const QString& title, const QString& label, QLineEdit* edit,
                      const QString& hint, QWidget* parent, QLabel*& caption) {
    // The edit comes in as a child of the dialog and becomes a child of this frame when the row
    // layout takes it.
    auto* frame = new QGroupBox(title, parent);
    caption = new QLabel(label, frame);
    // The buddy makes the shortcut letter in the caption put the focus into the edit.
    caption->setBuddy(edit);
    edit->setMaximumWidth(70);
    auto* row = new QHBoxLayout(frame);
    row->addWidget(caption);
    row->addWidget(edit);
    row->addWidget(new QLabel(hint, frame));
    row->addStretch(1);
    return frame;
}

// Surrounding blanks are dropped before the conversion; DepthIsValid turns down a result below 1.
std::int32_t DepthOf(const QLineEdit* edit) {
    return ClsRunOptions::DepthFromText(edit->text().trimmed().toStdString());
}

}  // namespace

FormReportOptions::FormReportOptions(QWidget* parent)
    : ModalForm(parent),
      check_create_charts_(
          NewCheck(QStringLiteral("CheckCreateCharts"), tr("&Create charts"), this)),
      check_show_query_strings_(
          NewCheck(QStringLiteral("CheckShowQueryStrings"), tr("Show &query strings"), this)),
      check_dns_lookups_(NewCheck(QStringLiteral("CheckDnsLookups"),
                                  tr("&Perform DNS lookups (convert IP addresses to DNS names)"),
                                  this)),
      check_wrap_urls_(NewCheck(QStringLiteral("CheckWrapUrls"), tr("&Wrap URLs in tables"), this)),
      edit_path_analysis_depth_(new QLineEdit(this)),
      edit_top_dirs_levels_(new QLineEdit(this)),
      opt_net_clr_all_brands_{
          new QRadioButton(tr("Include only requests from &Internet Explorer"), this),
          new QRadioButton(tr("Include requests from &all browsers"), this)},
      but_ok_(new QPushButton(tr("OK"), this)),
      but_cancel_(new QPushButton(tr("Cancel"), this)),
      but_help_(new QPushButton(tr("&Help"), this)) {
    setObjectName(QStringLiteral("FormReportOptions"));
    setWindowTitle(tr("Advanced Options"));
    edit_path_analysis_depth_->setObjectName(QStringLiteral("EditPathAnalysisDepth"));
    edit_top_dirs_levels_->setObjectName(QStringLiteral("EditTopDirsLevels"));
    // The object names carry the element number: OptNetClrAllBrands_0 is Internet Explorer only,
    // OptNetClrAllBrands_1 is all browsers.
    for (int i = 0; i < 2; ++i)
        opt_net_clr_all_brands_[static_cast<std::size_t>(i)]->setObjectName(
            QStringLiteral("OptNetClrAllBrands_%1").arg(i));

    auto* all_reports = new QGroupBox(tr("Options for all reports"), this);
    auto* checks = new QVBoxLayout(all_reports);
    for (QCheckBox* check :
         {check_create_charts_, check_show_query_strings_, check_dns_lookups_, check_wrap_urls_})
        checks->addWidget(check);
    // Radio buttons with the same parent exclude each other, so this group box also keeps the two
    // choices from being on together.
    auto* net_clr = new QGroupBox(tr(".NET CLR Support report"), this);
    auto* options = new QVBoxLayout(net_clr);
    for (QRadioButton* option : opt_net_clr_all_brands_) options->addWidget(option);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(all_reports);
    // DepthFrame hands its captions back through these, so that their widths can be compared once
    // both frames exist.
    QLabel* path_caption = nullptr;
    QLabel* levels_caption = nullptr;
    layout->addWidget(DepthFrame(tr("Path Analysis report"), tr("&Maximum path length:"),
                                 edit_path_analysis_depth_, tr("Default = 20"), this,
                                 path_caption));
    layout->addWidget(DepthFrame(tr("Top Directories report"), tr("&Number of directory levels:"),
                                 edit_top_dirs_levels_, tr("Default = 1"), this, levels_caption));
    // The two depth boxes line up under each other.
    const int caption_width =
        std::max(path_caption->sizeHint().width(), levels_caption->sizeHint().width());
    // Both captions get the larger width: with 120 and 150 pixels each is at least 150 wide, and
    // the edits start at the same place.
    path_caption->setMinimumWidth(caption_width);
    levels_caption->setMinimumWidth(caption_width);
    layout->addWidget(net_clr);
    but_ok_->setObjectName(QStringLiteral("ButOK"));
    but_cancel_->setObjectName(QStringLiteral("ButCancel"));
    but_help_->setObjectName(QStringLiteral("ButHelp"));
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    connect(but_ok_, &QPushButton::clicked, this, [this] { AcceptOK(); });
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    // Neither SaveValues nor Finish is called here, so the dialog stays open with the user's
    // edits.
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

// SaveValues does not test the depths itself, so it may run only after OkToOk has answered true.
void FormReportOptions::AcceptOK() {
    if (!OkToOk()) return;
    SaveValues();
    Finish(kOk);
}

// Without RunOptions the controls keep what they show.
void FormReportOptions::Init() {
    if (RunOptions == nullptr) return;
    check_create_charts_->setChecked(RunOptions->CreateCharts);
    check_show_query_strings_->setChecked(RunOptions->ShowQueryStrings);
    check_dns_lookups_->setChecked(RunOptions->DoDnsLookups);
    check_wrap_urls_->setChecked(RunOptions->WrapUrls);
    edit_path_analysis_depth_->setText(QString::number(RunOptions->PathAnalysisDepth));
    edit_top_dirs_levels_->setText(QString::number(RunOptions->TopDirectoriesDepth));
    // Checking one button is enough, as the other clears itself: false selects element 0, true
    // element 1.
    opt_net_clr_all_brands_[RunOptions->NetClrAllBrands ? 1 : 0]->setChecked(true);
}

// The smallest accepted depth is 1, and no upper limit is applied here. The focus is set after the
// message call, so the user returns to the box that needs correcting.
bool FormReportOptions::DepthIsValid(QLineEdit* edit, const char* message) {
    if (DepthOf(edit) >= 1) return true;
    (void)UiHooks::MessageBox(message, MsgButtons::Ok, MsgIcon::Exclamation);
    edit->setFocus();
    return false;
}

// The && stops at the first bad depth. With both boxes at 0 the user sees only the Top Directories
// message; the Path Analysis message comes at the next OK, once the first box is corrected.
bool FormReportOptions::OkToOk() {
    return DepthIsValid(edit_top_dirs_levels_,
                        "Please choose how many directories deep the Top Directories report "
                        "should analyze.") &&
           DepthIsValid(edit_path_analysis_depth_,
                        "Please choose the maximum length of paths analyzed by the Path Analysis "
                        "report.");
}

// Writes field by field into the caller's object, so there is no way back once it has started; the
// depths are parsed again from the text.
void FormReportOptions::SaveValues() {
    if (RunOptions == nullptr) return;
    // A partly checked box counts as off.
    RunOptions->CreateCharts = check_create_charts_->checkState() == Qt::Checked;
    RunOptions->ShowQueryStrings = check_show_query_strings_->checkState() == Qt::Checked;
    RunOptions->DoDnsLookups = check_dns_lookups_->checkState() == Qt::Checked;
    RunOptions->WrapUrls = check_wrap_urls_->checkState() == Qt::Checked;
    RunOptions->PathAnalysisDepth = DepthOf(edit_path_analysis_depth_);
    RunOptions->TopDirectoriesDepth = DepthOf(edit_top_dirs_levels_);
    // Element 1 alone decides, so the option is also false when neither button is checked.
    RunOptions->NetClrAllBrands = opt_net_clr_all_brands_[1]->isChecked();
}
