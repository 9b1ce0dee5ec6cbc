/*
 * Builds the modal windows that edit a single test pattern and runs the control flow they share.
 * The base class reaches the entry only through EntryText, SetEntryText and Entry, so OK, help and
 * browsing work alike for a line edit and a drop-down. OK has the test check the text, lets the
 * window amend it and then finishes. The browse button passes a picked page to UsePickedUrl, which
 * rewrites the entry or refills its drop-down list. The test must be set before Init, because the
 * windows that take their caption from it do so there.
 */
#include "analyser/ui/filters/pattern_forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "analyser/common/cls_url.h"
#include "analyser/common/help.h"
#include "analyser/common/notices.h"
#include "analyser/common/reg_util.h"
#include "analyser/common/text_codec.h"
#include "analyser/filters/i_test.h"
#include "analyser/ui/filters/filter_ui_support.h"
#include "analyser/reports/xsl_transform.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/widgets/form_url_browser.h"

using FilterUi::Q;
using FilterUi::S;

namespace {

constexpr int kEntryWidth = 380;

// The prompt of FormTestString by test kind.
QString StringPrompt(int test_id) {
    // Kinds without a case of their own get the user name prompt. The FormTestString constructor
    // relies on this when it passes 4 as a provisional kind, until Init knows the real test.
    switch (test_id) {
        case 3:
            return QObject::tr("&Please enter a user agent string or pattern:");
        case 10:
            return QObject::tr("&Please enter a file name or pattern:");
        case 20:
            return QObject::tr("&Please enter a server name:");
        default:
            return QObject::tr("&Please enter an authenticated user name or pattern:");
    }
}

}  // namespace

// ---- FormPatternBase ------------------------------------------------------------------------

FormPatternBase::FormPatternBase(const Behaviour& behaviour, QWidget* parent)
    : TestPatternForm(parent),
      but_ok_(FilterUi::Button(this, "ButOK", tr("OK"))),
      but_cancel_(FilterUi::Button(this, "ButCancel", tr("Cancel"))),
      but_help_(FilterUi::Button(this, "ButHelp", tr("&Help"))),
      behaviour_(behaviour) {
    // The object name does double duty: OnHelp also uses it as the first part of the help topic.
    setObjectName(QString::fromLatin1(behaviour.object_name));
    // Without this flag but_browse_ stays null, so a window that puts the button into its layout
    // must set browses.
    if (behaviour.browses)
        but_browse_ = FilterUi::Button(this, "ButBrowseUrl", tr("Pic&k with Browser..."));
    connect(but_ok_, &QPushButton::clicked, this, &FormPatternBase::OnOk);
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, &FormPatternBase::OnHelp);
    if (but_browse_ != nullptr)
        connect(but_browse_, &QPushButton::clicked, this, &FormPatternBase::OnBrowse);
}

// After OK this includes whatever AfterValidOk did to the entry, such as an appended "*".
std::string FormPatternBase::AsString() const {
    return S(EntryText());
}

void FormPatternBase::SetAsString(std::string_view text) {
    SetEntryText(Q(text));
}

// Without a test the caption set by the constructor stays.
void FormPatternBase::SetCaptionFromTest() {
    if (test_ == nullptr) return;
    setWindowTitle(tr("Test Pattern: ") + Q(XslLib::ProperCaseWords(test_->Title())));
}

// Installs the window's only top-level layout, so each constructor calls it once, after filling
// the body. The stretch keeps spare height between the body and the closing buttons.
void FormPatternBase::FinishLayout(QLayout* body) {
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addStretch(1);
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    // The dialog is as large as its controls need, wrapped texts as wide as the entry row.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
}

// Trimming applies only to the copy given to ValidatePattern. With trim_before_check, " /a/ " is
// checked as "/a/", but the entry keeps its blanks and AsString returns them unless AfterValidOk
// rewrites the text.
void FormPatternBase::OnOk() {
    // With no test there is nothing to check against: any text is accepted, and AfterValidOk is
    // skipped too, so no "*" is added.
    if (test_ == nullptr) {
        Finish(kOk);
        return;
    }
    const QString text = EntryText();
    const std::string checked =
        behaviour_.trim_before_check ? std::string(TextCodec::TrimBlanks(S(text))) : S(text);
    if (!test_->ValidatePattern(checked)) {
        test_->ShowSingleLineError();
        Entry()->setFocus();
        return;
    }
    // This runs after the check, so a change made here is not validated again. It must come before
    // Finish so that the caller reads the amended text.
    AfterValidOk();
    Finish(kOk);
}

