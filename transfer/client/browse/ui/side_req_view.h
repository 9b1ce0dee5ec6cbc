// The request pane of a browse side: one row per request on the side's file manager's own queue
// (listings, folder changes, connection management and the like), in the order they were first
// announced, with its operation, status, parameters and error count. A view of the manager's
// request-information model while bound to its side; no commands, no sorting.
#pragma once

#include <QTreeWidget>

#include <cstdint>

#include "model/kt_req_info_recv.h"
#include "model/kt_req_types.h"
#include "transfer/client/browse/ui/detail_frm.h"

class KT_FileReqInfoMan;

namespace tarvex {

class CFileReqView : public QTreeWidget, public SidePane {
    Q_OBJECT

public:
    explicit CFileReqView(QWidget* parent = nullptr);
    ~CFileReqView() override;

    void BindSide(CBrowseFrm* side) override;
    void UnbindSide() override;
    void ApplyPaneLayout(const KT_PaneLayout& layout) override;

    [[nodiscard]] KT_FileReqInfoMan* model() const { return model_; }
    [[nodiscard]] QTreeWidgetItem* RowOf(std::uint32_t id) const;

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    class Receiver : public KT_FileReqInfoNtfRecv {
    public:
        explicit Receiver(CFileReqView* view) : view_(view) {}
        void refresh() override {}
        void req_ntf(std::uint32_t id, KT_REQ_NTF ntf) override;

    private:
        CFileReqView* view_;
    };

    void OnRequest(std::uint32_t id, KT_REQ_NTF ntf);

    Receiver receiver_{this};
    KT_FileReqInfoMan* model_ = nullptr;
};

}  // namespace tarvex
