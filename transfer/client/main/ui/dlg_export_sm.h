// The site-map export of an HTTP data source: the format (an XML site map or one URL a line),
// the target file and whether only web pages are listed. The library's site-map writer makes the
// map in memory; the file is written whole, then read back and compared, and only then is
// success shown. A failed export or write is reported as an error; a blank file name closes the
// dialog without anything written.
#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "core/kt_string.h"
#include "transfer/client/shell/ui/kt_dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;

namespace tarvex {

class CDlgExportSM : public CKTDialog {
    Q_OBJECT

public:
    // `server`: the data source's server address; `paths`: its sorted document paths.
    CDlgExportSM(const KT_String& server, const std::vector<KT_String>& paths,
                 QWidget* parent = nullptr);

    // The save dialog's choice (tests answer it; empty: cancelled).
    std::function<QString(const QString& current)> choose_file;

    [[nodiscard]] QComboBox* format() const { return format_; }
    [[nodiscard]] QLineEdit* file_name() const { return file_; }
    [[nodiscard]] QCheckBox* web_only() const { return web_only_; }
    [[nodiscard]] QToolButton* browse() const { return browse_; }

    // Writes `bytes` to `path` whole (a new file takes the place of an old one only once it is
    // complete) and reads it back; false when the file does not hold exactly the bytes.
    static bool WriteChecked(const QString& path, const QByteArray& bytes);

    // OK exports the site map into the chosen file, then closes.
    void accept() override;

private:
    void Export();

    KT_String server_;
    const std::vector<KT_String>& paths_;
    QComboBox* format_;
    QLineEdit* file_;
    QToolButton* browse_;
    QCheckBox* web_only_;
};

}  // namespace tarvex