// Declining the confirmation ends the command before a picker is created. Otherwise the picker
// starts at BrowseStartUrl, and only its OK result changes the entry; any other result leaves the
// text alone.
void FormPatternBase::OnBrowse() {
    if (!Notices::ConfirmUrlBrowser()) return;
    FormUrlBrowser picker(this);
    picker.Init(BrowseStartUrl());
    picker.ShowModal();
    picker.ShowForms();
    activateWindow();
    if (picker.Result() == kOk) UsePickedUrl(ClsUrl(picker.CurUrl()));
    // The button cannot be null here, since this method runs only from its click.
    but_browse_->setFocus();
}

// The topic joins the window's name and the test's number: FormTestString with a test of Id 3 asks
// for "FormTestString3". Without a test, or for windows that do not use the Id, the general help
// opens.
void FormPatternBase::OnHelp() const {
    if (!behaviour_.help_topic_with_id || test_ == nullptr) {
        Help::ShowOnlineHelp();
        return;
    }
    Help::ShowOnlineHelp(std::string(behaviour_.object_name) + std::to_string(test_->Id()));
}

// ---- FormLinePattern, FormListPattern -------------------------------------------------------

FormLinePattern::FormLinePattern(const Behaviour& behaviour, QWidget* parent)
    : FormPatternBase(behaviour, parent), edit_main_(new QLineEdit(this)) {
    edit_main_->setObjectName(QStringLiteral("EditMain"));
    edit_main_->setMinimumWidth(kEntryWidth);
}

QString FormLinePattern::EntryText() const {
    return edit_main_->text();
}

void FormLinePattern::SetEntryText(const QString& text) {
    edit_main_->setText(text);
    edit_main_->setCursorPosition(static_cast<int>(text.size()));
}

QWidget* FormLinePattern::Entry() const {
    return edit_main_;
}

FormListPattern::FormListPattern(const Behaviour& behaviour, QWidget* parent)
    : FormPatternBase(behaviour, parent), edit_main_(new QComboBox(this)) {
    edit_main_->setObjectName(QStringLiteral("EditMain"));
    edit_main_->setEditable(true);
    // By default Enter would add the typed text to an editable drop-down. NoInsert keeps the list
    // to what a picked page offered.
    edit_main_->setInsertPolicy(QComboBox::NoInsert);
    edit_main_->setMinimumWidth(kEntryWidth);
}

QString FormListPattern::EntryText() const {
    return edit_main_->currentText();
}

void FormListPattern::SetEntryText(const QString& text) {
    // Changes only the edit field; the offered items and the current index stay as they are.
    edit_main_->setEditText(text);
    edit_main_->lineEdit()->setCursorPosition(static_cast<int>(text.size()));
}

QWidget* FormListPattern::Entry() const {
    return edit_main_;
}

// ---- FormTestString -------------------------------------------------------------------------

FormTestString::FormTestString(QWidget* parent)
    : FormLinePattern({.object_name = "FormTestString",
                       .trim_before_check = true,
                       .help_topic_with_id = true,
                       .browses = false},
                      parent),
      lab_edit_main_(FilterUi::CaptionLabel(this, "LabEditMain", StringPrompt(4))),
      lab_wildcards_(FilterUi::CaptionLabel(this, "LabWildcards",
                                            tr("You can use * and ? as wildcard characters."))) {
    setWindowTitle(tr("Test Pattern"));
    // The buddy makes the caption's "&" shortcut move the focus to the entry.
    lab_edit_main_->setBuddy(edit_main_);
    auto* body = new QVBoxLayout;
    body->addWidget(lab_edit_main_);
    body->addWidget(edit_main_);
    body->addWidget(lab_wildcards_);
    FinishLayout(body);
}

// Replaces the constructor's provisional caption and prompt. Without a test these stay, and the
// wildcard hint remains visible.
void FormTestString::Init() {
    if (test_ == nullptr) return;
    SetCaptionFromTest();
    lab_edit_main_->setText(StringPrompt(test_->Id()));
    lab_wildcards_->setVisible(test_->CanUseWildcards());
}

// ---- AutoAppendChoice, FormUrlPattern -------------------------------------------------------

