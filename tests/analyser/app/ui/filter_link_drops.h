// Shared pieces of the tests that drop report links on the main window: a link, and the answers
// to the filter editor a dropped filter link opens.
#pragma once

#include <QApplication>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include "analyser/app/ole_dnd_state.h"
#include "analyser/ui/filters/form_filter.h"
#include "analyser/ui/filters/form_select_test.h"

namespace app_test {

// A report page's filter link with this body ("id,value").
inline QString FilterLink(const char* body) {
    return QString::fromUtf8(OleDnd::kFilterLinkPrefix.data(),
                             static_cast<qsizetype>(OleDnd::kFilterLinkPrefix.size())) +
           QString::fromUtf8(body);
}

// While it lives, answers the windows a dropped filter link opens: the chooser of the test that
// takes the value (its proposal confirmed), then the editor, whose new filter is taken once the
// row of test_id holds the value (kept in taken).
class FilterLinkAnswers {
public:
    explicit FilterLinkAnswers(int test_id) {
        QObject::connect(&timer_, &QTimer::timeout, [this, test_id] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* chooser = qobject_cast<FormSelectTest*>(modal)) {
                QTest::mouseClick(chooser->ButOK(), Qt::LeftButton);
            } else if (auto* editor = qobject_cast<FormFilter*>(modal)) {
                taken = editor->RowOf(test_id)->text(1);
                if (!taken.isEmpty()) QTest::mouseClick(editor->ButOK(), Qt::LeftButton);
            }
        });
        timer_.start(20);
    }

    QString taken;

private:
    QTimer timer_;
};

}  // namespace app_test
