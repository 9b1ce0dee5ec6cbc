/*
 * Offers a client address as free text or as one of four presets, and gives back the bare value
 * without the remark in brackets. SetAsString stores the caller's value and runs Init, which
 * rebuilds the list and shows that value. Typing or picking changes only the box; value_ is
 * rewritten when OK is pressed, so after Cancel AsString still returns the value that was set.
 */
#include "analyser/ui/filters/form_ip_addr.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

#include "analyser/common/help.h"
#include "analyser/common/text_codec.h"
#include "analyser/ui/filters/filter_ui_support.h"

using FilterUi::Q;
using FilterUi::S;

namespace {

constexpr std::array<std::string_view, 4> kPresets = {
    "127.0.0.1 (localhost)",
    "10.* (private network)",
    "172.16.* (private network)",
    "192.168.* (private network)",
};

// The text trimmed, cut before its first "(" and trimmed again.
std::string BeforeParenthesis(std::string_view text) {
    // For "10.* (private network)" the cut at index 5 leaves "10.* ", which is why a second trim
    // follows. Without a "(" find returns npos and substr keeps the whole text; a text that starts
    // with "(" becomes empty.
    std::string_view value = TextCodec::TrimBlanks(text);
    value = TextCodec::TrimBlanks(value.substr(0, value.find('(')));
    return std::string(value);
}

}  // namespace

FormIpAddr::FormIpAddr(QWidget* parent)
    : TestPatternForm(parent),
      edit_main_(new QComboBox(this)),
      but_ok_(FilterUi::Button(this, "ButOK", tr("OK"))),
      but_cancel_(FilterUi::Button(this, "ButCancel", tr("Cancel"))),
      but_help_(FilterUi::Button(this, "ButHelp", tr("&Help"))) {
    setObjectName(QStringLiteral("FormIpAddr"));
    setWindowTitle(tr("Test Pattern: Client IP Address or DNS Name"));
    edit_main_->setObjectName(QStringLiteral("EditMain"));
    edit_main_->setEditable(true);
    // Keeps Enter from adding typed text as a new row, so the rows stay in step with the indexes
    // of kPresets.
    edit_main_->setInsertPolicy(QComboBox::NoInsert);
    edit_main_->setMinimumWidth(260);
    auto* label1 = FilterUi::CaptionLabel(this, "Label1", tr("&IP address:"));
    label1->setBuddy(edit_main_);
    auto* row = new QHBoxLayout;
    row->addWidget(label1);
    row->addWidget(edit_main_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FilterUi::CaptionLabel(
        this, "Label2",
        tr("Please enter an IP address or a DNS name. You may also select one of the special "
           "values from the list below.")));
    layout->addLayout(row);
    layout->addStretch(1);
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    setMinimumWidth(420);
    connect(but_ok_, &QPushButton::clicked, this, &FormIpAddr::OnOk);
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

void FormIpAddr::SetAsString(std::string_view text) {
    value_ = text;
    Init();
}

void FormIpAddr::Init() {
    edit_main_->clear();
    for (std::string_view preset : kPresets) edit_main_->addItem(Q(preset));
    // Qt selects the first row added to an empty combo box, so without this reset an empty value
    // would show up as the localhost preset.
    edit_main_->setCurrentIndex(-1);
    edit_main_->setEditText(QString());
    for (int i = 0; i < static_cast<int>(kPresets.size()); ++i) {
        if (ListItemIp(i) == value_) {
            edit_main_->setCurrentIndex(i);
            break;
        }
    }
    // The box is still empty here when no preset equals the value, so an address such as 10.1.* is
    // shown as it was given.
    if (edit_main_->currentText().isEmpty()) edit_main_->setEditText(Q(value_));
}

std::string FormIpAddr::ListItemIp(int index) {
    if (index < 0 || index >= static_cast<int>(kPresets.size())) return {};
    return BeforeParenthesis(kPresets[static_cast<std::size_t>(index)]);
}

void FormIpAddr::OnOk() {
    value_ = BeforeParenthesis(S(edit_main_->currentText()));
    Finish(kOk);
}