AutoAppendChoice::AutoAppendChoice(QWidget* parent)
    : box_(new QCheckBox(QObject::tr("&Automatically append an *"), parent)) {
    box_->setObjectName(QStringLiteral("CheckAutoAppend"));
    // The handler captures nothing and has the box as its context, so it does not depend on the
    // lifetime of the AutoAppendChoice object.
    QObject::connect(box_, &QCheckBox::toggled, box_, [](bool checked) {
        RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, kValueName,
                           checked ? "1" : "0");
    });
    // A new check box is unchecked, so restoring a checked state emits toggled and writes "1"
    // back, even if no value was stored. A stored "0" changes nothing and writes nothing.
    box_->setChecked(
        RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, kValueName) != "0");
}

QString AutoAppendChoice::Apply(const QString& text) const {
    if (!box_->isChecked()) return text;
    const QString trimmed = Q(TextCodec::TrimBlanks(S(text)));
    if (trimmed.endsWith(QLatin1Char('*'))) return text;
    return trimmed + QLatin1Char('*');
}

FormUrlPattern::FormUrlPattern(const Behaviour& behaviour, const QString& prompt, QWidget* parent)
    : FormLinePattern(behaviour, parent), auto_append_(this) {
    auto* label1 = FilterUi::CaptionLabel(this, "Label1", prompt);
    label1->setBuddy(edit_main_);
    auto* label2 = FilterUi::CaptionLabel(
        this, "Label2",
        tr("To specify all files within a directory, provide the name of the directory "
           "followed by an *"));
    auto* entry_row = new QHBoxLayout;
    entry_row->addWidget(edit_main_, 1);
    // The row takes the button without a null check, so a behaviour passed to this constructor
    // must have browses set.
    entry_row->addWidget(but_browse_);
    auto* body = new QVBoxLayout;
    body->addWidget(label1);
    body->addLayout(entry_row);
    body->addWidget(label2);
    body->addWidget(auto_append_.Box());
    FinishLayout(body);
}

void FormUrlPattern::Init() {
    SetCaptionFromTest();
}

// Skips the rewrite when nothing was appended, because setting the text would clear the undo
// history and the selection.
void FormUrlPattern::AfterValidOk() {
    const QString appended = auto_append_.Apply(edit_main_->text());
    if (appended != edit_main_->text()) SetEntryText(appended);
}

std::string FormUrlPattern::BrowseStartUrl() const {
    std::string start(TextCodec::TrimBlanks(S(edit_main_->text())));
    if (!start.empty() && start.back() == '*') start.pop_back();
    return start;
}

FormTestUrl::FormTestUrl(QWidget* parent)
    : FormUrlPattern({.object_name = "FormTestUrl",
                      .trim_before_check = true,
                      .help_topic_with_id = true,
                      .browses = true},
                     tr("&Please enter a URL:"), parent) {
    setWindowTitle(tr("Test Pattern: URL"));
}

// Without an open web site the page's own Uri is used. AfterValidOk is called directly so that the
// "*" shows as soon as the page is picked; the later OK finds it there and adds no other.
void FormTestUrl::UsePickedUrl(const ClsUrl& url) {
    const ClsWebsite* site = Globals::CurrentWebsite();
    SetEntryText(Q(site != nullptr ? site->ExtractUri(url) : url.Uri()));
    AfterValidOk();
}

FormPatternReferrer::FormPatternReferrer(QWidget* parent)
    : FormUrlPattern({.object_name = "FormPatternReferrer",
                      .trim_before_check = true,
                      .help_topic_with_id = true,
                      .browses = true},
                     tr("&Please enter a referrer URL:"), parent) {
    setWindowTitle(tr("Test Pattern: Referrer"));
}

// Here the "*" is not added at once but follows at OK, through AfterValidOk.
void FormPatternReferrer::UsePickedUrl(const ClsUrl& url) {
    SetEntryText(Q(url.FullUrl()));
}

// ---- FormPatternDirectory, FormPatternQueryParam -------------------------------------------

namespace {

// The explanation beside a list window's browse button, and the list under its caption.
QVBoxLayout* ListPatternBody(QWidget* form, const QStringList& texts, const QString& browse_text,
                             QPushButton* browse, const QString& caption, QComboBox* entry) {
    auto* body = new QVBoxLayout;
    int n = 1;
    for (const QString& text : texts)
        body->addWidget(
            FilterUi::CaptionLabel(form, QStringLiteral("Label%1").arg(n++).toLatin1(), text));
    auto* browse_row = new QHBoxLayout;
    browse_row->addWidget(FilterUi::CaptionLabel(form, "LabBrowse", browse_text), 1);
    browse_row->addWidget(browse, 0, Qt::AlignTop);
    body->addLayout(browse_row);
    auto* caption_label = FilterUi::CaptionLabel(form, "LabEditMain", caption);
    caption_label->setBuddy(entry);
    body->addWidget(caption_label);
    body->addWidget(entry);
    return body;
}

}  // namespace

