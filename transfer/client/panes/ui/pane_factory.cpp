/*
 * Keeps one process-wide table from class name to creator and catalogue, and answers lookups from
 * it. Classes must be registered before a splitter searches for or creates them; an unknown name
 * gives a null pane or an empty catalogue.
 */
#include "transfer/client/panes/ui/pane_factory.h"

#include <QWidget>

#include <map>

namespace tarvex {
namespace pane_factory {

struct Entry {
    PaneFactory::Creator creator;
    std::vector<PaneInfo> catalogue;
    bool frame = false;
};

// Built on first use, so registration during static initialisation finds the table ready.
std::map<QString, Entry>& Entries() {
    static std::map<QString, Entry> entries;
    return entries;
}

}  // namespace pane_factory

bool PaneMatches(const QWidget* pane, const QString& class_name) {
    // Compares names along the Qt meta-object chain, so a class without Q_OBJECT is known only by
    // its base's name.
    return pane && pane->inherits(class_name.toLatin1().constData());
}

void PaneFactory::Register(const QString& class_name, Creator creator,
                           std::vector<PaneInfo> frame_catalogue) {
    // A frame registered with an empty catalogue counts as a leaf.
    const bool frame = !frame_catalogue.empty();
    pane_factory::Entries()[class_name] = {
        .creator = std::move(creator), .catalogue = std::move(frame_catalogue), .frame = frame};
}

QWidget* PaneFactory::Create(const QString& class_name) {
    const auto& entries = pane_factory::Entries();
    const auto found = entries.find(class_name);
    return found == entries.end() || !found->second.creator ? nullptr : found->second.creator();
}

bool PaneFactory::IsFrame(const QString& class_name) {
    const auto& entries = pane_factory::Entries();
    const auto found = entries.find(class_name);
    return found != entries.end() && found->second.frame;
}

// The reference stays valid as other classes are added, but registering this class again replaces
// its contents.
const std::vector<PaneInfo>& PaneFactory::Catalogue(const QString& class_name) {
    static const std::vector<PaneInfo> none;
    const auto& entries = pane_factory::Entries();
    const auto found = entries.find(class_name);
    return found == entries.end() ? none : found->second.catalogue;
}

}  // namespace tarvex
