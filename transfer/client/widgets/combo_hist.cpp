/*
 * Fills an editable combo box from a history stored as one binary registry value and writes that
 * history back. LoadHistory hands the stored bytes and the current time to the history list and
 * rebuilds the entries from it; AddHistory adds a new text to both the list and the box. The
 * registry is not touched again until SaveHistory is called.
 */
#include "transfer/client/widgets/combo_hist.h"

#include <QDateTime>

#include "platform/registry.h"

namespace tarvex {

CComboHist::CComboHist(std::string value_name, QWidget* parent)
    : QComboBox(parent), value_name_(std::move(value_name)) {
    setEditable(true);
    clock = [] { return QDateTime::currentSecsSinceEpoch(); };
}

void CComboHist::LoadHistory() {
    const auto value = platform::Registry::read(platform::Hive::CurrentUser, kUiKey, value_name_);
    std::optional<std::string> bytes;
    // A value of another registry type is treated like a missing one: Load gets nullopt.
    if (value && value->type == platform::RegType::Binary) bytes = value->data;
    history_.Load(bytes, clock());
    clear();
    for (const HistItem& item : history_.items())
        addItem(QString::fromUtf16(item.text.data(), static_cast<qsizetype>(item.text.size())));
}

bool CComboHist::AddHistory(const QString& text) {
    const std::u16string value(reinterpret_cast<const char16_t*>(text.utf16()),
                               static_cast<std::size_t>(text.size()));
    if (!history_.Add(value, clock())) return true;
    addItem(text);
    return false;
}

bool CComboHist::SaveHistory() const {
    const auto bytes = history_.Save();
    if (!bytes) return false;
    return platform::Registry::write(platform::Hive::CurrentUser, kUiKey, value_name_,
                                     platform::RegValue::binary(*bytes));
}

}  // namespace tarvex
