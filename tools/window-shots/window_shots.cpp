// window-shots OUTPUT_FOLDER [PICKER_URL]: fills every filter window, report-framework window and
// the progress window, every window of the site rules and the New Report Set view with sample
// data (and takes the progress window once more during a real run, run_shots.h), lays it out off
// screen and saves it as OUTPUT_FOLDER/<ObjectName>.png; and draws one report chart of each kind
// (bar, two stacked series, horizontal bar, pie, the picture of a missing template, and the charts
// set by position: days, hours, weekdays, visit lengths) from the fixture documents through the
// report classes, as OUTPUT_FOLDER/Chart<Kind>.png. PICKER_URL, when
// given, is the page the URL picker shows (scripts/window-shots serves the picker's test site for
// it).
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analyser/app/ole_dnd_state.h"
#include "analyser/common/services.h"
#include "analyser/config/cls_file_types.h"
#include "analyser/config/cls_internal_referrer.h"
#include "analyser/config/cls_path_types.h"
#include "analyser/config/cls_search_objects.h"
#include "analyser/ui/config/form_alternate_method_settings.h"
#include "analyser/ui/config/form_file_type.h"
#include "analyser/ui/config/form_internal_referrer_properties.h"
#include "analyser/ui/config/form_options.h"
#include "analyser/ui/config/form_path_type.h"
#include "analyser/ui/config/form_search_engine.h"
#include "analyser/ui/config/form_search_provider.h"
#include "analyser/ui/config/form_search_providers.h"
#include "analyser/ui/config/form_tech_file_types.h"
#include "analyser/ui/config/form_tech_trackers.h"
#include "analyser/ui/config/uc_file_types.h"
#include "analyser/ui/config/uc_path_types.h"
#include "analyser/ui/config/uc_search_engines.h"
#include "analyser/filters/cls_filters.h"
#include "analyser/filters/filter_tests.h"
#include "analyser/ui/filters/filter_windows.h"
#include "analyser/ui/filters/form_filter.h"
#include "analyser/ui/filters/form_ip_addr.h"
#include "analyser/ui/filters/form_return_codes.h"
#include "analyser/ui/filters/form_select_test.h"
#include "analyser/ui/filters/form_test.h"
#include "analyser/ui/filters/pattern_forms.h"
#include "analyser/ui/filters/set_test_forms.h"
#include "analyser/ui/filters/uc_filter_library.h"
#include "analyser/ui/filters/uc_filters.h"
#include "analyser/reports/cls_run_options.h"
#include "analyser/ui/reports/form_report_options.h"
#include "analyser/ui/reports/uc_chart_templates.h"
#include "analyser/ui/reports/uc_xsl_templates.h"
#include "analyser/run/elapsed_time.h"
#include "analyser/ui/run/form_running.h"
#include "analyser/ui/run/uc_progress.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/widgets/form_url_browser.h"
#include "tools/report-pages/report_pages.h"
#include "tools/window-shots/run_shots.h"
#include "tools/window-shots/sample_filters.h"
#include "tools/window-shots/site_shots.h"

