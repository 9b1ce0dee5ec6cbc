/*
 * Derives a field's display name from its label, by buddy first and form layout second, and puts
 * it before messages.
 */
#include "transfer/client/shell/ui/field_names.h"

#include <QFormLayout>
#include <QLabel>

namespace tarvex {

QString FieldName(const QWidget* field) {
    if (!field) return {};
    QString text;
    const QWidget* page = field->window();
    for (const QLabel* label : page->findChildren<QLabel*>())
        if (label->buddy() == field) text = label->text();
    // Climbs from the nearest parent to the field's window and no further, and only while no buddy
    // label gave a text.
    for (const QWidget* up = field->parentWidget(); text.isEmpty() && up;
         up = up->parentWidget()) {
        for (const QFormLayout* form : up->findChildren<QFormLayout*>()) {
            if (const auto* label = qobject_cast<const QLabel*>(
                    form->labelForField(const_cast<QWidget*>(field)))) {
                text = label->text();
                break;
            }
        }
        if (up == page) break;
    }
    // A doubled "&" is parked as \x01 while single marks are removed: "&Up && down:" becomes "Up &
    // down".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    text = text.trimmed();
    while (text.endsWith(QLatin1Char(':'))) text.chop(1);
    return text.trimmed();
}

QString NamedFieldMessage(const QWidget* field, const QString& message) {
    const QString name = FieldName(field);
    return name.isEmpty() ? message : name + QStringLiteral(": ") + message;
}

}  // namespace tarvex
