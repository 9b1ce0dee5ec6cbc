// A combo box with a history kept as a binary UI value of its own name (newest first, at most
// 30 entries, an empty choice first).
#pragma once

#include <QComboBox>

#include <cstdint>
#include <functional>
#include <string>

#include "transfer/client/shell/hist_list.h"

namespace tarvex {

class CComboHist : public QComboBox {
    Q_OBJECT

public:
    // The client's per-user key of user-interface values.
    static constexpr std::string_view kUiKey = "Software\\Kestrum\\Tarvex\\UI";

    explicit CComboHist(std::string value_name, QWidget* parent = nullptr);

    void LoadHistory();
    // True when the text was already held (nothing changes); else adds it and returns false.
    bool AddHistory(const QString& text);
    // False when a record could not be written or the value could not be stored.
    bool SaveHistory() const;

    [[nodiscard]] const HistList& history() const { return history_; }
    // Seconds since 1970; tests replace it.
    std::function<std::int64_t()> clock;

private:
    std::string value_name_;
    HistList history_;
};

}  // namespace tarvex
