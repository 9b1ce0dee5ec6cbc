// The base of the protocol pages of the FTP, HTTP and SFTP sheets (and of the group sheets that
// reuse them): a page over one record type R with the three records of the base's rules: the
// node's own, the supplying group's (when that group is of the same protocol) and a newly
// constructed one for "Reset to Defaults". Also the advanced page every protocol has: its
// time-outs, the socket buffers and the preferred IP protocol.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/kt_opts.h"
#include "transfer/client/dsprop/ui/ds_prop.h"

class KT_SessOpts;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QVBoxLayout;

namespace tarvex {

// The record of type R that a group supplies, or null when the group is not of R's protocol:
// each protocol's page file names the records of its groups.
template <class R>
R* ProtoRecordOfGroup(KT_DsTreeNode* group);

template <class R>
class CDsPropRecPage : public CDsPropPage {
public:
    // `own`: the record inside the edited node (or group).
    CDsPropRecPage(std::uint16_t group_bit, R* own, KT_DsTreeNode* node,
                   const KT_DsTreeNode* tree_node, const KT_DsTree* tree, const QString& caption)
        : CDsPropPage(group_bit, node, tree_node, tree, caption),
          own_(own),
          parent_(ProtoRecordOfGroup<R>(parent_grp())),
          default_(std::make_unique<R>()) {}

    // The record the page shows and saves into.
    [[nodiscard]] R* rec() const { return RecordOf(own_, parent_, default_.get()); }

private:
    R* own_;
    R* parent_;
    std::unique_ptr<R> default_;
};

// Controls of the protocol pages, each with its name.
QCheckBox* MakeCheckBox(CDsPropPage& page, std::string_view id, const QString& text,
                        bool tristate = false);
QComboBox* MakeComboBox(CDsPropPage& page, std::string_view id, const QStringList& items);
// Below the page's controls, as on the shared pages: the inherit box, and "Reset to Defaults"
// at its right.
void FinishProtoPage(CDsPropPage& page, QVBoxLayout* layout);

// A time-out field of an advanced page.
struct TimeoutRow {
    QString label;
    std::string_view id;
    DsFieldRange range;
};

// The body of an advanced page: the time-outs in a group of their own, "SEND buffer:"
// ("buffSend") and "RECV buffer:" ("buffRecv") in KB, 1 to 1024, then "Preferred IP protocol:"
// ("ipVersion", its label "ipLabel").
class SessRows {
public:
    static constexpr std::string_view kIdcBuffSend = "buffSend";
    static constexpr std::string_view kIdcBuffRecv = "buffRecv";
    static constexpr std::string_view kIdcIpVersion = "ipVersion";
    static constexpr std::string_view kIdcIpLabel = "ipLabel";
    static constexpr DsFieldRange kBufferRange{.min = 1, .max = 1024};

    // Lays the page out; the caller may add rows to the layout it returns, then finishes it.
    QVBoxLayout* MakePage(CDsPropPage& page, const QString& timeout_title,
                          std::span<const TimeoutRow> timeouts);
    void Load(CDsPropPage& page, const KT_SessOpts& opts);
    void Save(const CDsPropPage& page, KT_SessOpts& opts) const;

private:
    QComboBox* ip_ = nullptr;
};

// The advanced page of a protocol over its record R (a KT_SessOpts): the protocol's time-outs
// in seconds, the socket buffers and the preferred IP protocol, then rows of the protocol's own
// (AddRows, LoadRows, SaveRows).
template <class R>
class CDsPropAdvanced : public CDsPropRecPage<R> {
public:
    // One time-out field: its row, and the record's value in seconds.
    struct Timeout {
        const char* label;
        std::string_view id;
        DsFieldRange range;
        std::uint32_t (*seconds)(const R& record);
        void (R::*set)(std::uint32_t seconds);
    };

    CDsPropAdvanced(R* own, KT_DsTreeNode* node, const KT_DsTreeNode* tree_node,
                    const KT_DsTree* tree, const QString& caption, const QString& timeout_title,
                    std::span<const Timeout> timeouts)
        : CDsPropRecPage<R>(KT_OPT_LOW_LEVEL, own, node, tree_node, tree, caption),
          timeout_title_(timeout_title),
          timeouts_(timeouts) {}

    void OnInitDialog() override {
        this->SetHelpAnchor(QStringLiteral("#advanced"));
        std::vector<TimeoutRow> rows;
        for (const Timeout& t : timeouts_)
            rows.push_back({.label = QString::fromLatin1(t.label), .id = t.id, .range = t.range});
        QVBoxLayout* layout = sess_.MakePage(*this, timeout_title_, rows);
        AddRows(layout);
        FinishProtoPage(*this, layout);
        CDsPropPage::OnInitDialog();
    }
    void Load() override {
        const R& r = *this->rec();
        for (const Timeout& t : timeouts_) this->SetNumber(t.id, t.seconds(r));
        sess_.Load(*this, r);
        LoadRows(r);
        CDsPropPage::Load();
    }
    void Save() override {
        CDsPropPage::Save();
        R& r = *this->rec();
        for (const Timeout& t : timeouts_)
            (r.*t.set)(static_cast<std::uint32_t>(this->NumberOf(t.id)));
        sess_.Save(*this, r);
        SaveRows(r);
    }

protected:
    // The protocol's own rows below the shared ones.
    virtual void AddRows(QVBoxLayout* layout) { (void)layout; }
    virtual void LoadRows(const R& record) { (void)record; }
    virtual void SaveRows(R& record) { (void)record; }

private:
    QString timeout_title_;
    std::span<const Timeout> timeouts_;
    SessRows sess_;
};

}  // namespace tarvex
