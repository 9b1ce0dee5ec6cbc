/*
 * Fills the shared picker's list with the cookies of the ticked technologies and keeps them for
 * the result. FillView stores the rows in listed_, and Collect later splits that list into
 * user_ids_ and session_ids_, so the result matches what the last FillView showed.
 */
#include "analyser/ui/config/form_tech_trackers.h"

#include <QTreeWidget>

#include "analyser/ui/config/config_ui_support.h"

namespace {

// These values are compared with a tracker's Type, so they must match the numbers used in the
// tracker defaults.
constexpr std::int32_t kUserTracker = 1;
constexpr std::int32_t kSessionTracker = 2;

}  // namespace

FormTechTrackers::FormTechTrackers(QWidget* parent)
    : TechPickerForm(
          {.object_name = "FormTechTrackers",
           .caption = tr("Common User and Session Tracking Cookies"),
           .list_view_name = "ListTrackers",
           .first_column = tr("Cookie"),
           .second_column = tr("Type"),
           .list_view_label = tr("&Tracking cookies to be used:"),
           .introduction =
               tr("Use this window to quickly select common user and session tracking cookies "
                  "used by popular web technologies. Simply place a checkmark next to each "
                  "technology used by your web site, and the appropriate cookies will be added "
                  "to the lists."),
           .note = tr("You can make further changes to the lists after you click OK and return "
                      "to the Web Site Properties window."),
           .delete_caption = tr("Also &delete all presently existing user and session tracking "
                                "cookies for this web site"),
           .kind = TechDefaultPicks::Kind::Trackers},
          parent) {}

void FormTechTrackers::FillView(const std::vector<std::int32_t>& ticked) {
    ConfigReadProblems ignored;
    // The list is replaced, not extended, so cookies of a technology that is no longer ticked drop
    // out of the result too.
    listed_ = TechDefaultPicks::Trackers(Defaults(), ticked, ignored);
    for (const auto& tracker : listed_)
        new QTreeWidgetItem(ListView(),
                            {ConfigUi::Q(tracker.Name),
                             ConfigUi::Q(TechDefaultPicks::TrackerTypeWord(tracker.Type))});
}

void FormTechTrackers::Collect() {
    // Both strings come from the same list, parted by type: two trackers of type 1 and one of type
    // 2 put two into user_ids_ and one into session_ids_. Run before any FillView, it would work
    // on an empty list.
    user_ids_ = TechDefaultPicks::JoinedTrackers(listed_, kUserTracker);
    session_ids_ = TechDefaultPicks::JoinedTrackers(listed_, kSessionTracker);
}
