/*
 * Keeps the sorted list of finished runs and moves it between memory, the library's XML file and
 * the page rendered from that file. AddSorted and XmlToObject both place runs through Insert,
 * which relies on the list being in order already. The page is made from the saved file and not
 * from memory, so a change shows only after Commit has saved and rendered. Loading reads runs but
 * not the domain, so SetDomain must supply it before a save.
 */
#include "analyser/reports/cls_run_library.h"

#include <filesystem>

#include "analyser/common/display_text.h"
#include "analyser/common/file_utils.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/url_text.h"
#include "analyser/common/xml_utils.h"
#include "analyser/reports/stylesheet_problems.h"

// Walks from the front and stops at the first run the new one belongs before. CompareTo gives 0
// for "before", 1 for equal and 2 for "after". With first days 10 March and 1 March in the list, a
// run of 5 March gets 2, then 0, and lands between them.
void ClsRunLibrary::Insert(std::shared_ptr<ClsRunSettings> run, bool after_equal_runs) {
    if (!run) return;
    auto place = runs_.begin();
    while (place != runs_.end()) {
        const std::int32_t order = run->CompareTo(place->get());
        if (order == 0 || (order == 1 && !after_equal_runs)) break;
        ++place;
    }
    runs_.insert(place, std::move(run));
}

void ClsRunLibrary::AddSorted(std::shared_ptr<ClsRunSettings> run) {
    Insert(std::move(run), false);
}

ClsRunSettings* ClsRunLibrary::Item(std::int32_t position) const {
    if (position < 1 || position > Count()) return nullptr;
    return runs_[static_cast<std::size_t>(position - 1)].get();
}

void ClsRunLibrary::Remove(std::int32_t position) {
    if (position < 1 || position > Count()) return;
    runs_.erase(runs_.begin() + (position - 1));
}

bool ClsRunLibrary::RecordsRunName(std::string_view name) const {
    if (name.empty()) return false;
    for (const auto& run : runs_) {
        // The slash must go first: the filename part of a path that ends in "/" is empty.
        const std::string folder = FileUtils::DirWithoutSlash(run->Path_RunRootFolderWithSlash());
        if (run->RootFolderBaseExt() == name ||
            std::filesystem::path(folder).filename().string() == name)
            return true;
    }
    return false;
}

bool ClsRunLibrary::Commit(const std::string& xml_path, const LibraryPage& page) {
    // The save comes first because the page is rendered from this file. A failed render does not
    // undo the save or change the result.
    if (!SaveTo(xml_path)) return false;
    (void)UpdateLibraryToC(xml_path, page);
    return true;
}

bool ClsRunLibrary::UpdateLibraryToC(const std::string& xml_path, const LibraryPage& page) const {
    std::string error;
    if (XMLUtils::TransformFileToFile(xml_path, page.stylesheet, page.output,
                                      {"WebsiteName", page.website_name}, &error))
        return true;
    // Without an error text the failure goes untold and shows only in the return value.
    if (!error.empty()) StylesheetProblems::Tell(page.stylesheet, error);
    return false;
}

void ClsRunLibrary::GotoToC(const std::string& page_path) {
    UiHooks::OpenUrl(FileUtils::FileUrl(page_path));
}

xmlNode* ClsRunLibrary::ObjectToXml(xmlDoc* doc) const {
    using namespace XMLUtils;
    xmlNode* root = NewElement(doc, "RunLibrary");
    if (root == nullptr) return nullptr;
    SetAttribute(root, "Version", "1");
    xmlNode* general = AppendChild(root, NewElement(doc, "General"));
    SetAttribute(general, "Version", "1");
    xmlNode* domain = AppendChild(general, NewElement(doc, "Domain"));
    AppendChild(domain, NewTextElement(doc, "Name", domain_.name));
    AppendChild(domain,
                NewTextElement(doc, "UrlPrefix", UrlText::UrlWithoutSlash(domain_.home_page_url)));
    AppendChild(domain, NewTextElement(doc, "UrlPrefixSlash", domain_.home_page_url));
    AppendChild(domain, NewTextElement(doc, "MarkOfTheWeb", domain_.mark_of_the_web));
    for (const auto& run : runs_) AppendChild(root, run->ObjectToXml(doc));
    return root;
}

bool ClsRunLibrary::XmlToObject(xmlNode* node) {
    if (node == nullptr) return false;
    // Reading starts at the document's root, whichever node was passed in. A root of another name
    // adds no runs but still counts as read.
    xmlNode* root = xmlDocGetRootElement(node->doc);
    if (root == nullptr ||
        std::string_view(reinterpret_cast<const char*>(root->name)) != "RunLibrary")
        return true;
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE ||
            std::string_view(reinterpret_cast<const char*>(child->name)) != "RunSettings")
            continue;
        auto run = std::make_unique<ClsRunSettings>();
        // Runs that compare equal keep the file's order, so saving and loading keeps the list.
        if (run->XmlToObject(child)) Insert(std::move(run), true);
    }
    return true;
}

bool ClsRunLibrary::LoadFrom(const std::string& path) {
    // Load's own result is not enough here: the status must also say that a file was really
    // loaded.
    return store_.Load(path, *this) && store_.LastLoadStatus() == XmlPersist::LoadStatus::Loaded;
}
