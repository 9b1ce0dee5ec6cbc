// The rows of the Request Info window for a tree view: a QAbstractItemModel over ReqInfoLog that
// follows its changes in place (new rows inserted in one batch, updated rows as one range).
#pragma once

#include <QAbstractItemModel>

#include "transfer/client/reqinfo/req_info_log.h"

namespace tarvex {

class CReqInfoModel : public QAbstractItemModel, private ReqInfoSink {
    Q_OBJECT

public:
    // The progress of column 2 in percent (-1: none).
    static constexpr int kPercentRole = Qt::UserRole + 1;

    explicit CReqInfoModel(QObject* parent = nullptr);

    ReqInfoLog& log() { return log_; }
    const ReqInfoLog& log() const { return log_; }
    void Apply(const KT_FileReqLog& log, const KT_String& journal, const KT_String& parent_journal,
               std::uint32_t parent_seq);
    void Reset() { log_.Reset(this); }

    // The row behind an index (-1 for none) and the index of a row.
    [[nodiscard]] std::int32_t RowOf(const QModelIndex& index) const;
    [[nodiscard]] QModelIndex IndexOf(std::int32_t row, int column = 0) const;

    QModelIndex index(int row, int column, const QModelIndex& parent) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // Rows were added under `parent` when it had none before.
    void FirstChildren(const QModelIndex& parent);

private:
    void BeforeReset() override;
    void AfterReset() override;
    void BeforeInsert(std::int32_t parent, std::int32_t first, std::int32_t count) override;
    void AfterInsert() override;
    void Updated(std::int32_t parent, std::int32_t first, std::int32_t last) override;

    ReqInfoLog log_;
    std::int32_t inserting_ = -2;  // the parent of the rows being inserted (-2: none)
    bool first_children_ = false;
};

}  // namespace tarvex
