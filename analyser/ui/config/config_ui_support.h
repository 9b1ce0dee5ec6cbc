// Shared pieces of the configuration windows: the list of content types the file-type and
// special-path dialogs choose from, the refusal of control characters in what the user types or
// picks, and the one way every "Pick with Browser..." button of these windows uses the URL picker.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/cls_url.h"
#include "analyser/config/tech_default_picks.h"
#include "analyser/config/tech_defaults.h"
#include "analyser/widgets/form_parts.h"

class QAbstractButton;
class QDialog;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;

namespace ConfigUi {

using FormParts::Button;
using FormParts::CaptionLabel;
using FormParts::Q;
using FormParts::S;
using FormParts::ValueLabel;

// The content types a file type or special path can be given: "Page" to "Ignored file", entry k
// being content type k + 2.
inline constexpr std::int32_t kFirstListedType = 2;
inline constexpr std::int32_t kLastListedType = 11;
void FillContentTypes(QListWidget* list);
// Selects the entry of the type, or nothing when the type is not listed.
void SelectContentType(QListWidget* list, std::int32_t type);
// The type of the selected entry; 0 when none is selected.
[[nodiscard]] std::int32_t SelectedContentType(const QListWidget* list);

// A tab's list with its column of buttons: the label at (row, 0), the list below it taking the
// spare room, beside the list the buttons in groups set apart.
void PlaceListWithButtons(QGridLayout* layout, int row, QLabel* label, QWidget* list,
                          std::initializer_list<std::initializer_list<QWidget*>> groups);

// How the tabs edit one item of their list: a Form dialog (owned by owner, announced to the
// host by showing before it is filled) works on a Clone of the item, set as its public member
// `field`; after OK the item absorbs the copy. True after OK; Cancel leaves the item untouched.
template <class Form, class Item>
bool EditInDialog(QWidget* owner, Item& item, Item* Form::*field,
                  const std::function<void(QDialog*)>& showing) {
    auto copy = item.Clone();
    Form form(owner);
    showing(&form);
    form.*field = copy.get();
    form.Init();
    if (form.ShowModal() != Form::kOk) return false;
    item.Absorb(*copy);
    return true;
}

// TechDefaults.XML in the program's roaming folder; "" before the program settings exist.
[[nodiscard]] std::string ProgramTechDefaultsPath();

// The technology lists of the pickers and the New Web Site wizard: one line per technology with a
// check box, its Index as the line's item data (Qt::UserRole).
// Empties the list, loads defaults from path ("" for the program's file) and offers every
// technology that has something of the kind, none ticked, without raising itemChanged. A file
// that cannot be read leaves the list empty without a message.
void FillTechnologies(QListWidget* list, TechDefaults& defaults, const std::string& path,
                      TechDefaultPicks::Kind kind);
// The Index values of the ticked lines, in list order.
[[nodiscard]] std::vector<std::int32_t> TickedTechnologies(const QListWidget* list);
// Ticks or clears the line of that Index; false when none is listed.
bool SetTechnologyTicked(QListWidget* list, std::int32_t index, bool ticked);

// Makes the list exactly as high as its first `rows` rows (no scrolling, no empty space).
void FitListToRows(QListWidget* list, int rows);

// Gives the window, at its present width, the height its contents want. Called once a dialog is
// filled: the minimum a layout computes for wrapped texts leaves them short.
void FitHeightToContents(QWidget* window);

// The trimmed text of a line edit.
[[nodiscard]] std::string Trimmed(const QLineEdit* edit);

// A field whose text must hold no control character, named as the user sees it.
struct Field {
    QLineEdit* edit;
    const char* name;
};
// True when no field holds a control character (a tab or line break pasted in, for example:
// the files and the engine would take it for a separator). Otherwise tells the user which field,
// puts the focus there and answers false.
[[nodiscard]] bool RefuseControlCharacters(std::initializer_list<Field> fields);

// The address the user picked in the URL picker: parsed, as the picker returned it, and the
// page's title.
struct PickedPage {
    ClsUrl url;
    std::string address;
    std::string title;
};
// The calling order every picking button follows: the explanation (which the user can cancel),
// the picker started at start_address and shown over owner, then the focus back on the button.
// nullopt when the user cancelled; an address that is not http or https (also none at all) is
// refused with "Only HTTP/HTTPS sites can be selected." and gives nullopt too.
[[nodiscard]] std::optional<PickedPage> PickUrl(QWidget* owner, QAbstractButton* button,
                                                std::string_view start_address);

}  // namespace ConfigUi
