// "Importing data sources ...": runs the import of one file into the data-source tree and shows
// it as it goes. Every line the import reports ("Import started.", each data source made, each
// problem, "Ready.") is appended to the log and every progress notification moves the bar; a
// failure of the whole import adds "Unable to load data sources.". The import starts once, after
// the dialog has first been painted; Close appears when it has ended (without a user the dialog
// closes itself then). Modeless; it deletes itself when closed.
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "core/kt_string.h"
#include "facade/kt_view_ds.h"
#include "transfer/client/shell/ui/kt_dialog.h"

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tarvex {

class CDlgImport : public CKTDialog {
    Q_OBJECT

public:
    CDlgImport(KT_DsTree& tree, const KT_String& path, KT_IMPORT_TYPE kind,
               QWidget* parent = nullptr);
    ~CDlgImport() override;

    // Runs the import (once; later calls do nothing). True when the import succeeded.
    bool RunImport();

    [[nodiscard]] bool started() const { return started_; }
    [[nodiscard]] bool finished() const { return finished_; }
    [[nodiscard]] QString log_text() const;
    [[nodiscard]] QProgressBar* progress() const { return progress_; }
    [[nodiscard]] QPushButton* close_button() const { return close_; }

    // Where the failure of the whole import is reported; ReportError unless replaced.
    std::function<void(const QString& text)> report_error;

signals:
    // The import ended (its result).
    void importFinished(bool ok);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    class CErrHandler;
    class CInformer;

    void AppendLine(const QString& line);

    KT_DsTree& tree_;
    KT_String path_;
    KT_IMPORT_TYPE kind_;
    QPlainTextEdit* log_;
    QProgressBar* progress_;
    QPushButton* close_;
    std::unique_ptr<CErrHandler> err_;
    std::unique_ptr<CInformer> informer_;
    bool started_ = false;
    bool finished_ = false;
};

}  // namespace tarvex