namespace {

// Saves the window as <folder>/<its object name><suffix>.png.
bool Save(QWidget& window, const QString& folder, const QString& suffix = {}) {
    // Showing the window and letting the event loop turn once delivers the pending resize, layout
    // and paint events. A grab without that could catch controls that have not been laid out yet.
    window.show();
    QApplication::processEvents();
    // The name rests on objectName, so two windows with the same object name overwrite each
    // other's picture unless a suffix keeps them apart. FormWebsiteProperties with "-FileTypes"
    // becomes FormWebsiteProperties-FileTypes.png. The folder has to exist.
    const QString path =
        folder + QLatin1Char('/') + window.objectName() + suffix + QStringLiteral(".png");
    const bool saved = window.grab().save(path);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", path.toStdString().c_str());
    // Hidden but not destroyed, so a caller can switch the same window to another tab or step and
    // save it again.
    window.hide();
    return saved;
}

// An empty name makes SampleFilter call DoAutoName, so the list shows both kinds: the first and
// third filters are named from their tests, the second and fourth keep the names given here. New
// filter objects are made on each call, so the two lists main fills share none.
void SampleLibrary(ClsFilters& filters) {
    filters.Add(SampleFilter("", ClsFilter::kInclude, 9, "/shop/ /checkout/"), false);
    filters.Add(SampleFilter("Search engine robots", ClsFilter::kExclude, 19, "6"), false);
    filters.Add(SampleFilter("", ClsFilter::kExclude, 2, "10.* 192.168.*"), false);
    filters.Add(SampleFilter("Broken links", ClsFilter::kInclude, 14, "404 410"), false);
}

// A view shown the way its host shows it: inside a plain window.
template <typename View>
bool SaveView(View& view, const QString& folder, int width, int height) {
    QWidget frame;
    // Save names the file after the widget it is given, which is the frame, so the frame has to
    // borrow the view's object name.
    frame.setObjectName(view.objectName());
    auto* layout = new QVBoxLayout(&frame);
    layout->addWidget(&view);
    frame.resize(width, height);
    const bool saved = Save(frame, folder);
    // The layout made the frame the view's parent. The caller owns the view, in main as a local
    // variable, so it must be detached here; otherwise the frame's destructor would delete it as
    // its child.
    view.setParent(nullptr);
    return saved;
}

// A page shown the way its dialog shows it: one tab of a tab control.
bool SavePage(QWidget* page, const QString& tab, const QString& folder, int width, int height) {
    // Unlike SaveView, this takes the page over: addTab makes it a child of the tab control, which
    // deletes it on return. Pass a page made with new and do not touch it afterwards.
    QTabWidget tabs;
    tabs.setObjectName(page->objectName());
    tabs.addTab(page, tab);
    tabs.resize(width, height);
    return Save(tabs, folder);
}

// The report framework's windows: the advanced run options and the two template pages (the
// stylesheet page showing the folder of a sample web site).
bool SaveReportWindows(const QString& folder) {
    bool ok = true;
    ClsRunOptions options;
    options.CreateCharts = true;
    FormReportOptions form;
    form.RunOptions = &options;
    form.Init();
    // Save stands left of && here and in the functions below, so a window is still drawn after an
    // earlier one has failed, while a single false carries through to the exit status.
    ok = Save(form, folder) && ok;

    Globals::ClearCurrentWebsite();
    ClsWebsite site(Globals::Settings());
    site.Title = "Example Shop";
    site.SetId("Website1");
    // The page points at site and is deleted inside SavePage, while site is still alive.
    auto* xsl = new UcXslTemplates;
    xsl->Website = &site;
    xsl->Init();
    ok = SavePage(xsl, QStringLiteral("XSL Templates"), folder, 560, 400) && ok;
    auto* charts = new UcChartTemplates;
    charts->Init();
    ok = SavePage(charts, QStringLiteral("Chart Templates"), folder, 560, 350) && ok;
    Globals::ReleaseSingletons();
    return ok;
}

// The progress window in the middle of a run: the first stages done, the analysis at 64%.
bool SaveProgressWindow(const QString& folder) {
    // A clock turned by hand: the stopwatch reads now through the lambda, in milliseconds, so the
    // picture shows the same time whenever it is taken. Start sees 0, the next reading sees
    // 207000, which makes 207 seconds or 3 * 60 + 27. The lambda holds a reference, so now must
    // outlive the stopwatch.
    std::uint32_t now = 0;
    ElapsedTime stopwatch([&now] { return now; });
    stopwatch.Start();
    now = 207000;  // 3 minutes 27 seconds into the run
    FormRunning form(stopwatch);
    form.Init();
    // Stages 0 to 3 are finished and stage 4 is the one at work. Later stages keep the look that
    // Init gave them.
    for (std::size_t stage = 0; stage < 4; ++stage) form.ProgressCtrl(stage)->Done();
    form.ProgressCtrl(4)->SetValue(64);
    form.SetStatusText(QStringLiteral("Analyzing /var/log/apache2/access.log.1"));
    // No run is driving this form, so the clock label is written here, from the same stopwatch and
    // with the form's own formatting.
    form.LabElapsedTime()->setText(FormRunning::ClockText(stopwatch.ElapsedSeconds()));
    form.resize(460, form.sizeHint().height());
    return Save(form, folder);
}

// One chart of each kind, drawn by the report classes from their fixture documents.
bool SaveCharts(const QString& folder) {
    // Holds the rendered reports until the function returns, so a picture has to be copied out of
    // it before then.
    QTemporaryDir run_folder;
    ReportPages pages({.output = run_folder.path().toStdString(),
                       .stylesheets = LV_GENERATED_XSL_DIR,
                       .chart_templates = LV_CHART_TEMPLATES_DIR,
                       .common_files = LV_COMMON_FILES_DIR},
                      " 1 ");
    // Has to come before the loop: with its template gone, TopImages yields the picture of a
    // missing template, which is saved as ChartError.png.
    pages.RemoveChartTemplate("TopImages");
    bool ok = true;
    // The first string is the report's id and also the name of its fixture document, the second
    // the name of the picture. TopUrls is read from TopUrls.xml, and its chart ends up as
    // ChartBar.png.
    for (const auto& [id, name] :
         {std::pair{"TopUrls", "ChartBar"}, std::pair{"TopScripts", "ChartTwoSeries"},
          std::pair{"TopMediaFiles", "ChartHorizontalBar"}, std::pair{"TopDownloads", "ChartPie"},
          std::pair{"TopImages", "ChartError"},
          // The charts whose templates hold a point per row (days, hours, weekdays, lengths).
          std::pair{"TotalsByDay", "ChartDays"}, std::pair{"TotalsByHour", "ChartHours"},
          std::pair{"BandwidthByHour", "ChartHoursHorizontal"},
          std::pair{"TotalsByDayOfWeek", "ChartWeekdays"},
          std::pair{"VisitsSummary", "ChartWeekdayBars"},
          std::pair{"VisitDurations", "ChartVisitDurations"},
          std::pair{"BandwidthByContentType", "ChartContentTypes"},
          // The charts of the referrer, search, visitor and browser reports.
          std::pair{"Referrers", "ChartReferrers"},
          std::pair{"SearchEngines", "ChartSearchEngines"},
          std::pair{"AllBrowserVersions", "ChartBrowserVersions"},
          std::pair{"OperatingSystemFamilies", "ChartOperatingSystemFamilies"},
          std::pair{"TopLevelDomains", "ChartTopLevelDomains"},
          std::pair{"UserAgentCategories", "ChartUserAgentCategories"},
          std::pair{"BrowsersByBrand", "ChartBrowsersByBrand"}}) {
        // Declared inside the loop, so the message of one chart is not printed again with the
        // next. What Render returns is dropped; success is judged by whether a picture could be
        // copied.
        std::string error;
        (void)pages.Render(id, std::string(LV_REPORT_FIXTURES_DIR) + "/" + id + ".xml", error);
        const QString path =
            folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
        // QFile::copy refuses to overwrite, so a picture from an earlier run would make the copy
        // fail. Removing it also means that an old picture cannot be mistaken for a new one.
        QFile::remove(path);
        const std::string picture = pages.HtmlPicture(id);
        // An empty path means there is no picture, and the copy is then skipped and counted as a
        // failure.
        const bool saved = !picture.empty() && QFile::copy(QString::fromStdString(picture), path);
        std::printf("%s %s %s\n", saved ? "saved" : "FAILED", path.toStdString().c_str(),
                    error.c_str());
        ok = saved && ok;
    }
    Globals::ReleaseSingletons();
    return ok;
}

// The technology table and the search definitions the program ships.
std::string ShippedConfig(const char* name) {
    return std::string(LV_CONFIG_DATA_DIR) + "/" + name;
}

// The site rules' windows: the File Types and Special Paths tabs shown as the properties dialog
// shows them, their dialogs, the technology pickers with two technologies ticked, and the
// internal referrer entered by hand.
bool SaveSiteRuleWindows(const QString& folder) {
    bool ok = true;
    ClsFileTypes file_types;
    (void)file_types.RestoreDefaults(true, "1 4", ShippedConfig("TechDefaults.XML"));
    // Made with new because SavePage takes the page over and deletes it. The list it points at
    // stays with this function and is used again for the dialog below.
    auto* file_types_tab = new UcFileTypes;
    file_types_tab->FileTypes = &file_types;
    file_types_tab->Init();
    // One group is closed and an entry of another is selected, so the picture shows both states.
    // This needs at least two top-level groups in the restored table, as topLevelItem returns null
    // past the last one.
    file_types_tab->ListMain()->topLevelItem(1)->setExpanded(false);
    file_types_tab->ListMain()->setCurrentItem(
        file_types_tab->ListMain()->topLevelItem(0)->child(1));
    ok = SavePage(file_types_tab, QStringLiteral("File Types"), folder, 600, 440) && ok;

    FormFileType file_type;
    // The dialog gets a plain pointer; the entry still belongs to file_types, which is declared
    // earlier and outlives the dialog.
    file_type.FileType = file_types.Item(1).get();
    file_type.Init();
    ok = Save(file_type, folder) && ok;

    ClsPathTypes paths;
    paths.Add(SamplePath("/cgi-bin/download.exe", 5));
    paths.Add(SamplePath("/shop/item*", 2));
    // The doubled backslash is C++ spelling. The rule itself holds /status\?check=*, with a single
    // backslash before the question mark.
    paths.Add(SamplePath("/status\\?check=*", 11));
    auto* paths_tab = new UcPathTypes;
    paths_tab->PathTypes = &paths;
    paths_tab->Init();
    paths_tab->ListMain()->setCurrentItem(paths_tab->ListMain()->topLevelItem(1));
    ok = SavePage(paths_tab, QStringLiteral("Special Paths"), folder, 600, 400) && ok;

    FormPathType path_type;
    path_type.PathType = paths.Item(1).get();
    path_type.Init();
    ok = Save(path_type, folder) && ok;

    FormTechFileTypes tech_file_types;
    tech_file_types.TechDefaultsPath = ShippedConfig("TechDefaults.XML");
    tech_file_types.Init();
    // Technologies 1 and 4 again, the same ids as in the "1 4" list the file types were restored
    // from.
    tech_file_types.SetTicked(1, true);
    tech_file_types.SetTicked(4, true);
    ok = Save(tech_file_types, folder) && ok;
    FormTechTrackers tech_trackers;
    tech_trackers.TechDefaultsPath = ShippedConfig("TechDefaults.XML");
    tech_trackers.Init();
    tech_trackers.SetTicked(4, true);
    tech_trackers.SetTicked(13, true);
    ok = Save(tech_trackers, folder) && ok;

    ClsInternalReferrer referrer;
    referrer.AutoCalc = false;
    referrer.SetHostName("example.com");
    referrer.SetUri("/~mysite/");
    FormInternalReferrerProperties form;
    form.InternalReferrer = &referrer;
    form.Init();
    // Fits the window to its size hint, and so comes after Init.
    form.adjustSize();
    return Save(form, folder) && ok;
}

// The search windows and the Options dialog on the definitions the program ships. The settings
// live in the script's private folders.
bool SaveSearchWindows(const QString& folder) {
    bool ok = true;
    Globals::ClearCurrentWebsite();
    // A reference into the settings singleton: do not use it after the ReleaseSingletons call that
    // ends this function.
    ClsSearchObjects& search = Globals::Settings()->SearchObjects();
    (void)search.LoadFrom(ShippedConfig("Search.xml"));
    // Follows the load, so that the check is made against the provider list just read from the
    // file.
    search.EnsureOtherProviderExists();

    // One dialog gives three pictures. The first has no suffix and shows the tab the dialog opens
    // on; the other two need a suffix, or they would overwrite it.
    FormOptions options;
    options.Init();
    options.SearchEnginesMain()->ListMain()->setCurrentRow(1);
    ok = Save(options, folder) && ok;
    options.TabMain()->setCurrentIndex(FormOptions::kTabDnsLookup);
    ok = Save(options, folder, QStringLiteral("-DnsLookup")) && ok;
    options.TabMain()->setCurrentIndex(FormOptions::kTabOtherOptions);
    ok = Save(options, folder, QStringLiteral("-OtherOptions")) && ok;

    auto* engines = new UcSearchEngines;
    engines->SearchObjects = &search;
    engines->Init();
    engines->ListMain()->setCurrentRow(0);
    ok = SavePage(engines, QStringLiteral("Search Engines"), folder, 560, 420) && ok;

    // A clone is edited, because the change to its query variables would otherwise reach the
    // shared definitions that the provider list further down is also given.
    auto google = search.Engines().ItemByIndex(1)->Clone();
    google->QueryVariables.SetAsJoinedString("q");
    FormSearchEngine engine;
    engine.Engine = google.get();
    engine.Providers = &search.Providers();
    engine.Init();
    // Sample parameters put straight into the list: the first belongs to the variable q set above,
    // the second to none of the engine's variables.
    engine.ListQueryVariables()->addItems({QStringLiteral("q=logvane"), QStringLiteral("hl=en")});
    ok = Save(engine, folder) && ok;

    auto directory = std::make_shared<ClsSearchEngine>();
    directory->SetParsingMethod(2);
    directory->PathPartIndex = 2;
    directory->PathPrefix = "/web/";
    FormAlternateMethodSettings alternate;
    alternate.Engine = directory.get();
    alternate.Init();
    // The three parts read as the path /web/photography/1, which begins with the prefix set above.
    alternate.ListPathParts()->addItems(
        {QStringLiteral("web"), QStringLiteral("photography"), QStringLiteral("1")});
    ok = Save(alternate, folder) && ok;

    // The two provider dialogs work on this copy, so the loaded definitions stay unchanged. It
    // owns the entry the second dialog points at and is declared before both, so it outlives them.
    auto providers = search.Providers().Clone();
    FormSearchProviders providers_form;
    providers_form.Providers = providers.get();
    providers_form.Engines = &search.Engines();
    providers_form.Init();
    providers_form.ListMain()->setCurrentRow(1);
    ok = Save(providers_form, folder) && ok;

    FormSearchProvider provider;
    provider.Provider = providers->ItemByIndex(2).get();
    provider.Init();
    ok = Save(provider, folder) && ok;
    Globals::ReleaseSingletons();
    return ok;
}

// The id decides both the test and its window, since the test makes its own editing form. The line
// is read into the test before the form gets it, so the window opens already filled. Declared
// first, the test outlives the form that points at it.
bool SaveTestForm(int test_id, const std::string& line, const QString& folder) {
    auto test = FilterTests::NewTestById(test_id);
    test->SetAsSingleLine(line);
    std::unique_ptr<ITestForm> form = test->EditForm();
    form->SetTest(test.get());
    form->Init();
    // ITestForm is an interface and Save wants a widget, so the cast goes across to the form's
    // QWidget side. A form that is not also a QWidget would give null here.
    return Save(*dynamic_cast<QWidget*>(form.get()), folder);
}

// Shows the window for a single pattern, not for a whole test. The test keeps its initial state
// and the pattern goes to the form, the other way round from SaveTestForm. prepare may fill in
// further controls; it runs after Init and before the picture.
bool SavePatternForm(int test_id, const std::string& pattern, const QString& folder,
                     const std::function<void(QWidget*)>& prepare = {}) {
    auto test = FilterTests::NewTestById(test_id);
    std::unique_ptr<ITestPatternForm> form = test->PatternForm();
    form->SetTest(test.get());
    form->SetAsString(pattern);
    form->Init();
    auto* window = dynamic_cast<QWidget*>(form.get());
    // The default is an empty std::function, and calling that would throw, hence the check.
    if (prepare) prepare(window);
    return Save(*window, folder);
}

}  // namespace

