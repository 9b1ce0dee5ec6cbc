/*
 * Supplies the captions and the kind of defaults for the shared TechPickerForm and fills its list
 * with extension rows. The rows are for display: GetDefaultIndices returns the ticked
 * technologies, not the extensions shown.
 */
#include "analyser/ui/config/form_tech_file_types.h"

#include <QTreeWidget>

#include "analyser/ui/config/config_ui_support.h"

// The designated initializers must stay in the order in which the options struct declares its
// members, or the code does not compile.
FormTechFileTypes::FormTechFileTypes(QWidget* parent)
    : TechPickerForm(
          {.object_name = "FormTechFileTypes",
           .caption = tr("Default File Types"),
           .list_view_name = "ListFileExtensions",
           .first_column = tr("Extension"),
           .second_column = tr("Description"),
           .list_view_label = tr("&File extensions to be used:"),
           .introduction =
               tr("Use this window to quickly select common file extensions used by popular web "
                  "technologies. Simply place a checkmark next to each technology used by your "
                  "web site, and the appropriate file types will be added to the list."),
           .note = tr("You can make further changes to the list after you click OK and return to "
                      "the Web Site Properties window."),
           .delete_caption = tr("Also &delete all presently existing file type definitions for "
                                "this web site"),
           .kind = TechDefaultPicks::Kind::FileTypes},
          parent) {}

std::string FormTechFileTypes::GetDefaultIndices() const {
    return TechDefaultPicks::JoinedIndices(TickedIndices());
}

void FormTechFileTypes::FillView(const std::vector<std::int32_t>& ticked) {
    // Required by Extensions, but whatever it collects is dropped; the list shows just the rows
    // returned.
    ConfigReadProblems ignored;
    // Each item is appended to the tree given as its parent, which then owns it. Nothing is
    // cleared here, so the view has to be empty beforehand.
    for (const auto& row : TechDefaultPicks::Extensions(Defaults(), ticked, ignored))
        new QTreeWidgetItem(ListView(), {ConfigUi::Q(row.Ext), ConfigUi::Q(row.Description)});
}
