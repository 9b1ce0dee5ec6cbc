/*
 * Hands the spam engine its cache file name and gives two-column lists a common look.
 */
#include "analyser/ui/logs/form_spam_support.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <string>

#include "analyser/logs/spam_mgr.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/globals.h"

namespace SpamUi {

void StartSpamList() {
    const ClsSettings* settings = Globals::Settings();
    SpamMgr::InitSpam(settings != nullptr ? settings->Path_SpamCacheFile() : std::string());
}

// Uniform row heights let Qt measure one row for all, so rows need equal heights. The second
// column takes the width left over.
void PrepareList(QTreeWidget* list, int first_width) {
    list->setColumnCount(2);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setTextElideMode(Qt::ElideMiddle);
    list->header()->setStretchLastSection(true);
    list->setColumnWidth(0, first_width);
}

}  // namespace SpamUi