// Exits with 0 when everything was saved, 1 when something failed and 2 when the output folder is
// missing from the command line.
int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
    // before that. A value already in the environment wins, which allows a run on a real screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Checked after QApplication is built, because its constructor removes Qt's own options from
    // argc and argv. Counted earlier, an option such as -style could pass for the output folder.
    if (argc < 2) {
        std::fprintf(stderr, "usage: window-shots OUTPUT_FOLDER [PICKER_URL]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Creates missing parent folders as well and is content with a folder that already exists.
    // Saving a picture creates no folders, so this has to come first.
    QDir().mkpath(folder);
    Services::Replace(&Services::filter_host, FilterWindows::ProgramHost());
    bool ok = true;

    ClsFilter filter;
    filter.SetName("Shop visitors from partners");
    filter.SetAutoName(false);
    filter.SetComments("Visits that reached the shop from the partner sites.");
    // Tests are picked by id, and the same ids open the single windows below: 13 and 14 as whole
    // tests, 9, 18 and 20 as patterns.
    filter.Tests().ItemById(9)->SetAsSingleLine("/shop/");
    filter.Tests().ItemById(18)->SetAsSingleLine("http://partner.example.com/*");
    filter.Tests().ItemById(13)->SetAsSingleLine("2 5");
    filter.Tests().ItemById(14)->SetAsSingleLine("200 304");
    filter.Tests().ItemById(20)->SetAsSingleLine("www.example.com");
    FormFilter form_filter;
    form_filter.SetFilter(&filter);
    form_filter.UpdateUi(true);
    ok = Save(form_filter, folder) && ok;

    // A whole test takes several values separated by blanks: this line holds three, and "404 410
    // 500" below holds three as well. The pattern windows after these get one value apiece.
    ok = SaveTestForm(8, "/shop/* /checkout/*.asp /index.htm", folder) && ok;
    ok = SaveTestForm(14, "404 410 500", folder) && ok;
    ok = SaveTestForm(13, "2 5", folder) && ok;
    ok = SaveTestForm(21, "3 7", folder) && ok;
    ok = SaveTestForm(19, "3 6 18", folder) && ok;

    ok = SavePatternForm(2, "192.168.*", folder) && ok;
    ok = SavePatternForm(20, "www.example.com", folder) && ok;
    ok = SavePatternForm(8, "/shop/", folder) && ok;
    ok = SavePatternForm(18, "http://partner.example.com/", folder) && ok;
    // The static_cast is unchecked, so the id and the form class belong together: change one and
    // the other must follow. The sample address has two folder levels, /shop/ and /shop/books/,
    // and the pattern is the first of them.
    ok = SavePatternForm(9, "/shop/", folder,
                         [](QWidget* window) {
                             static_cast<FormPatternDirectory*>(window)->FillDirectoryLevels(
                                 "/shop/books/item.asp?id=5");
                         }) &&
         ok;
    // The sample address carries two parameters, id=5 and lang=en, and the pattern matches the
    // first. As above, the id has to fit the class in the cast.
    ok = SavePatternForm(11, "id=5", folder,
                         [](QWidget* window) {
                             static_cast<FormPatternQueryParam*>(window)->FillParameters(
                                 "/shop/item.asp?id=5&lang=en");
                         }) &&
         ok;

    // The drop is recorded in state that OleDnd keeps, and the form below is filled from
    // CurrentDroppedValue and LinkedTestId. Recording must therefore come first.
    OleDnd::RecordDrop(OleDnd::ReadDrop(
        {.text = {}, .urls = {"http://www.example.com/shop/books/item.asp?id=5"}, .files = {}}));
    FormSelectTest select;
    select.SetInitValue(OleDnd::CurrentDroppedValue);
    select.SetTestId(OleDnd::LinkedTestId);
    select.Init();
    ok = Save(select, folder) && ok;

    ClsFilters current;
    SampleLibrary(current);
    // A local variable, which is why SaveView hands the view back without a parent. The list it
    // points at is declared before it and so outlives it.
    UcFilters filters_view;
    filters_view.SetFilters(&current);
    ok = SaveView(filters_view, folder, 640, 400) && ok;
    ClsFilters library;
    SampleLibrary(library);
    UcFilterLibrary library_view;
    // The filters come from the list in memory; the path beside it names a file that does not
    // exist, so no real library is involved.
    library_view.SetFilters(&library, "/nonexistent/FilterLibrary.xml");
    library_view.ListFilters()->setCurrentItem(
        library_view.ListFilters()->topLevelItem(0)->child(0));
    ok = SaveView(library_view, folder, 640, 400) && ok;

    ok = SaveReportWindows(folder) && ok;
    ok = SaveProgressWindow(folder) && ok;
    ok = SaveCharts(folder) && ok;
    ok = SaveSiteRuleWindows(folder) && ok;
    ok = SaveSearchWindows(folder) && ok;
    // Ends with the engine's slot empty. The spam windows drawn by SaveSiteWindows bind the engine
    // again for themselves.
    ok = SaveRunWindows(folder) && ok;
    // Fits Save to the SaveWindow signature by supplying the folder. The reference is good because
    // the function is used here, while folder is in scope.
    const SaveWindow save_window = [&folder](QWidget& window, const QString& suffix) {
        return Save(window, folder, suffix);
    };
    ok = SaveSiteWindows(save_window) && ok;

    FormUrlBrowser picker;
    if (argc > 2) {
        // Waits for the page or for 10000 milliseconds, whichever comes first, so a server that
        // never answers delays the program by ten seconds and the picker is then drawn as it
        // stands. Both ways out are connected before Init is given the address. With wait as its
        // receiver, a timer still pending when the loop object is gone does nothing.
        QEventLoop wait;
        QObject::connect(&picker, &FormUrlBrowser::fetchFinished, &wait, &QEventLoop::quit);
        QTimer::singleShot(10000, &wait, &QEventLoop::quit);
        picker.Init(argv[2]);
        wait.exec();
    } else {
        picker.Init("");
    }
    ok = Save(picker, folder) && ok;
    return ok ? 0 : 1;
}
