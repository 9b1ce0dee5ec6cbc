/*
 * Shared helpers for configuration forms: they fill lists and read the choices back, fit sizes,
 * check text fields and let the user pick a web page. Content types are tied to their rows by a
 * fixed offset, so the fill, select and read functions must agree on kFirstListedType.
 * Technologies carry their own index in each item's user data instead, which the tick functions
 * use. The functions keep no state between calls; lists, fields and loaded defaults belong to the
 * caller.
 */
#include "analyser/ui/config/config_ui_support.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "analyser/common/content_types.h"
#include "analyser/common/help.h"
#include "analyser/common/notices.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/config/config_xml.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/globals.h"
#include "analyser/widgets/form_url_browser.h"

namespace ConfigUi {

// Adds the types in ascending order without gaps, which makes row plus kFirstListedType equal the
// type. Sorting the list or skipping a type would break the two functions below.
void FillContentTypes(QListWidget* list) {
    list->clear();
    for (std::int32_t type = kFirstListedType; type <= kLastListedType; ++type)
        list->addItem(Q(ContentTypes::ContentTypeDisplayName(type, false)));
    FitListToRows(list, kLastListedType - kFirstListedType + 1);
}

void SelectContentType(QListWidget* list, std::int32_t type) {
    if (type < kFirstListedType || type > kLastListedType) {
        // The current row and the selection are separate in Qt, so both are cleared;
        // SelectedContentType reads the selection and then returns 0.
        list->setCurrentRow(-1);
        list->clearSelection();
        return;
    }
    list->setCurrentRow(type - kFirstListedType);
}

// Reverses SelectContentType: row 2 gives kFirstListedType + 2, and no selection gives 0. If
// several rows are selected, just the first in Qt's list counts.
std::int32_t SelectedContentType(const QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty()) return 0;
    return list->row(selected.first()) + kFirstListedType;
}

std::string ProgramTechDefaultsPath() {
    const ClsSettings* settings = Globals::Settings();
    return settings != nullptr ? settings->Path_TechDefaultsXmlFile() : std::string();
}

// Takes up two grid rows, the label in row and the list with its buttons in row + 1, so the next
// free row is row + 2. Groups {A, B} and {C} give A, B, a gap of 12 pixels, then C. The stretch at
// the end keeps the buttons at the top when the list grows.
void PlaceListWithButtons(QGridLayout* layout, int row, QLabel* label, QWidget* list,
                          std::initializer_list<std::initializer_list<QWidget*>> groups) {
    auto* buttons = new QVBoxLayout;
    bool first = true;
    for (const auto& group : groups) {
        if (!first) buttons->addSpacing(12);
        first = false;
        for (QWidget* button : group) buttons->addWidget(button);
    }
    buttons->addStretch(1);
    label->setBuddy(list);
    layout->addWidget(label, row, 0);
    layout->addWidget(list, row + 1, 0);
    layout->addLayout(buttons, row + 1, 1);
    layout->setRowStretch(row + 1, 1);
    layout->setColumnStretch(0, 1);
}

// Loads the file at path, or the program's own defaults if path is empty, into the caller's
// defaults object and lists what it offers for kind, all unticked. If loading fails the list is
// left empty and no message is shown.
void FillTechnologies(QListWidget* list, TechDefaults& defaults, const std::string& path,
                      TechDefaultPicks::Kind kind) {
    // Setting check states would otherwise send itemChanged to the form for every row being built.
    const QSignalBlocker quiet(list);
    list->clear();
    std::string error;
    ConfigReadProblems ignored;  // entries left out quietly, as when the file is unreadable
    const auto offered = defaults.Load(path.empty() ? ProgramTechDefaultsPath() : path, &error)
                             ? TechDefaultPicks::Offered(defaults, kind, ignored)
                             : std::vector<TechDefaultPicks::Technology>{};
    for (const auto& technology : offered) {
        auto* item = new QListWidgetItem(Q(technology.Name), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Qt draws a check box only once an item has a check state, so the flag alone would not
        // show one.
        item->setCheckState(Qt::Unchecked);
        // A row number need not match the technology's index, since entries can be left out, so
        // the index is stored with the item.
        item->setData(Qt::UserRole, technology.Index);
    }
}

std::vector<std::int32_t> TickedTechnologies(const QListWidget* list) {
    std::vector<std::int32_t> ticked;
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        if (item->checkState() == Qt::Checked) ticked.push_back(item->data(Qt::UserRole).toInt());
    }
    return ticked;
}