// Init does nothing for this window, so the caption set here is final, and its help button opens
// the general help.
FormPatternDirectory::FormPatternDirectory(QWidget* parent)
    : FormListPattern({.object_name = "FormPatternDirectory",
                       .trim_before_check = true,
                       .help_topic_with_id = false,
                       .browses = true},
                      parent) {
    setWindowTitle(tr("Test Pattern: Directory"));
    FinishLayout(ListPatternBody(
        this,
        {tr("Please enter the path to the directory that you wish to match. All files within "
            "the specified directory (and its sub-directories) will be matched."),
         tr("The directory path must start and end with a forward slash (or asterisk).")},
        tr("Click this button to use a browser window to select a URL and then pick from its "
           "directory structure:"),
        but_browse_, tr("&Directory path (or pattern):"), edit_main_));
}

// A path starting with "/" is put into a copy of the open site's home page address, which leaves
// the site's own address unchanged. Any other text, or a path when no site or home page is known,
// goes to the picker as typed, without outer blanks.
std::string FormPatternDirectory::BrowseStartUrl() const {
    const std::string text(TextCodec::TrimBlanks(S(EntryText())));
    const ClsWebsite* site = Globals::CurrentWebsite();
    if (text.empty() || text.front() != '/' || site == nullptr ||
        site->HomePageUrl.FullUrl().empty())
        return text;
    ClsUrl start = site->HomePageUrl;
    start.SetUri(text);
    return start.FullUrl();
}

void FormPatternDirectory::UsePickedUrl(const ClsUrl& url) {
    FillDirectoryLevels(url.Uri());
}

void FormPatternDirectory::FillDirectoryLevels(std::string_view path) {
    std::string_view text = TextCodec::TrimBlanks(path);
    // Leaves before the list is cleared, so a path that does not start with "/" keeps the earlier
    // levels and text.
    if (text.empty() || text.front() != '/') return;
    // A "/" inside the query must not count as a directory level. Without a "?" the whole text is
    // kept.
    text = text.substr(0, text.find('?'));
    edit_main_->clear();
    // Each item runs from the start through one slash: in "/a/b/c.htm" the slashes at 0, 2 and 4
    // give the three levels, and the file name is dropped. The first item added to the emptied
    // list becomes current, so the entry then shows "/".
    for (std::size_t slash = text.find('/'); slash != std::string_view::npos;
         slash = text.find('/', slash + 1))
        edit_main_->addItem(Q(text.substr(0, slash + 1)));
}

// The text is validated exactly as typed, blanks included, whereas the other windows trim it for
// the check.
FormPatternQueryParam::FormPatternQueryParam(QWidget* parent)
    : FormListPattern({.object_name = "FormPatternQueryParam",
                       .trim_before_check = false,
                       .help_topic_with_id = false,
                       .browses = true},
                      parent) {
    setWindowTitle(tr("Test Pattern: Query String Parameter"));
    FinishLayout(ListPatternBody(
        this,
        {tr("Please enter a query string parameter name that you wish to match."),
         tr("If you'd also like to match a value for the parameter, follow the parameter name "
            "with an equal sign and the desired value.")},
        tr("Click this button to use a browser window to select a URL and then pick from its "
           "name=value pairs:"),
        but_browse_, tr("&Parameter name and optional value:"), edit_main_));
}

void FormPatternQueryParam::UsePickedUrl(const ClsUrl& url) {
    FillParameters(url.Uri());
}

// Clears first, so a page without a query leaves both the list and the entry empty.
void FormPatternQueryParam::FillParameters(std::string_view path) {
    edit_main_->clear();
    edit_main_->setEditText(QString());
    const std::size_t question = path.find('?');
    if (question == std::string_view::npos) return;
    std::string_view query = path.substr(question + 1);
    for (;;) {
        // Each piece is added before the test for the end, so the last one is not lost. The query
        // "a=1&&b" offers "a=1", an empty item and "b"; a path ending in "?" offers one empty
        // item.
        const std::size_t amp = query.find('&');
        edit_main_->addItem(Q(query.substr(0, amp)));
        if (amp == std::string_view::npos) break;
        query = query.substr(amp + 1);
    }
}
