#include "engine/kt_file_man_std.h"

#include <string>

#include "engine/kt_grell_std.h"

KT_FileManStd::KT_FileManStd(const KT_FileManId& id) : KT_FileManOf<KT_FileManStdOpts>(id) {
    tree().set_root_scan(true);
    tree().set_drv_relevant(true);
    adopt_case();
}

KT_FileManStd::~KT_FileManStd() {
    close();
}

KT_Grell* KT_FileManStd::create_grell() {
    return new KT_GrellStd(&informer());
}

bool KT_FileManStd::push(KT_Grell* grell, const KT_FileManStdOpts& opts) {
    static_cast<KT_GrellStd*>(grell)->set_opts(opts);
    return true;
}

bool KT_FileManStd::runs_here(KT_REQ_TYPE type) const {
    // A copy step run here would be missing from the request list the client shows.
    if (type == KT_REQ_TYPE_COPY) return !lists_reqs();
    return KT_GrellStd::runs_here(type);
}

void KT_FileManStd::run_here(std::unique_ptr<KT_FileReq> req, KT_FileReq& parent,
                             KT_FileReqObs& obs) {
    if (req->type() != KT_REQ_TYPE_COPY) {
        KT_GrellStd::run_here(*this, parent, std::move(req), obs);
        return;
    }
    // A worker without a thread, with the manager's settings as a queued request's worker gets
    // them; the request is bound to this queue as one added would be, but never enters it, so
    // its statuses wake no queue thread and no worker is handed it.
    std::unique_ptr<KT_GrellStd> grell;
    {
        std::lock_guard g(l_here_);
        if (!here_.empty()) {
            grell = std::move(here_.back());
            here_.pop_back();
        }
    }
    if (!grell) grell = std::make_unique<KT_GrellStd>(&informer());
    req->bind_here(this, &parent, &obs);
    if (!req_prestart(grell.get()) || !req->req_prestart()) {
        req->set_status(KT_REQ_STAT_ERROR);
    } else {
        grell->run_inline(req.get());
    }
    std::lock_guard g(l_here_);
    here_.push_back(std::move(grell));
}

bool KT_FileManStd::amode_opts(KT_AModeOpts& out) {
    out = params().amode();
    return true;
}

bool KT_FileManStd::can_move(const KT_PathDef& src, const KT_PathDef& dst, bool /*flag*/) {
    return src.first().compare(dst.first(), opts().man_path().case_sens()) == 0;
}

bool KT_FileManStd::is_drv(const KT_String& name) {
    return name.length() == 2 && name.view()[1] == u':';
}

bool KT_FileManStd::del_at_once() {
    return params().recycle();
}

KT_String KT_FileManStd::path_valid(const KT_String& text) {
    const char16_t sep = opts().man_path().dir_sep();
    std::u16string out(text.view());
    for (char16_t& c : out)
        if (c == u'/') c = sep;
    return KT_String(std::u16string_view(out));
}

bool KT_FileManStd::settings_of(const KT_FileManParams& params, KT_FileManStdOpts& out) const {
    const auto* local = dynamic_cast<const KT_FileManParamsStd*>(&params);
    if (!local) return false;
    out = local->opts_std();
    return true;
}
