#include "transfer/client/browse/ui/browse_clip.h"

#include <QClipboard>
#include <QDrag>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/kt_utf8.h"
#include "facade/kt_tvx.h"
#include "facade/kt_tvx_host.h"
#include "facade/kt_view_ds.h"
#include "facade/kt_view_options.h"
#include "model/kt_req_params.h"
#include "transfer/client/browse/browse_rules.h"
#include "transfer/client/browse/clip_rules.h"
#include "transfer/client/browse/ui/browse_proto.h"
#include "transfer/client/browse/ui/file_man_data.h"
#include "transfer/client/browse/ui/file_view.h"
#include "transfer/client/shell/ui/app_commands.h"
#include "transfer/client/shell/ui/kt_text.h"
#include "transfer/client/shell/ui/tarvex_app.h"

namespace tarvex::BrowseClip {

namespace {

// The desktop's forms of a file list and of its cut or copy mark.
const QString kUriList = QStringLiteral("text/uri-list");
const QString kGnomeCopied = QStringLiteral("x-special/gnome-copied-files");
const QString kKdeCut = QStringLiteral("application/x-kde-cutselection");

bool IsDotName(const KT_String& name) {
    return name == u"." || name == u"..";
}

// The client's own formats: the clipboard's and the drags'.
const QString& OwnClipFormat() {
    return CTarvexApp::ClipboardFormats()[1];
}
const QString& OwnDragFormat() {
    return CTarvexApp::ClipboardFormats()[2];
}

QByteArray Bytes(const std::string& text) {
    return {text.data(), static_cast<qsizetype>(text.size())};
}

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The record of a side's selection; nullopt when it holds no entry or the folder cannot be
// written as text by the side's path rules.
std::optional<CFileClipData> RecordOf(const CFileManData& data, const CFileSel& selection, bool cut,
                                      bool extended) {
    if (data.PathText(selection.dir).empty()) return std::nullopt;
    CFileClipData record;
    record.path = selection.dir;
    record.move = cut;
    record.extended = extended;
    record.has_dirs = selection.has_dir;
    record.man_id = data.GetId();
    for (unsigned i = 0; i < selection.names.list_count(); ++i) {
        const KT_String& name = selection.names.at(i);
        if (IsDotName(name)) continue;
        if (!record.names.append(name)) return std::nullopt;
    }
    if (record.names.list_count() == 0) return std::nullopt;
    return record;
}

// The record of the pane's selection, as RecordOf.
std::optional<CFileClipData> SelectionRecord(CFileView& pane, bool cut, bool extended) {
    const CFileManData* data = pane.GetFileManData();
    CFileSel selection;
    if (!data || !pane.GetSelection(0, &selection)) return std::nullopt;
    return RecordOf(*data, selection, cut, extended);
}

// The server of a remote side as the desktop reaches it; nullopt for a local side.
std::optional<ServerOrigin> OriginOf(const CFileManData& data) {
    const std::unique_ptr<KT_FileManParams> params = data.CloneParams();
    return params ? DesktopOriginOf(*params) : std::nullopt;
}

// The server URLs of a remote side's selection, for a desktop file manager to fetch; empty for a
// local side or when one entry cannot be written as a URL.
std::vector<std::string> ServerUris(const CFileManData& data, const CFileSel& selection) {
    const std::optional<ServerOrigin> origin = data.IsRemote() ? OriginOf(data) : std::nullopt;
    if (!origin) return {};
    std::vector<std::string> uris;
    for (std::size_t i = 0; i < selection.size(); ++i) {
        const KT_String& name = selection.names.at(static_cast<unsigned>(i));
        if (IsDotName(name)) continue;
        KT_PathDef path = selection.dir;
        std::optional<std::string> uri;
        if (path.append(name))
            uri = ServerEntryUri(*origin, data.PathText(path), selection.entry(i).is_dir());
        if (!uri) return {};
        uris.push_back(std::move(*uri));
    }
    return uris;
}

// The path rules of a local side; null for a remote one.
const KT_PathMan* SideRules(const CFileManData& data) {
    return data.IsRemote() ? nullptr : &data.path_syntax();
}

// The data source of the local computer and its path rules; null when there is none.
KT_DsTreeNode* LocalNode(KT_Tvx& tvx, const KT_PathMan** rules) {
    KT_DsTreeNode* local = tvx.tree().find(KT_DS_NODE_STD, false);
    const KT_FileManParams* params = local ? local->params() : nullptr;
    if (!params) return nullptr;
    *rules = &params->opts().man_path();
    return local;
}

// The file URIs of a record of the local computer written by its path rules; empty for a remote
// record (no rules) or when a path cannot be written as one.
std::vector<std::string> LocalUris(const KT_PathMan* local, const CFileClipData& record) {
    std::vector<std::string> uris;
    if (!local) return uris;
    for (unsigned i = 0; i < record.names.list_count(); ++i) {
        KT_String text;
        std::optional<std::string> uri;
        if (local->build_path(text, record.path, record.names.at(i), false, 0)) uri = FileUri(text);
        if (!uri) return {};
        uris.push_back(*uri);
    }
    return uris;
}

// The record under `format`, and for a record of the local computer (its path rules given) the
// desktop's forms (with the cut or copy mark when `marks`); null when the record cannot be
// written.
std::unique_ptr<QMimeData> MakeMime(const KT_PathMan* local, const CFileClipData& record,
                                    const QString& format, bool marks) {
    const std::optional<std::string> bytes = WriteClipRecord(record);
    if (!bytes) return nullptr;
    auto mime = std::make_unique<QMimeData>();
    mime->setData(format, Bytes(*bytes));
    const std::vector<std::string> uris = LocalUris(local, record);
    if (!uris.empty()) {
        mime->setData(kUriList, Bytes(WriteUriList(uris)));
        if (marks) {
            mime->setData(kGnomeCopied, Bytes(WriteGnomeCopiedFiles(uris, record.move)));
            mime->setData(kKdeCut, Bytes(KdeCutSelection(record.move)));
        }
    }
    if (marks) SetPreferredDropEffect(*mime, record.move ? 2 : 1);
    return mime;
}

// Tells the user why the data was not taken.
void Refuse(KT_Tvx& tvx, bool drop, const std::string& why) {
    const KT_String reason =
        InertText(utf8_to_str(why.data(), static_cast<std::uint32_t>(why.size())));
    const KT_String text(std::u16string(drop ? u"The dropped files were not taken.\n"
                                             : u"The files on the clipboard were not taken.\n") +
                         std::u16string(reason.view()));
    tvx.eh().set_err(2, text);
}

// The entries a paste or drop would take: the client's record, or a desktop list as the local
// computer's data source names it.
struct Source {
    KT_FileManId id;
    KT_PathDef dir;
    KTTL::KT_ListVal<KT_String> names;
    bool has_dirs = false;
    bool own = false;       // the client's record (else files of the desktop)
    bool move = false;      // the record was cut
    bool extended = false;  // the record came from Extended Copy or Cut
};

// The local computer's source of a desktop list; nullopt with the error when there is none.
std::optional<Source> LocalFiles(KT_Tvx& tvx, const ClipLocalFiles& files, std::string& error) {
    const KT_PathMan* rules = nullptr;
    KT_DsTreeNode* local = LocalNode(tvx, &rules);
    if (!local) {
        error = "There is no data source of the local computer.";
        return std::nullopt;
    }
    Source source;
    source.id = KT_FileManId(local->id(), 0);
    if (!rules->split_path(files.dir, source.dir) || !source.dir.set_dir_pre(*rules)) {
        error = "The folder of the files cannot be read.";
        return std::nullopt;
    }
    const QString dir = ToQString(files.dir);
    for (const KT_String& name : files.names) {
        if (!source.names.append(name)) {
            error = "Out of memory.";
            return std::nullopt;
        }
        source.has_dirs =
            source.has_dirs || QFileInfo(dir + QLatin1Char('/') + ToQString(name)).isDir();
    }
    return source;
}

// What `data` offers: the client's record under `own_format` first, else the desktop's list
// (text/uri-list, else x-special/gnome-copied-files). Nullopt when it offers nothing or was
// refused; `error` then says why (empty when there was nothing to take).
std::optional<Source> SourceOf(KT_Tvx& tvx, const QMimeData& data, const QString& own_format,
                               std::string& error) {
    if (data.hasFormat(own_format)) {
        ClipRecordRead read = ReadClipRecord(View(data.data(own_format)));
        if (!read.record) {
            error = read.error;
            return std::nullopt;
        }
        CFileClipData& record = *read.record;
        Source source;
        source.id = record.man_id;
        source.dir = record.path;
        source.names = record.names;
        source.has_dirs = record.has_dirs;
        source.own = true;
        source.move = record.move;
        source.extended = record.extended;
        return source;
    }
    ClipLocalFiles files;
    if (data.hasFormat(kUriList))
        files = ReadUriList(View(data.data(kUriList)));
    else if (data.hasFormat(kGnomeCopied))
        files = ReadGnomeCopiedFiles(View(data.data(kGnomeCopied)));
    else
        return std::nullopt;
    error = files.error;
    return error.empty() ? LocalFiles(tvx, files, error) : std::nullopt;
}

// What `data` offers a target pane: its side, its folder and the entries; asked only, never
// refused aloud.
struct Offer {
    CFileManData* side;
    KT_PathDef dir;
    Source src;

