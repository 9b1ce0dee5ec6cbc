/*
 * Builds and fills the controls that the protocol pages have in common. SessRows carries the body
 * of an advanced page: MakePage creates the controls, Load copies a KT_SessOpts into them and Save
 * reads them back. MakePage has to run first, since it sets the ip_ pointer the other two use, and
 * FinishProtoPage closes the layout last.
 */
#include "transfer/client/dsprop/ui/ds_proto_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "facade/kt_view_options.h"

namespace tarvex {

QCheckBox* MakeCheckBox(CDsPropPage& page, std::string_view id, const QString& text,
                        bool tristate) {
    auto* box = new QCheckBox(text, &page);
    box->setTristate(tristate);
    CDsPropPage::SetControlName(box, id);
    return box;
}

QComboBox* MakeComboBox(CDsPropPage& page, std::string_view id, const QStringList& items) {
    auto* combo = new QComboBox(&page);
    combo->addItems(items);
    CDsPropPage::SetControlName(combo, id);
    return combo;
}

void FinishProtoPage(CDsPropPage& page, QVBoxLayout* layout) {
    // The stretch takes the spare height and keeps the bottom row at the lower edge, so rows added
    // to the layout after this call would land below the buttons.
    layout->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(page.MakeInheritBox(), 1);
    bottom->addWidget(page.MakeResetButton());
    layout->addLayout(bottom);
}

QVBoxLayout* SessRows::MakePage(CDsPropPage& page, const QString& timeout_title,
                                std::span<const TimeoutRow> timeouts) {
    auto* layout = new QVBoxLayout(&page);
    auto* timeout_group = new QGroupBox(timeout_title, &page);
    auto* timeout_form = new QFormLayout(timeout_group);
    for (const TimeoutRow& row : timeouts) {
        timeout_form->addRow(row.label, page.MakeNumberEdit(row.id, row.range));
    }
    layout->addWidget(timeout_group);
    auto* buffers = new QGroupBox(QStringLiteral("Buffer sizes (in KBytes)"), &page);
    auto* buffer_form = new QFormLayout(buffers);
    buffer_form->addRow(QStringLiteral("SEND buffer:"),
                        page.MakeNumberEdit(kIdcBuffSend, kBufferRange));
    buffer_form->addRow(QStringLiteral("RECV buffer:"),
                        page.MakeNumberEdit(kIdcBuffRecv, kBufferRange));
    layout->addWidget(buffers);
    ip_ = new QComboBox(&page);
    // The order of the items matters: Load and Save take index 0 as IPv4 and index 1 as IPv6.
    ip_->addItem(QStringLiteral("IPv4"));
    ip_->addItem(QStringLiteral("IPv6"));
    CDsPropPage::SetControlName(ip_, kIdcIpVersion);
    // The label is made by hand, not by addRow from a text, so that it can carry a control name of
    // its own.
    auto* label = new QLabel(QStringLiteral("Preferred IP protocol:"), &page);
    CDsPropPage::SetControlName(label, kIdcIpLabel);
    auto* form = new QFormLayout;
    form->addRow(label, ip_);
    layout->addLayout(form);
    return layout;
}

void SessRows::Load(CDsPropPage& page, const KT_SessOpts& opts) {
    page.SetNumber(kIdcBuffSend, opts.buff_send());
    page.SetNumber(kIdcBuffRecv, opts.buff_recv());
    ip_->setCurrentIndex(opts.use_ipv6() ? 1 : 0);
}

void SessRows::Save(const CDsPropPage& page, KT_SessOpts& opts) const {
    opts.set_buff_send(static_cast<std::uint32_t>(page.NumberOf(kIdcBuffSend)));
    opts.set_buff_recv(static_cast<std::uint32_t>(page.NumberOf(kIdcBuffRecv)));
    // With nothing selected the index is -1, which is stored as IPv4 just like index 0.
    opts.set_use_ipv6(ip_->currentIndex() > 0);
}

}  // namespace tarvex
