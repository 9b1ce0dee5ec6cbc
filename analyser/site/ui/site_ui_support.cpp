/*
 * Creates the small Qt widgets the web-site windows share, and finds the documents folder. Widgets
 * built with a parent belong to it, so callers must not delete them separately.
 */
#include "analyser/site/ui/site_ui_support.h"

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStandardPaths>

#include "analyser/common/shell_api.h"
#include "analyser/widgets/form_parts.h"

namespace SiteUi {

QLabel* NameSampleLabel(QWidget* parent, const char* object_name, int point_size) {
    // One line, as in the reports; a name too long for the window is cut with "...".
    QLabel* label = FormParts::ElidedValueLabel(parent, object_name);
    QFont font(QStringLiteral("Verdana"), point_size, QFont::Bold);
    // Where Verdana is not installed, the hint makes Qt choose another sans-serif font.
    font.setStyleHint(QFont::SansSerif);
    label->setFont(font);
    label->setFrameShape(QFrame::StyledPanel);
    // Measured after setFont, so the height follows the sample's own font; the 8 extra pixels
    // leave room around the text.
    label->setMinimumHeight(label->fontMetrics().height() + 8);
    return label;
}

QLabel* FieldLabel(QWidget* parent, const char* object_name, const QString& text) {
    QLabel* label = FormParts::CaptionLabel(parent, object_name, text);
    label->setWordWrap(false);
    return label;
}

std::string DocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt returns an empty string when it cannot determine the location; the shell's personal
    // folder is asked only then.
    if (!documents.isEmpty()) return FormParts::S(documents);
    return ShellApi::GetFolderPath(ShellApi::CSIDL_PERSONAL);
}

QWidget* Frame(QWidget* parent, const QString& title, QLayout* layout) {
    auto* frame = new QGroupBox(title, parent);
    // The group box takes ownership of the layout and becomes parent of its widgets, so the layout
    // must not already be set on another widget.
    frame->setLayout(layout);
    return frame;
}

QLineEdit* Edit(QWidget* parent, const char* object_name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(object_name));
    return edit;
}

}  // namespace SiteUi