    // Whether the library can move (or copy) the entries into the folder.
    [[nodiscard]] bool Allowed(bool move) const {
        KT_Tvx& tvx = side->tvx();
        return move ? tvx.can_move(src.id, side->GetId(), src.dir, dir, src.names, src.has_dirs)
                    : tvx.can_copy(src.id, side->GetId(), src.dir, dir, src.names, src.has_dirs);
    }
};

std::optional<Offer> OfferTo(CFileView& target, const QMimeData* data, const QString& format) {
    CFileManData* side = target.GetFileManData();
    KT_PathDef dir = target.GetTargetDir();
    if (!side || !data || dir.empty()) return std::nullopt;
    std::string error;
    std::optional<Source> src = SourceOf(side->tvx(), *data, format, error);
    if (!src) return std::nullopt;
    return Offer{.side = side, .dir = std::move(dir), .src = std::move(*src)};
}

// How the data reaches the target.
struct Receive {
    const QString& own_format;
    bool drop;   // a drop (else a paste)
    bool move;   // a drop as a move (a paste takes the record's mark)
    bool sheet;  // the request parameter sheet first
};

bool Take(CFileView& target, const QMimeData& data, const Receive& how) {
    CFileManData* side = target.GetFileManData();
    const KT_PathDef dir = target.GetTargetDir();
    if (!side || dir.empty()) return false;
    KT_Tvx& tvx = side->tvx();
    std::string error;
    const std::optional<Source> source = SourceOf(tvx, data, how.own_format, error);
    if (!source) {
        if (!error.empty()) Refuse(tvx, how.drop, error);
        return false;
    }
    if (source->own) {
        const bool move = how.drop ? how.move : source->move;
        const bool sheet = how.sheet || (!how.drop && source->extended);
        return side->Transfer(source->names, source->id, source->dir, dir, move,
                              source->has_dirs ? 1 : 0,
                              sheet ? dynamic_cast<QWidget*>(&target) : nullptr);
    }
    // Files of the desktop are copied without a sheet; only a drop may move them.
    return side->CopyIn(source->id, source->dir, dir, source->names, how.drop && how.move,
                        source->has_dirs, false);
}

}  // namespace

bool Copy(CFileView& pane, bool cut, bool extended) {
    const CFileManData* data = pane.GetFileManData();
    const std::optional<CFileClipData> record = SelectionRecord(pane, cut, extended);
    if (!data || !record) return false;
    std::unique_ptr<QMimeData> mime = MakeMime(SideRules(*data), *record, OwnClipFormat(), true);
    if (!mime) return false;
    QGuiApplication::clipboard()->setMimeData(mime.release());
    return true;
}

bool Paste(CFileView& pane, bool extended) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data &&
           Take(pane, *data,
                {.own_format = OwnClipFormat(), .drop = false, .move = false, .sheet = extended});
}

