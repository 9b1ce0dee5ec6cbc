/*
 * Builds the property sheets for the request kinds. Each constructor copies the incoming record
 * into params_, creates pages that work on the address of that copy, and adds them in a fixed
 * order: selected files and filter where the kind has them, then its own pages, then schedule and
 * custom name. The sheet owns its pages through unique_ptr members, while AddPage receives plain
 * pointers. Some sheets finally choose the page to open on. When the dialog is initialised, each
 * sheet sets its help topic before running the base class's OnInitDialog.
 */
#include "transfer/client/reqparams/ui/trans_par.h"

#include "model/kt_protocol.h"
#include "model/kt_req_params.h"
#include "model/kt_req_types.h"
#include "model/kt_trans_file_set.h"

namespace tarvex {

namespace {

// The selected-files page (only over a data source and a source set) and the filter page.
void AddSetAndFilter(CTransPar& sheet, TransParCommonPages& pages, int set_dialog,
                     KT_FileReqTransParams* params, KT_REQ_STAT status, const KT_FileManId& id_src,
                     const KT_FileManId& id_dst, KT_TransFileSet* set_src, KT_TransFileSet* set_dst,
                     bool with_filter) {
    // Without a valid source manager or a source set the page is not created and pages.set stays
    // null; the rest of the sheet is built as usual.
    if (id_src.valid() && set_src) {
        // set_src and set_dst are the caller's own sets, not copies, so they must live as long as
        // the sheet.
        pages.set = std::make_unique<CTransParFileSet>(set_dialog, params, status, id_src, id_dst,
                                                       set_src, set_dst);
        sheet.AddPage(pages.set.get());
    }
    // Make directory passes false here, which leaves pages.filter null; code that uses that
    // pointer must belong to a sheet that asked for the filter.
    if (!with_filter) return;
    // The filter page is also told the record's kind, taken from the record itself.
    pages.filter = std::make_unique<CTransParFilter>(params, status, params->type());
    sheet.AddPage(pages.filter.get());
}

void AddScheduleAndName(CTransPar& sheet, TransParCommonPages& pages, KT_FileReqTransParams* params,
                        KT_REQ_STAT status, bool schedule_allowed) {
    // These two pages close every sheet. Whether a schedule is allowed comes from the caller for
    // make directory and watch; the other sheets pass true.
    pages.schedule = std::make_unique<CTransParSchedule>(params, status, schedule_allowed);
    sheet.AddPage(pages.schedule.get());
    pages.name = std::make_unique<CTransParName>(params, status);
    sheet.AddPage(pages.name.get());
}

// The sheets of one data source with one page of their own: the one-sided selected files, the
// filter, the request's main page, the schedule and the custom name.
void AddOneSidedPages(CTransPar& sheet, TransParCommonPages& pages, CTreePropPage* main,
                      KT_FileReqTransParams* params, KT_REQ_STAT status, const KT_FileManId& id,
                      KT_TransFileSet* set) {
    // An empty destination manager and a null destination set go with the one-sided dialog.
    AddSetAndFilter(sheet, pages, CTransParFileSet::kOneSided, params, status, id, KT_FileManId(),
                    set, nullptr, true);
    // `main` stays owned by the calling sheet, which has to create it before calling this
    // function; it lands between the filter and the schedule.
    sheet.AddPage(main);
    AddScheduleAndName(sheet, pages, params, status, true);
}

int SetDialog(const KT_TransFileSet* set_dst) {
    // The layout follows from the set pointer alone: a rename whose caller passed no destination
    // set gets the one-sided dialog.
    return set_dst ? CTransParFileSet::kTwoSided : CTransParFileSet::kOneSided;
}

}  // namespace

// ---- copy family

CTransParCp::CTransParCp(QWidget* parent, const KT_FileManId& id_dst, KT_REQ_STAT status,
                         KT_FILEOP fileop, const KT_FileManId& id_src,
                         const KT_FileReqTransParams& params, KT_TransFileSet* set_src,
                         KT_TransFileSet* set_dst, KT_DsTree* tree)
    : CTransPar(parent, QString::fromUtf8(CpForm(fileop).caption), tree), params_(params) {
    // The base class's caption needs the same lookup, but it runs in the initializer list before
    // this reference exists.
    const CpSheetForm& form = CpForm(fileop);
    // Kept in a member because OnInitDialog needs it and the file operation is not stored here.
    topic_ = QString::fromUtf8(form.help_topic);
    // Only copy and compare have a destination side.
    const KT_FileManId dst_id = form.two_sided ? id_dst : KT_FileManId();
    // A caller may pass a destination set for any copy-family record, as EditRequestParams does.
    // Dropping it here makes SetDialog choose the one-sided dialog for operations such as those
    // with two_sided false.
    KT_TransFileSet* dst_set = form.two_sided ? set_dst : nullptr;
    AddSetAndFilter(*this, pages_, SetDialog(dst_set), &params_, status, id_src, dst_id, set_src,
                    dst_set, true);
    // Operating mode goes before the main page, while name conversion and overwrite rules follow
    // it, so the copy_pages test appears twice to keep that order.
    if (form.copy_pages) {
        op_mode_ = std::make_unique<CTransParCpOpMode>(&params_, status);
        AddPage(op_mode_.get());
    }
    // One page class serves the whole copy family; the form supplies the dialog number and caption
    // that differ between operations.
    main_ =
        std::make_unique<CTransParCpMain>(form.main_dialog, QString::fromUtf8(form.main_caption),
                                          &params_, status, id_src.type(), id_dst.type());
    AddPage(main_.get());
    if (form.copy_pages) {
        // This page and the overwrite rules page are both handed the record's dfnm(), so a change
        // to those settings concerns both.
        conv_ = std::make_unique<CTransParConvName>(&params_, status, params_.dfnm());
        AddPage(conv_.get());
        rules_ = std::make_unique<CTransParRules>(&params_, status, params_.dfnm());
        AddPage(rules_.get());
    }
    AddScheduleAndName(*this, pages_, &params_, status, true);
    // For other statuses no initial page is set. The same holds below for kRemembered, which
    // matches neither test.
    if (!OpensOnFixedPage(status)) return;
    // The filter pointer is set at this point because AddSetAndFilter was called with with_filter
    // true.
    if (form.opens == SheetOpens::kFilterPage) SetInitialPage(pages_.filter.get());
    if (form.opens == SheetOpens::kMainPage) SetInitialPage(main_.get());
}

CTransParCp::~CTransParCp() = default;

void CTransParCp::OnInitDialog() {
    SetHelpTopic(topic_);
    CTransPar::OnInitDialog();
}

// ---- rename and convert names

CTransParRen::CTransParRen(QWidget* parent, const KT_FileManId& id, bool convert,
                           const KT_FileReqTransParams& params, KT_REQ_STAT status,
                           KT_TransFileSet* set_src, KT_TransFileSet* set_dst, KT_DsTree* tree)
    : CTransPar(parent, convert ? tr("Convert File Name(s)") : tr("Rename File(s)"), tree),
      params_(params),
      topic_(convert ? QStringLiteral("html\\transparconvn.htm")
                     : QStringLiteral("html\\transparren.htm")) {
    // Converting names ignores set_dst even if the caller supplies one, so SetDialog picks the
    // one-sided dialog.
    KT_TransFileSet* dst_set = convert ? nullptr : set_dst;
    // A rename stays on one data source, so the same manager is passed as source and destination;
    // a conversion passes an empty destination manager.
    AddSetAndFilter(*this, pages_, SetDialog(dst_set), &params_, status, id,
                    convert ? KT_FileManId() : id, set_src, dst_set, true);
    if (convert) {
        // Unlike the rename branch, this main page receives dfnm() itself, and no overwrite rules
        // page is added.
        main_ = std::make_unique<CTransParRenMain>(184, &params_, status, params_.dfnm());
        AddPage(main_.get());
    } else {
        // Renaming edits only forced execution and the history flag on its main page; the
        // destination-name settings belong to its overwrite rules.
        main_ = std::make_unique<CTransParRenMain>(200, &params_, status, nullptr);
        AddPage(main_.get());
        rules_ = std::make_unique<CTransParRules>(&params_, status, params_.dfnm());
        AddPage(rules_.get());
    }
    AddScheduleAndName(*this, pages_, &params_, status, true);
    // A plain rename never sets an initial page; a conversion does so only for a new or finished
    // request.
    if (convert && OpensOnFixedPage(status)) SetInitialPage(main_.get());
}

CTransParRen::~CTransParRen() = default;

void CTransParRen::OnInitDialog() {
    SetHelpTopic(topic_);
    CTransPar::OnInitDialog();
}

// ---- remove

CTransParRm::CTransParRm(QWidget* parent, KT_REQ_STAT status, const KT_FileManId& id,
                         const KT_FileReqTransParams& params, KT_TransFileSet* set, KT_DsTree* tree)
    : CTransPar(parent, tr("Remove File(s)"), tree), params_(params) {
    // Created first although it is added third, because AddOneSidedPages takes a pointer to the
    // finished page.
    main_ = std::make_unique<CTransParRmMain>(&params_, status, id.type());
    AddOneSidedPages(*this, pages_, main_.get(), &params_, status, id, set);
}

CTransParRm::~CTransParRm() = default;

void CTransParRm::OnInitDialog() {
    SetHelpTopic(QStringLiteral("html\\transparrm.htm"));
    CTransPar::OnInitDialog();
}

// ---- make directory

CTransParMkdir::CTransParMkdir(QWidget* parent, const KT_FileManId& id,
                               const KT_FileReqTransParams& params, KT_REQ_STAT status,
                               bool schedule_allowed, KT_TransFileSet* set, KT_DsTree* tree)
    : CTransPar(parent, tr("New Directory"), tree), params_(params) {
    // Make directory uses the path-only dialog and has no filter page, so it cannot go through
    // AddOneSidedPages.
    AddSetAndFilter(*this, pages_, CTransParFileSet::kPathOnly, &params_, status, id,
                    KT_FileManId(), set, nullptr, false);
    main_ = std::make_unique<CTransParMkdirMain>(&params_, status);
    AddPage(main_.get());
    // The caller decides about scheduling here, where the one-sided helper would always allow it.
    AddScheduleAndName(*this, pages_, &params_, status, schedule_allowed);
}

CTransParMkdir::~CTransParMkdir() = default;

void CTransParMkdir::OnInitDialog() {
    SetHelpTopic(QStringLiteral("html\\transparmkdir.htm"));
    CTransPar::OnInitDialog();
}

// ---- lock and unlock

CTransParLock::CTransParLock(QWidget* parent, KT_REQ_STAT status, const KT_FileManId& id,
                             const KT_FileReqTransParams& params, KT_TransFileSet* set,
                             KT_DsTree* tree)
    : CTransPar(parent, tr("Lock"), tree), params_(params) {
    // The record is of the SetPerm kind, the same as for unlock; the two sheets differ in main
    // page, caption and help topic.
    main_ = std::make_unique<CTransParLockMain>(&params_, status);
    AddOneSidedPages(*this, pages_, main_.get(), &params_, status, id, set);
}

CTransParLock::~CTransParLock() = default;

void CTransParLock::OnInitDialog() {
    SetHelpTopic(QStringLiteral("html\\transparlock.htm"));
    CTransPar::OnInitDialog();
}

CTransParUnlock::CTransParUnlock(QWidget* parent, KT_REQ_STAT status, const KT_FileManId& id,
                                 const KT_FileReqTransParams& params, KT_TransFileSet* set,
                                 KT_DsTree* tree)
    : CTransPar(parent, tr("Unlock"), tree), params_(params) {
    main_ = std::make_unique<CTransParUnlockMain>(&params_, status);
    // The page order is the same as for lock: selected files, filter, main, schedule, custom name.
    AddOneSidedPages(*this, pages_, main_.get(), &params_, status, id, set);
}

CTransParUnlock::~CTransParUnlock() = default;

void CTransParUnlock::OnInitDialog() {
    SetHelpTopic(QStringLiteral("html\\transparunlock.htm"));
    CTransPar::OnInitDialog();
}

// ---- site map

CTransParCrawl::CTransParCrawl(QWidget* parent, KT_REQ_STAT status, const KT_FileManId& id,
                               const KT_FileReqTransParams& params, KT_TransFileSet* set,
                               KT_DsTree* tree)
    : CTransPar(parent, tr("Create Site Map"), tree), params_(params) {
    main_ = std::make_unique<CTransParCrawlMain>(&params_, status);
    AddOneSidedPages(*this, pages_, main_.get(), &params_, status, id, set);
    // The main page is chosen whatever the status; copy, convert and watch ask OpensOnFixedPage
    // first.
    SetInitialPage(main_.get());
}

CTransParCrawl::~CTransParCrawl() = default;

void CTransParCrawl::OnInitDialog() {
    SetHelpTopic(QStringLiteral("html\\transparcrawl.htm"));
    CTransPar::OnInitDialog();
}

// ---- watch

CTransParWatch::CTransParWatch(QWidget* parent, const KT_FileManId& id,
                               const KT_FileReqTransParams& params, KT_REQ_STAT status,
                               bool schedule_allowed, KT_DsTree* tree)
    : CTransPar(parent, tr("Watch Server Status"), tree), params_(params) {
    // A server without sessions has no current folder to check.
    const bool pwd_allowed =
        !KT_Protocols::can(static_cast<KT_DS_NODE_TYPE>(id.type()), KT_PROTO_CAP_STATELESS);
    // A watch sheet has no selected files or filter, so pages_.set and pages_.filter stay null and
    // this page comes first.
    main_ = std::make_unique<CTransParWatchMain>(&params_, status, pwd_allowed);
    AddPage(main_.get());
    AddScheduleAndName(*this, pages_, &params_, status, schedule_allowed);
    // A request that is neither new nor finished gets no fixed page here, as in the copy sheet.
    if (OpensOnFixedPage(status)) SetInitialPage(main_.get());
}

CTransParWatch::~CTransParWatch() = default;

void CTransParWatch::OnInitDialog() {
    SetHelpTopic(QStringLiteral("html\\transparwatch.htm"));
    CTransPar::OnInitDialog();
}

}  // namespace tarvex