// Finds the row by its stored index and returns false if no row has it. Signals are not blocked
// here, so a form listening for item changes will hear of it.
bool SetTechnologyTicked(QListWidget* list, std::int32_t index, bool ticked) {
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        if (item->data(Qt::UserRole).toInt() != index) continue;
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        return true;
    }
    return false;
}

// An empty list has no row to measure, so the font height plus 2 is used instead. With rows 18
// pixels high, 5 rows and a frame of 1, the height becomes 18 * 5 + 2 * 1 = 92.
void FitListToRows(QListWidget* list, int rows) {
    const int row_height =
        list->sizeHintForRow(0) > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height() + 2;
    list->setFixedHeight(row_height * rows + 2 * list->frameWidth());
}

// Keeps the width and changes just the height. Wrapped text needs more height in a narrow window,
// so the height is asked for at the present width where the layout supports that; a result of 0 or
// less falls back to the size hint.
void FitHeightToContents(QWidget* window) {
    const int wanted = window->hasHeightForWidth() ? window->heightForWidth(window->width())
                                                   : window->sizeHint().height();
    window->resize(window->width(), wanted > 0 ? wanted : window->sizeHint().height());
}

std::string Trimmed(const QLineEdit* edit) {
    return std::string(TextCodec::TrimBlanks(S(edit->text())));
}

// Returns true if all fields can be stored. It checks the untrimmed text and stops at the first
// bad field, which gets the focus, so the user deals with one field at a time.
bool RefuseControlCharacters(std::initializer_list<Field> fields) {
    for (const Field& field : fields) {
        if (!ConfigXml::HoldsControlCharacter(S(field.edit->text()))) continue;
        (void)UiHooks::MessageBox(
            "The \"" + std::string(field.name) +
                "\" field holds a control character (such as a tab or a line break), which "
                "cannot be stored. Please remove it.",
            MsgButtons::Ok, MsgIcon::Exclamation);
        field.edit->setFocus();
        return false;
    }
    return true;
}

// Returns nothing if the user declines the notice, leaves the browser without OK, or picks an
// address that is neither HTTP nor HTTPS. Both owner and button may be null.
std::optional<PickedPage> PickUrl(QWidget* owner, QAbstractButton* button,
                                  std::string_view start_address) {
    if (!Notices::ConfirmUrlBrowser()) return std::nullopt;
    std::optional<PickedPage> picked;
    {
        FormUrlBrowser picker(owner);
        picker.Init(TextCodec::TrimBlanks(start_address));
        picker.ShowModal();
        picker.ShowForms();
        if (owner != nullptr) owner->activateWindow();
        if (picker.Result() == FormUrlBrowser::kOk) {
            ClsUrl url(picker.CurUrl());
            const std::int32_t protocol = url.GetProtocol();
            if (protocol == ClsUrl::Http || protocol == ClsUrl::Https)
                picked =
                    PickedPage{.url = url, .address = picker.CurUrl(), .title = picker.CurTitle()};
            else
                (void)UiHooks::MessageBox("Only HTTP/HTTPS sites can be selected.", MsgButtons::Ok,
                                          MsgIcon::Exclamation);
        }
    }
    // The block above has ended, so the browser form is already destroyed when the focus goes back
    // to the button that opened it.
    if (button != nullptr) button->setFocus();
    return picked;
}

}  // namespace ConfigUi