QMimeData* MimeForDrag(CFileView& pane) {
    const CFileManData* data = pane.GetFileManData();
    CFileSel selection;
    if (!data || !pane.GetSelection(0, &selection)) return nullptr;
    const std::optional<CFileClipData> record = RecordOf(*data, selection, false, false);
    if (!record) return nullptr;
    std::unique_ptr<QMimeData> mime = MakeMime(SideRules(*data), *record, OwnDragFormat(), false);
    // Out of the program a server's entries go as their URLs (no password), which a desktop
    // file manager fetches itself; inside it the record above is taken first.
    const std::vector<std::string> uris = ServerUris(*data, selection);
    if (mime && !uris.empty()) {
        mime->setData(kUriList, Bytes(WriteUriList(uris)));
        QStringList lines;
        for (const std::string& uri : uris) lines.append(QString::fromStdString(uri));
        mime->setText(lines.join(QLatin1Char('\n')));
    }
    return mime.release();
}

Qt::DropAction DropEffect(CFileView& target, const QMimeData* data, Qt::KeyboardModifiers keys) {
    const std::optional<Offer> offer = OfferTo(target, data, OwnDragFormat());
    if (!offer) return Qt::IgnoreAction;
    if (!(keys & Qt::ControlModifier) && offer->Allowed(true)) return Qt::MoveAction;
    return offer->Allowed(false) ? Qt::CopyAction : Qt::IgnoreAction;
}

