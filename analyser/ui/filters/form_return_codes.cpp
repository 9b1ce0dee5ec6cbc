/*
 * Edits a return-code test through a tree of codes, with the test's single line as the exchange
 * format. The test has to be set before Init runs, since Init copies its line into the tree and
 * does nothing without one. Ticks stay in the tree until OK writes them back.
 */
#include "analyser/ui/filters/form_return_codes.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "analyser/common/help.h"
#include "analyser/filters/i_test.h"
#include "analyser/ui/filters/filter_ui_support.h"
#include "analyser/ui/filters/uc_return_codes.h"

FormReturnCodes::FormReturnCodes(QWidget* parent)
    : TestEditForm(parent),
      return_codes_main_(new UcReturnCodes(this)),
      but_ok_(FilterUi::Button(this, "ButOK", tr("OK"))),
      but_cancel_(FilterUi::Button(this, "ButCancel", tr("Cancel"))),
      but_help_(FilterUi::Button(this, "ButHelp", tr("&Help"))) {
    setObjectName(QStringLiteral("FormReturnCodes"));
    setWindowTitle(tr("Test: Return Codes"));
    return_codes_main_->setObjectName(QStringLiteral("ReturnCodesMain"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(return_codes_main_, 1);
    layout->addLayout(ClosingButtons(but_ok_, but_cancel_, but_help_));
    resize(400, 480);
    connect(but_ok_, &QPushButton::clicked, this, [this] {
        // This is the one place that changes the test, so Cancel leaves it as it was; without a
        // test OK just closes.
        if (test_ != nullptr) test_->SetAsSingleLine(return_codes_main_->AsString());
        Finish(kOk);
    });
    connect(but_cancel_, &QPushButton::clicked, this, [this] { Finish(kCancel); });
    connect(but_help_, &QPushButton::clicked, this, [] { Help::ShowOnlineHelp(); });
}

void FormReturnCodes::Init() {
    if (test_ != nullptr) return_codes_main_->SetAsString(test_->AsSingleLine());
}
