// ClsRunLibrary: a web site's library of finished report sets, newest first, kept in the site's
// ReportSets.xml (root "RunLibrary", a "General" element for the page's stylesheet, then one
// "RunSettings" per run) and shown as the page Reports.htm in the site's reports folder, rendered
// from that file with the site's Reports-htm.xsl.
//
// Order: descending ClsRunSettings::CompareTo (later first days first, ...); runs that compare
// equal keep the newest addition first, and the file's order when loaded. A ReportSets.xml that
// cannot be parsed is kept and asked about (XmlFileStore) and never saved over unanswered.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/xml_persist.h"
#include "analyser/reports/cls_run_settings.h"

// The web site as the page's stylesheet sees it ("General/Domain").
struct LibraryDomain {
    std::string name;             // the site's title
    std::string home_page_url;    // the full home-page URL ("UrlPrefixSlash"; "UrlPrefix" is it
                                  // without trailing "/")
    std::string mark_of_the_web;  // the run controller's mark-of-the-web text
};

// Where the library page comes from and goes to.
struct LibraryPage {
    std::string stylesheet;    // the site's Reports-htm.xsl
    std::string output;        // the site's Reports.htm
    std::string website_name;  // the stylesheet parameter "WebsiteName"
};

class ClsRunLibrary : public IXmlObject, public IXmlPersist {
public:
    // Inserts the run at its place in the order, before the runs it equals (the newest addition
    // comes first); nullptr is ignored.
    void AddSorted(std::unique_ptr<ClsRunSettings> run);
    // By position from 1; nullptr out of range.
    [[nodiscard]] ClsRunSettings* Item(std::int32_t position) const;
    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(runs_.size()); }
    // Removes the run at that position from the list (the file changes at the next Commit).
    void Remove(std::int32_t position);
    // True when a run of the library is stored under this folder name (its RunId or the last
    // part of its folder): a new run never takes it.
    [[nodiscard]] bool RecordsRunName(std::string_view name) const;

    void SetDomain(LibraryDomain domain) { domain_ = std::move(domain); }
    [[nodiscard]] const LibraryDomain& Domain() const { return domain_; }

    // Saves the library to xml_path, then renders the page from it. False when the file cannot
    // be saved (the page is then left alone); the page's own result is UpdateLibraryToC's.
    bool Commit(const std::string& xml_path, const LibraryPage& page);
    // Renders the page from the saved file; false when that fails, after telling the user when
    // the stylesheet exists and could not be used.
    bool UpdateLibraryToC(const std::string& xml_path, const LibraryPage& page) const;
    // Opens the page in the user's browser.
    static void GotoToC(const std::string& page_path);

    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    // Adds (sorted) every "RunSettings" of the document that reads; keeps the runs it has. Runs
    // that compare equal keep the file's order.
    bool XmlToObject(xmlNode* node) override;
    // True only when the file was read and parsed; a missing or unreadable file leaves the
    // library as it was.
    bool LoadFrom(const std::string& path) override;
    bool SaveTo(const std::string& path) override { return store_.Save(path, *this); }
    [[nodiscard]] const XmlFileStore& Store() const { return store_; }

    [[nodiscard]] auto begin() const { return runs_.begin(); }
    [[nodiscard]] auto end() const { return runs_.end(); }

private:
    void Insert(std::unique_ptr<ClsRunSettings> run, bool after_equal_runs);

    std::vector<std::unique_ptr<ClsRunSettings>> runs_;
    LibraryDomain domain_;
    XmlFileStore store_;
};