bool CanPaste(CFileView& pane) {
    const std::optional<Offer> offer =
        OfferTo(pane, QGuiApplication::clipboard()->mimeData(), OwnClipFormat());
    return offer && offer->Allowed(offer->src.move);
}

bool Drop(CFileView& target, const QMimeData* data, Qt::DropAction action) {
    if (!data || (action != Qt::CopyAction && action != Qt::MoveAction)) return false;
    const bool alt = (QGuiApplication::keyboardModifiers() & Qt::AltModifier) != 0;
    return Take(target, *data,
                {.own_format = OwnDragFormat(),
                 .drop = true,
                 .move = action == Qt::MoveAction,
                 .sheet = alt});
}

void OfferFile(KT_Tvx& tvx, const KT_FileManId& man, const KT_PathDef& dir, const KT_String& name,
               bool is_dir, bool drag, QWidget* source) {
    CFileClipData record;
    record.path = dir;
    record.has_dirs = is_dir;
    record.man_id = man;
    if (!record.names.append(name)) return;
    const KT_PathMan* rules = nullptr;
    const KT_DsTreeNode* local = LocalNode(tvx, &rules);
    const bool is_local = local && static_cast<const KT_DsId&>(man) == local->id();
    std::unique_ptr<QMimeData> mime = MakeMime(is_local ? rules : nullptr, record,
                                               drag ? OwnDragFormat() : OwnClipFormat(), !drag);
    if (!mime) return;
    if (!drag) {
        QGuiApplication::clipboard()->setMimeData(mime.release());
        return;
    }
    if (!source) return;
    auto* action = new QDrag(source);  // owned by `source`
    action->setMimeData(mime.release());
    (void)action->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

bool DropClipboard(KT_Tvx& tvx, const KT_String& folder, bool dd, bool move) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString& format = dd ? OwnDragFormat() : OwnClipFormat();
    if (!data || !data->hasFormat(format)) return false;
    std::string error;
    const std::optional<Source> src = SourceOf(tvx, *data, format, error);
    if (!src) {
        Refuse(tvx, dd, error);
        return false;
    }
    const KT_PathMan* rules = nullptr;
    KT_DsTreeNode* local = LocalNode(tvx, &rules);
    KT_PathDef target;
    if (!local || !rules->split_path(folder, target) || !target.set_dir_pre(*rules)) return false;
    const KT_FileManId dst = tvx.best_man(local->id());
    const KT_FileReqTransParamsCp params = tvx.params_cp(src->id, dst);
    return tvx.copy(src->id, dst, src->dir, target, src->names, params, move, src->has_dirs,
                    false) != 0;
}

}  // namespace tarvex::BrowseClip
