// What the web-site windows share: the name sample drawn as reports show it, the documents folder
// reports are proposed under, and a titled frame holding a layout.
#pragma once

#include <string>

class QWidget;
class QLabel;
class QLayout;
class QString;

namespace SiteUi {

// The label that shows the site's name as the top of a report shows it (Verdana, bold).
[[nodiscard]] QLabel* NameSampleLabel(QWidget* parent, const char* object_name, int point_size);

// A field's caption on one line (CaptionLabel wraps, which breaks short captions beside a field).
[[nodiscard]] QLabel* FieldLabel(QWidget* parent, const char* object_name, const QString& text);

// The user's documents folder; "" when the desktop names none.
[[nodiscard]] std::string DocumentsFolder();

// A frame with a title around the layout.
[[nodiscard]] QWidget* Frame(QWidget* parent, const QString& title, QLayout* layout);

}  // namespace SiteUi
