// What the spam windows share: starting the program's spam list and the look of their lists.
#pragma once

class QTreeWidget;

namespace SpamUi {

// Starts the engine's spam list from the program's SpamCache.CSV (once per program run; a program
// without settings starts it without a file).
void StartSpamList();

// A two-column report list: no tree decoration, uniform rows, long texts elided in the middle,
// the first column first_width pixels wide.
void PrepareList(QTreeWidget* list, int first_width);

}  // namespace SpamUi
