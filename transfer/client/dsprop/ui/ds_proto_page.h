// The base of the protocol pages of the FTP, HTTP and SFTP sheets (and of the group sheets that
// reuse them): a page over one record type R with the three records of the base's rules: the
// node's own, the supplying group's (when that group is of the same protocol) and a newly
// constructed one for "Reset to Defaults". Also the rows every advanced page shares: the socket
// buffers and the preferred IP protocol.
#pragma once

#include <QString>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "transfer/client/dsprop/ui/ds_prop.h"

class KT_FileManHttpOpts;
class KT_FtpManOpts;
class KT_HttpManOpts;
class KT_SessOpts;
class KT_SftpManOpts;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QVBoxLayout;

namespace tarvex {

// The record of type R that a group supplies, or null when the group is not of R's protocol.
template <class R>
R* ProtoRecordOfGroup(KT_DsTreeNode* group);
template <>
KT_FtpManOpts* ProtoRecordOfGroup<KT_FtpManOpts>(KT_DsTreeNode* group);
template <>
KT_HttpManOpts* ProtoRecordOfGroup<KT_HttpManOpts>(KT_DsTreeNode* group);
template <>
KT_FileManHttpOpts* ProtoRecordOfGroup<KT_FileManHttpOpts>(KT_DsTreeNode* group);
template <>
KT_SftpManOpts* ProtoRecordOfGroup<KT_SftpManOpts>(KT_DsTreeNode* group);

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
                          std::initializer_list<TimeoutRow> timeouts);
    void Load(CDsPropPage& page, const KT_SessOpts& opts);
    void Save(const CDsPropPage& page, KT_SessOpts& opts) const;

private:
    QComboBox* ip_ = nullptr;
};

}  // namespace tarvex
