#include "transfer/client/browse/ui/info_tips.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QProxyStyle>

#include "transfer/client/shell/ui/kt_text.h"

namespace tarvex {

namespace info_tips {

// The application's style with the tips' own wake-up delay; given to the views' viewports, which
// the pointer rests on.
class TipDelayStyle : public QProxyStyle {
public:
    TipDelayStyle() : QProxyStyle(QApplication::style()->name()) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay) return kInfoTipDelayMs;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

}  // namespace info_tips

QString InfoTipText(const KT_String& info, int max_chars) {
    QString text = ToQString(info);
    if (max_chars > 0 && text.size() > max_chars) {
        text.truncate(max_chars);
        // A cut between the two halves of a surrogate pair drops the first half too.
        if (text.back().isHighSurrogate()) text.chop(1);
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

void PrepareInfoTips(QAbstractItemView* view) {
    if (!view) return;
    auto* style = new info_tips::TipDelayStyle;
    style->setParent(view);
    view->viewport()->setStyle(style);
}

}  // namespace tarvex
