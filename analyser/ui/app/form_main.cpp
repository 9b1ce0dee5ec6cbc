/*
 * Runs the main window: four views in a stack, chosen through a view bar and a menu kept in step,
 * and the opening, closing and creation of web sites. TryToOpenWebsite lends the site's log sets
 * and filters to the views, and CloseWebsite takes them back before the site is destroyed. A
 * report run goes from CreateButtonClicked through a timer to StartPendingRun, whose runner gets
 * this window as its IRunMainWindow. What the user can reach is worked out in ApplyEnabledState
 * from the site state and Busy(). Load follows construction, and ShutDown lets go of the shared
 * objects when the window closes.
 */
#include "analyser/ui/app/form_main.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "analyser/app/single_instance.h"
#include "analyser/ui/app/app_menus.h"
#include "analyser/ui/app/form_websites.h"
#include "analyser/ui/app/main_window_dialogs.h"
#include "analyser/ui/app/ole_dnd_main.h"
#include "analyser/ui/app/uc_existing_reports.h"
#include "analyser/app/website_creation.h"
#include "analyser/common/help.h"
#include "analyser/common/i_engine.h"
#include "analyser/common/launch_count.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/time_zones/time_zones.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/ui/filters/uc_filter_library.h"
#include "analyser/logs/spam_mgr.h"
#include "analyser/ui/logs/tarvex_ui.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/run/cls_runner.h"
#include "analyser/run/elapsed_time.h"
#include "analyser/ui/run/form_running.h"
#include "analyser/ui/run/uc_new_report.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_singletons.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/site/site_reports.h"
#include "analyser/widgets/drop_hook.h"
#include "analyser/widgets/form_parts.h"
#include "analyser/widgets/help_topics.h"
#include "analyser/widgets/screen_pointer.h"
#include "analyser/widgets/utils_widgets.h"
#include "analyser/widgets/win_api_widgets.h"

namespace {

// Views are numbered from 1, while the tables and the stack count from 0, so view 3 sits at index
// 2. All of them have to keep the same order.
constexpr int kViews = 4;
// Time a window manager takes to report the frame it added to a window just mapped.
constexpr int kFrameKnownMs = 200;

// One row supplies a view's button, menu item, shortcut and help page. The captions are stored
// untranslated and go through tr() where they are used.
struct ViewRow {
    const char* bar_caption;
    const char* tooltip;
    const char* menu_caption;
    Qt::Key key;
    const char* help_page;  // F1 on the view (the New Report Set view's tabs name their own)
};

// The views in view-bar order (index 0 is view 1).
constexpr std::array<ViewRow, kViews> kViewRows = {{
    {.bar_caption = "New Report Set",
     .tooltip = "Create a New Report",
     .menu_caption = "&New Report",
     .key = Qt::Key_F1,
     .help_page = "UcNewReport"},
    {.bar_caption = "Existing Report Sets",
     .tooltip = "Open and Manage Previously Generated Reports",
     .menu_caption = "&Existing Reports",
     .key = Qt::Key_F2,
     .help_page = "UcExistingReports"},
    {.bar_caption = "Log Files",
     .tooltip = "Manage Log Files",
     .menu_caption = "&Log Files",
     .key = Qt::Key_F3,
     .help_page = "UcLogFiles"},
    {.bar_caption = "Filter Library",
     .tooltip = "Manage Global Filters",
     .menu_caption = "&Filter Library",
     .key = Qt::Key_F4,
     .help_page = "UcFilterLibrary"},
}};

// A sheet of paper with its corner folded, at x, y.
void DrawSheet(QPainter& painter, int x, int y) {
    const QPolygon sheet({QPoint(x, y), QPoint(x + 14, y), QPoint(x + 20, y + 6),
                          QPoint(x + 20, y + 26), QPoint(x, y + 26)});
    painter.setBrush(Qt::white);
    painter.drawPolygon(sheet);
    for (int line = 0; line < 4; ++line)
        painter.drawLine(x + 4, y + 10 + 4 * line, x + 16, y + 10 + 4 * line);
}

// The view bar's pictures, drawn so that no image file is needed: a new sheet, a pile of
// sheets, a log's lines and a funnel.
QIcon ViewIcon(int view) {
    // The size matches the view bar's icon size, so the picture is not scaled. The fill is needed
    // because a new QPixmap starts with undefined contents.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x30, 0x40, 0x60), 1.5));
    switch (view) {
        case 1:
            DrawSheet(painter, 5, 3);
            painter.setPen(QPen(QColor(0x20, 0x90, 0x30), 3));
            painter.drawLine(20, 24, 30, 24);
            painter.drawLine(25, 19, 25, 29);
            break;
        case 2:
            DrawSheet(painter, 10, 1);
            DrawSheet(painter, 6, 5);
            break;
        case 3:
            painter.setBrush(QColor(0xf0, 0xf0, 0xe0));
            painter.drawRect(4, 4, 24, 24);
            painter.setPen(QPen(QColor(0x1f, 0x5f, 0x9f), 2));
            // Five lines at y = 9, 13, 17, 21 and 25, ending in turn at x = 24 and x = 18, which
            // gives the uneven right edge of text.
            for (int line = 0; line < 5; ++line)
                painter.drawLine(8, 9 + 4 * line, line % 2 == 0 ? 24 : 18, 9 + 4 * line);
            break;
        default:
            painter.setBrush(QColor(0x1f, 0x5f, 0x9f));
            painter.drawPolygon(QPolygon({QPoint(3, 5), QPoint(29, 5), QPoint(19, 17),
                                          QPoint(19, 28), QPoint(13, 25), QPoint(13, 17)}));
            break;
    }
    return QIcon(pixmap);
}

bool ValidView(int view) {
    return view >= 1 && view <= kViews;
}

IMainWindowDialogs& Dialogs() {
    return MainWindowDialogs::Current();
}

}  // namespace

// What the drop handling asks of the main window.
class FormMain::DropHost final : public IMainDropHost {
public:
    explicit DropHost(FormMain& main) : main_(main) {}
    std::int32_t CurrentView() const override { return main_.CurrentView(); }
    bool SiteOpen() const override { return Globals::CurrentWebsite() != nullptr; }
    void ArmNewReportDrop() override { main_.new_report_->EnableDndTimer(); }

private:
    FormMain& main_;
};

FormMain::FormMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QString::fromUtf8(kProgramTitle));
    setAcceptDrops(true);
    // Has to come before BuildViews, which puts this object's widget into the stack. The Build
    // steps in turn have to be done before ShowView or SetAppState touches the items they create.
    log_files_ = Dialogs().NewLogFilesView();
    BuildViews();
    BuildViewBar();
    BuildMenus();
    BuildStatusBar();
    BuildTimers();
    elapsed_seconds_ = [] { return ElapsedTime::Instance().ElapsedSeconds(); };
    // The run is held as a callable, so StartPendingRun does not depend on how it is carried out.
    // The run window is made at the first run and reused; the runner is replaced at each run and
    // stays alive after DoRun until the next one.
    run_function_ = [this](ClsLogSets* log_sets, std::shared_ptr<ClsRunSettings> run,
                           IRunMainWindow& main_window) {
        if (!form_running_) form_running_ = std::make_unique<FormRunning>();
        runner_ = std::make_unique<ClsRunner>(*form_running_, main_window);
        runner_->LogSets = log_sets;
        runner_->RunSettings = std::move(run);
        runner_->DoRun();
    };
    // The one drop path: drags over the window reach DropHook (event()), whose handler, like
    // the filter windows' view of the main window, is the drop handling's once the program
    // attaches it (ProgramDrops).
    drop_host_ = std::make_unique<DropHost>(*this);
    // The drop handling keeps to the host and the two timers of this window, so the host is made
    // first, and the destructor lets the drop handling go before anything else.
    drops_ = std::make_unique<MainWindowDrops>(*drop_host_, timer_dnd_, timer_dnd_action_);
    // The client area holds the view bar, the views and the status bar; the menu bar is above it.
    // A view whose controls need more room widens the window.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    for (int view = kNewReport; view <= kFilterLibrary; ++view) ShowView(view, false);
}

FormMain::~FormMain() {
    // Goes first because the drop handling works through the host, which reaches into this window
    // and its views.
    drops_.reset();
    // The views hold the open site's objects; they go before it.
    if (filter_library_ != nullptr) filter_library_->SetFilters(nullptr);
    log_files_->SetLogSets(nullptr);
}

void FormMain::BuildViews() {
    stack_ = new QStackedWidget(this);
    stack_->setObjectName(QStringLiteral("ShapeMain"));
    new_report_ = new UcNewReport(stack_);
    new_report_->setObjectName(QStringLiteral("NewReportMain"));
    existing_reports_ = new UcExistingReports(stack_);
    existing_reports_->setObjectName(QStringLiteral("ExistingReportsMain"));
    log_files_widget_ = log_files_->Widget();
    log_files_widget_->setObjectName(QStringLiteral("LogFilesMain"));
    // The Log Files view knows nothing of the other views and reports through these callbacks. An
    // empty status text removes the message, which brings the status panels back into sight.
    log_files_->SetEvents({
        .date_range_selected = [this](const LvDate::Date& first,
                                      const LvDate::Date& last) { TakeDateRange(first, last); },
        .please_update_calendar = [this] { new_report_->RedrawCalendar(); },
        .busy_changed = [this](bool busy) { SetLogSetsBusy(busy); },
        .status_text =
            [this](const std::string& text) {
                if (text.empty())
                    statusBar()->clearMessage();
                else
                    statusBar()->showMessage(FormParts::Q(text));
            },
    });
    filter_library_ = new UcFilterLibrary(stack_);
    filter_library_->setObjectName(QStringLiteral("FilterLibraryMain"));
    // The position here decides both the stack index and the help page, so the array has to follow
    // kViewRows and the view numbers.
    const std::array<QWidget*, kViews> views = {new_report_, existing_reports_, log_files_widget_,
                                                filter_library_};
    for (std::size_t view = 0; view < views.size(); ++view) {
        HelpTopics::SetPage(views[view], kViewRows[view].help_page);
        stack_->addWidget(views[view]);
    }
    setCentralWidget(stack_);

    connect(new_report_, &UcNewReport::dialogAboutToShow, this, &FormMain::CenterOverMe);
    connect(
        new_report_, &UcNewReport::createButtonClicked, this,
        [this](std::shared_ptr<ClsRunSettings> run) { (void)CreateButtonClicked(std::move(run)); });
    connect(existing_reports_, &UcExistingReports::dialogAboutToShow, this,
            &FormMain::CenterOverMe);
    connect(existing_reports_, &UcExistingReports::dateRangeSelected, this,
            [this](LvDate::Date first, LvDate::Date last) { TakeDateRange(first, last); });
    connect(existing_reports_, &UcExistingReports::formEnableRequested, this,
            [this](bool enabled) { setEnabled(enabled); });
    connect(filter_library_, &UcFilterLibrary::editorLoaded, this, &FormMain::CenterOverMe);
    connect(
        filter_library_, &UcFilterLibrary::filterUseRequested, this,
        [this](std::shared_ptr<ClsFilter> filter) { new_report_->AddFilter(std::move(filter)); });
}

void FormMain::BuildViewBar() {
    list_views_ = new QToolBar(tr("View"), this);
    list_views_->setObjectName(QStringLiteral("ListViews"));
    list_views_->setOrientation(Qt::Vertical);
    list_views_->setMovable(false);
    list_views_->setFloatable(false);
    list_views_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    list_views_->setIconSize(QSize(32, 32));
    list_views_->setContextMenuPolicy(Qt::PreventContextMenu);
    list_views_->setFixedWidth(136);
    view_bar_header_ = new QLabel(tr("View"), list_views_);
    view_bar_header_->setAlignment(Qt::AlignCenter);
    view_bar_header_->setFrameShape(QFrame::StyledPanel);
    view_bar_header_->setMinimumWidth(130);
    list_views_->addWidget(view_bar_header_);
    auto* group = new QActionGroup(this);
    for (int view = kNewReport; view <= kFilterLibrary; ++view) {
        const ViewRow& row = kViewRows[static_cast<std::size_t>(view - 1)];
        QAction* item = list_views_->addAction(ViewIcon(view), tr(row.bar_caption));
        item->setToolTip(tr(row.tooltip));
        item->setCheckable(true);
        group->addAction(item);
        // Connected to triggered, which a user's click emits and setChecked does not. With
        // toggled, the setChecked calls in ShowView would call SelectView again from within
        // itself.
        connect(item, &QAction::triggered, this, [this, view] { SelectView(view); });
        view_bar_items_[static_cast<std::size_t>(view - 1)] = item;
        if (QWidget* button = list_views_->widgetForAction(item)) button->setMinimumWidth(130);
    }
    addToolBar(Qt::LeftToolBarArea, list_views_);
}

void FormMain::BuildMenus() {
    menu_website_ = menuBar()->addMenu(tr("&Web Site"));
    menu_website_->setObjectName(QStringLiteral("MenuWebsite"));
    item_new_ = menu_website_->addAction(tr("&New..."), QKeySequence(Qt::CTRL | Qt::Key_N), this,
                                         &FormMain::ItemWebsiteNew);
    item_open_ = menu_website_->addAction(tr("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O), this,
                                          &FormMain::ItemWebsiteOpen);
    item_close_ = menu_website_->addAction(tr("&Close"), QKeySequence(Qt::CTRL | Qt::Key_W), this,
                                           &FormMain::ItemWebsiteClose);
    item_delete_ = menu_website_->addAction(tr("&Delete..."), this, &FormMain::ItemWebsiteDelete);
    menu_website_->addSeparator();
    item_properties_ =
        menu_website_->addAction(tr("P&roperties..."), this, &FormMain::ItemWebsiteProperties);
    menu_website_->addSeparator();
    // Exit goes through close() and so through closeEvent, which refuses while a run or a re-scan
    // is going on.
    menu_website_->addAction(tr("E&xit Logvane 2006"), this, &QWidget::close);

    menu_view_ = menuBar()->addMenu(tr("&View"));
    menu_view_->setObjectName(QStringLiteral("MenuView"));
    auto* group = new QActionGroup(this);
    for (int view = kNewReport; view <= kFilterLibrary; ++view) {
        const ViewRow& row = kViewRows[static_cast<std::size_t>(view - 1)];
        QAction* item = menu_view_->addAction(tr(row.menu_caption));
        // Ctrl is added to the row's key, so Log Files opens with Ctrl+F3 and plain F1 stays free
        // for help.
        item->setShortcut(QKeySequence(Qt::CTRL | row.key));
        item->setCheckable(true);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, view] { SelectView(view); });
        view_menu_items_[static_cast<std::size_t>(view - 1)] = item;
    }

    // The Tools, Links and Help items come from the features that own them.
    menu_tools_ = menuBar()->addMenu(tr("&Tools"));
    menu_tools_->setObjectName(QStringLiteral("MenuTools"));
    menu_links_ = menuBar()->addMenu(tr("Lin&ks"));
    menu_links_->setObjectName(QStringLiteral("MenuLinks"));
    menu_help_ = menuBar()->addMenu(tr("&Help"));
    menu_help_->setObjectName(QStringLiteral("MenuHelp"));
    Dialogs().AddMenuItems(this, menu_tools_, menu_links_, menu_help_);
    // The separator is added only below items that a feature has put there, so the menu does not
    // begin with one.
    if (!menu_help_->isEmpty()) menu_help_->addSeparator();
    menu_help_->addAction(tr("&About Logvane 2006"), this, [this] { AppMenus::ShowAbout(this); })
        ->setObjectName(QStringLiteral("ItemHelpAbout"));
}

void FormMain::BuildStatusBar() {
    for (std::size_t panel = 0; panel < status_panels_.size(); ++panel) {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(panel + 1));
        status_panels_[panel] = label;
        // Panels added with addWidget are covered while showMessage shows a text and return after
        // clearMessage. The first panel, for memory, gets 3 parts of the spare width; the elapsed
        // time and the site id get 2 each.
        statusBar()->addWidget(label, panel == 0 ? 3 : 2);
    }
    status_panels_[2]->setToolTip(tr("Shows the ID for the currently-open website"));
    statusBar()->setObjectName(QStringLiteral("StatusBarMain"));
    statusBar()->setSizeGripEnabled(false);
}

void FormMain::BuildTimers() {
    const auto arm = [](QTimer& timer, int interval, bool single_shot) {
        timer.setInterval(interval);
        timer.setSingleShot(single_shot);
    };
    // The timers are only set up here. The run timer is started by CreateButtonClicked, the memory
    // and update timers by Load, and the welcome timer by event() at the window's first
    // activation. The memory timer alone repeats.
    arm(timer_run_, 10, true);
    arm(timer_memory_, 1000, false);
    arm(timer_welcome_, AppMenus::kWelcomeTimerMs, true);
    arm(timer_wise_update_, AppMenus::kUpdaterTimerMs, true);
    connect(&timer_run_, &QTimer::timeout, this, &FormMain::StartPendingRun);
    connect(&timer_memory_, &QTimer::timeout, this, &FormMain::UpdateMemoryInfo);
    connect(&timer_welcome_, &QTimer::timeout, this,
            [] { AppMenus::WelcomeTimerJob(Globals::CurrentWebsite() != nullptr); });
    connect(&timer_wise_update_, &QTimer::timeout, this, [] { AppMenus::UpdaterTimerJob(); });
}

// View 2 is at index 1. A number outside 1 to 4 gives null, which callers passing an unchecked
// number have to test for.
QAction* FormMain::ViewBarItem(int view) const {
    return ValidView(view) ? view_bar_items_[static_cast<std::size_t>(view - 1)] : nullptr;
}

QAction* FormMain::ViewMenuItem(int view) const {
    return ValidView(view) ? view_menu_items_[static_cast<std::size_t>(view - 1)] : nullptr;
}

QLabel* FormMain::StatusPanel(int panel) const {
    return panel >= 1 && panel <= 3 ? status_panels_[static_cast<std::size_t>(panel - 1)] : nullptr;
}

void FormMain::Load() {
    (void)LaunchCount::IncrementLaunchCount();
    // The window is moved onto a monitor here only if no stored position could be restored.
    // place_pending_ makes the first showEvent check the place again, once there is a frame.
    if (!Utils::RestoreFormPosition(this, kPositionValue)) WinApi::MoveFormOntoMonitor(this, this);
    place_pending_ = true;
    Init();
    SelectView(kNewReport);
    // Merely noted here: the welcome timer waits until the window has been activated, so its delay
    // does not run out during start-up.
    show_welcome_ = AppMenus::WelcomeDue();
    timer_memory_.start();
    timer_wise_update_.start();
    UpdateMemoryInfo();
}

void FormMain::Init() {
    Globals::ClearCurrentWebsite();
    TimeZones::Init();
    if (ClsSettings* settings = Globals::Settings())
        SpamMgr::InitSpam(settings->Path_SpamCacheFile());
    ReloadLastWebsite();
}

void FormMain::ListenForOtherCopies(SingleInstance& instance) {
    instance_ = &instance;
    // A negative socket means there is nothing to listen on, and the window works without the
    // notifier. The instance is kept by pointer and has to outlive the notifier that uses it.
    if (instance.ListeningSocket() < 0) return;
    instance_notifier_ =
        new QSocketNotifier(instance.ListeningSocket(), QSocketNotifier::Read, this);
    connect(instance_notifier_, &QSocketNotifier::activated, this, [this] {
        // The message has to be taken even if it is then ignored, because the notifier fires again
        // as long as unread data waits on the socket.
        const auto message = instance_->TakeMessage();
        if (!message || *message != SingleInstance::kActivate) return;
        if (isMinimized()) showNormal();
        show();
        raise();
        activateWindow();
    });
}

bool FormMain::event(QEvent* event) {
    const QEvent::Type type = event->type();
    // The flag is cleared at the first activation, so coming back to the window later does not
    // start the welcome timer again.
    if (type == QEvent::WindowActivate && show_welcome_) {
        show_welcome_ = false;
        timer_welcome_.start();
    }
    // Drags over the window, its view bar, status bar and views without drop handling of their
    // own go to the program's drop handlers (a drag-enter event is a drag-move event).
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        // The second argument tells a real drop from a drag passing over. Either way the event
        // counts as handled, so the base class does not see it; ignore() is what shows the user
        // that the data is refused.
        if (DropHook::Offer(drop->mimeData(), type == QEvent::Drop))
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    return QMainWindow::event(event);
}

void FormMain::SetAppState(int state) {
    if (state != kStateSiteOpen && state != kStateNoSite) return;
    app_state_ = state;
    ApplyAppState();
}

void FormMain::ApplyAppState() {
    const ClsWebsite* site = Globals::CurrentWebsite();
    // Closing a site resets the title here. Opening one leaves the title to UpdateUi, which
    // TryToOpenWebsite calls after the state is set.
    if (app_state_ == kStateNoSite) SetCaption({});
    status_panels_[2]->setText(
        app_state_ == kStateSiteOpen && site != nullptr ? FormParts::Q(site->Id()) : QString());
    ApplyEnabledState();
}

// Works out each control from the state afresh, so it can be called after any change. With a site
// open and a run going, open is true and idle false: the views, the Web Site menu and the Tools
// menu are off, and the end of the run brings them back.
void FormMain::ApplyEnabledState() {
    const bool open = app_state_ == kStateSiteOpen;
    const bool idle = !Busy();
    const bool views = open && idle;
    EnableViewBar(views);
    new_report_->SetViewEnabled(views);
    existing_reports_->SetViewEnabled(views);
    filter_library_->SetViewEnabled(views);
    // The Log Files view too, during its own re-scan: a second Re-scan would enter the scan.
    log_files_->SetViewEnabled(views);
    menu_website_->setEnabled(idle);
    // The Tools windows reach the engine's spam list, the settings and the unzipped logs that a
    // run or a re-scan is reading.
    menu_tools_->setEnabled(idle);
    item_new_->setEnabled(true);
    item_open_->setEnabled(true);
    item_delete_->setEnabled(true);
    item_close_->setEnabled(open);
    item_properties_->setEnabled(open);
}

// The flag has to change before the call, since Busy() is read again there.
void FormMain::SetLogSetsBusy(bool busy) {
    log_sets_busy_ = busy;
    ApplyEnabledState();
}

void FormMain::EnableViewBar(bool enabled) {
    menu_view_->setEnabled(enabled);
    view_bar_header_->setEnabled(enabled);
    for (int view = kNewReport; view <= kFilterLibrary; ++view) {
        ViewBarItem(view)->setEnabled(enabled);
        ViewMenuItem(view)->setEnabled(enabled);
    }
}

// A blank name leaves the program title alone; " Shop " gives "Shop - " and the title. The trimmed
// text is a view into name, so it must not be kept beyond this call.
void FormMain::SetCaption(const std::string& name) {
    const std::string_view trimmed = TextCodec::TrimBlanks(name);
    setWindowTitle(trimmed.empty() ? QString::fromUtf8(kProgramTitle)
                                   : FormParts::Q(trimmed) + QStringLiteral(" - ") +
                                         QString::fromUtf8(kProgramTitle));
}

void FormMain::UpdateUi() {
    const ClsWebsite* site = Globals::CurrentWebsite();
    SetCaption(site != nullptr ? site->Title : std::string());
}

// Keeps the stack, the view bar, the menu mark and current_view_ in step, so views have to be
// changed through here. An invalid number changes nothing.
void FormMain::SelectView(int view) {
    if (!ValidView(view)) return;
    ShowView(current_view_, false);
    ShowView(view, true);
    SetMenuRadio(view);
    current_view_ = view;
    // Remembers where to return after a run. Going from Log Files (3) to Filter Library (4) leaves
    // 3 here, and StartPendingRun then goes back to Log Files.
    if (view != kFilterLibrary) last_work_view_ = view;
}

void FormMain::ShowView(int view, bool show) {
    if (!ValidView(view)) return;
    ViewBarItem(view)->setChecked(show);
    if (show) stack_->setCurrentIndex(view - 1);
}

void FormMain::SetMenuRadio(int view) {
    if (QAction* item = ViewMenuItem(view)) item->setChecked(true);
}

void FormMain::TakeDateRange(const LvDate::Date& first, const LvDate::Date& last) {
    new_report_->SelectDateRange(first, last);
    SelectView(kNewReport);
}

void FormMain::CenterOverMe(QWidget* dialog) const {
    if (dialog == nullptr) return;
    // A dialog that chose its opening size keeps it; the others take the size their content asks.
    if (!dialog->testAttribute(Qt::WA_Resized)) dialog->adjustSize();
    AppMenus::CentreOver(this, dialog);
}

// Loads the site and hands its parts to the views. A false result means that no site is open
// afterwards: on failure the site that was open before is closed as well.
bool FormMain::TryToOpenWebsite(const std::string& id, bool select_view) {
    const BusyPointer busy;
    ClsSingletons* singletons = Globals::Singletons();
    std::unique_ptr<ClsWebsite> site =
        singletons != nullptr ? singletons->OpenWebsiteBySubfolderBaseExt(id) : nullptr;
    if (!site) {
        CloseWebsite();
        return false;
    }
    // The old site is closed only once the new one has loaded. It has to happen before the new id
    // is stored further down, since CloseWebsite resets the remembered id.
    if (Globals::CurrentWebsite() != nullptr) CloseWebsite();
    Globals::SetCurrentWebsite(std::move(site));
    ClsWebsite& open = *Globals::CurrentWebsite();
    log_sets_ = &open.LogSets();
    // A re-scan of the log folders keeps the window responsive.
    (void)log_sets_->LogSetsUpdateProgress.Subscribe(
        [](const std::string&, std::int32_t, std::int32_t, std::int32_t) {
            // This lets clicks and keys through in the middle of a scan, so the controls that
            // could disturb it have to be disabled while it runs.
            QApplication::processEvents();
        });
    log_files_->SetLogSets(log_sets_);
    log_files_->UpdateUi();
    filter_library_->SetFilters(&open.FilterLibrary);
    filter_library_->UpdateUi();
    existing_reports_->UpdateUi();
    new_report_->InitListDateRanges();
    // Set after the views have received the site's data, because this is what enables them.
    SetAppState(kStateSiteOpen);
    UpdateUi();
    if (select_view) SelectView(kNewReport);
    if (ClsSettings* settings = Globals::Settings()) settings->SetLastWebsiteId(open.Id());
    // A download log set the client has no data source for (the New Web Site wizard's, or one
    // made before the client knew it) is registered now: a download of it would fail.
    (void)TarvexUi::RegisterMissingSources(open);
    return true;
}

void FormMain::ReloadLastWebsite() {
    ClsSettings* settings = Globals::Settings();
    (void)TryToOpenWebsite(settings != nullptr ? settings->LastWebsiteId() : std::string(), true);
    UpdateUi();
}

// Can be called with no site open; the steps then merely repeat the empty state. Views, log_sets_
// and state are cleared together, so no pointer into the old site is left behind.
void FormMain::CloseWebsite() {
    if (ClsWebsite* site = Globals::CurrentWebsite()) site->CloseWebsiteDoesNothing();
    // The views let go of the site's objects before it goes.
    filter_library_->SetFilters(nullptr);
    log_sets_ = nullptr;
    log_files_->SetLogSets(nullptr);
    log_files_->UpdateUi();
    // The program-wide holder took the site over by move in TryToOpenWebsite, so this call ends
    // its life. Pointers into it have to be cleared above this line.
    Globals::SetCurrentWebsite(nullptr);
    if (ClsSettings* settings = Globals::Settings()) settings->SetLastWebsiteId("");
    SetAppState(kStateNoSite);
}

void FormMain::ItemWebsiteNew() {
    if (Busy()) return;
    const std::optional<WizardAnswers> answers = Dialogs().ShowNewSiteWizard(this);
    if (!answers) return;
    (void)CreateWebsite(*answers);
}

// Works in two stages: the folders are made first, and the site itself only if they are ready.
// Returns the new id, or empty text if nothing was created. The id is also returned when the site
// exists but could not be opened.
std::string FormMain::CreateWebsite(const WizardAnswers& answers) {
    ClsSettings* settings = Globals::Settings();
    if (settings == nullptr) return {};
    // The wizard is gone and no window may be active yet: the boxes open over this one.
    const WinApi::BoxOwner over(this);
    WebsiteCreation::Outcome outcome = WebsiteCreation::MakeFolders(answers);
    if (outcome.kind == WebsiteCreation::Outcome::Kind::FoldersReady) {
        (void)UiHooks::MessageBox(
            "Logvane will now create the new web site using the values that you have provided. "
            "This may take a few moments; please wait until the web site has been created before "
            "doing any other work in Logvane.",
            MsgButtons::Ok, MsgIcon::Information);
        // Lives for this block alone, so the message boxes that follow appear with the normal
        // pointer.
        const BusyPointer busy;
        outcome = WebsiteCreation::Create(answers, *settings);
    }
    if (outcome.kind == WebsiteCreation::Outcome::Kind::Created) {
        (void)UiHooks::MessageBox("Your web site was successfully created.", MsgButtons::Ok,
                                  MsgIcon::Information);
    } else {
        (void)UiHooks::MessageBox(WebsiteCreation::FailureMessage(outcome, answers), MsgButtons::Ok,
                                  MsgIcon::Critical);
        return {};
    }
    if (!TryToOpenWebsite(outcome.id, false)) {
        (void)UiHooks::MessageBox(
            "Your web site was successfully created but it could not be opened.", MsgButtons::Ok,
            MsgIcon::Critical);
        return outcome.id;
    }
    (void)SiteReports::UpdateLibraryToC(*Globals::CurrentWebsite());
    SelectView(kLogFiles);
    ShowNewWebsiteHint();
    return outcome.id;
}

void FormMain::ShowNewWebsiteHint() {
    (void)UiHooks::MessageBox(
        "You have successfully defined the basic properties of your web site.\n\nIf you look at "
        "the View pane along the left-hand side of the window, you'll notice that Logvane has "
        "automatically switched to the Log Files view. (This is where you can see and manage the "
        "log files for your web site.) You should now click the Re-scan Folder button at the "
        "bottom of the window to force Logvane to scan the log files in this folder.\n\nAfter you "
        "have scanned the web site's log files for the first time, you can return to the New "
        "Report Set view and run your first report.",
        MsgButtons::Ok, MsgIcon::Information, "BnLv2006-NewWebsiteDefined");
}

// Serves both site lists, which need only share the member names used here. WebsiteId carries the
// open site's id in and the choice out; it is set before Init and read before UnInit.
template <typename Dialog>
int FormMain::ShowWebsiteList(Dialog& dialog, std::string& chosen_id) {
    const ClsWebsite* site = Globals::CurrentWebsite();
    dialog.WebsiteId = site != nullptr ? site->Id() : std::string();
    dialog.Init();
    CenterOverMe(&dialog);
    const int result = dialog.ShowModal();
    chosen_id = dialog.WebsiteId;
    dialog.UnInit();
    return result;
}

void FormMain::ItemWebsiteOpen() {
    if (Busy()) return;
    FormWebsites dialog(this);
    std::string id;
    // The test stops at a cancelled dialog without trying to open anything. Only a chosen site
    // that failed to open gets past it, and by then TryToOpenWebsite has closed the previous site.
    if (ShowWebsiteList(dialog, id) != ModalForm::kOk || TryToOpenWebsite(id, true)) return;
    // Removed or damaged since the list was read: the user is told; the list is read afresh next
    // time, so the site is no longer offered once its folder is gone.
    const ClsSettings* settings = Globals::Settings();
    (void)UiHooks::MessageBox(
        "The web site " + id + " could not be opened. Its folder may have been removed:\n\n" +
            (settings != nullptr ? settings->Path_WebsitesFolderWithSlash() : std::string()) + id,
        MsgButtons::Ok, MsgIcon::Exclamation);
}

void FormMain::ItemWebsiteDelete() {
    if (Busy()) return;
    // The dialog deletes by itself and refuses the open site; nothing follows here.
    FormDeleteWebsites dialog(this);
    std::string id;
    (void)ShowWebsiteList(dialog, id);
}

void FormMain::ItemWebsiteProperties() {
    ClsWebsite* site = Globals::CurrentWebsite();
    if (site == nullptr || Busy()) return;
    // Read before the dialog, because OK changes this same site object and the old value would be
    // gone. A difference afterwards means the date ranges have to be built again.
    const std::int16_t q1_month = site->Q1Month();
    // The dialog edits a clone; on OK the site takes the clone over and saves itself there.
    if (!Dialogs().EditWebsiteProperties(this, *site)) return;
    (void)site->WriteReportsHtmCommonFiles();
    if (site->Q1Month() != q1_month) new_report_->InitListDateRanges();
    SetCaption(site->Title);
}

// Only stores the run and starts the timer; the work begins from the event loop after the click
// handler has returned. True therefore means accepted, not finished. The run button and other
// callers get false while a run is going on.
bool FormMain::CreateButtonClicked(std::shared_ptr<ClsRunSettings> run) {
    if (RunInProgress()) {
        (void)UiHooks::MessageBox(
            "A report set is being created. Please wait until it is done before you start "
            "another one.",
            MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    }
    pending_run_ = std::move(run);
    timer_run_.start();
    return true;
}

void FormMain::StartPendingRun() {
    timer_run_.stop();
    if (!pending_run_ || run_in_progress_) return;
    // Set before the controls are updated, so that they see a busy window, and kept until the run
    // function returns. It also stops a second entry from events handled during the run.
    run_in_progress_ = true;
    ApplyEnabledState();
    // Moved out, so pending_run_ is empty during the run and a later timer tick does not start the
    // same run again.
    std::shared_ptr<ClsRunSettings> run = std::move(pending_run_);
    // Returns when the run is over; the lines below count on that to clear the flag and give the
    // controls back.
    run_function_(log_sets_, std::move(run), *this);
    run_in_progress_ = false;
    ApplyEnabledState();
    SelectView(last_work_view_);
}

// Part of the interface handed to the runner. The views are refreshed from here because a run can
// change what they list, and the elapsed time is read at this moment.
void FormMain::RunCompleted() {
    existing_reports_->UpdateUi();
    filter_library_->UpdateUi();
    SetDuration(elapsed_seconds_());
}

// Before the window is shown its frame is unknown, and the placement above counts the client area
// alone: a window stored partly off screen came back with its status bar below the screen. The
// window manager adds the title bar and borders once the window is mapped; the frame is put back
// inside the screen then, and once more when a window manager reports its frame late.
void FormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Load sets the flag, so later shows, such as after hiding, keep the place the window has.
    if (!place_pending_) return;
    place_pending_ = false;
    WinApi::MoveFormOntoMonitor(this, this);
    QTimer::singleShot(kFrameKnownMs, this, [this] { WinApi::MoveFormOntoMonitor(this, this); });
}

void FormMain::SetVisible(bool visible) {
    if (!visible) {
        // Saved only while the window is visible, so a second call to hide does not replace the
        // good geometry with that of a hidden window.
        if (isVisible()) geometry_before_hiding_ = saveGeometry();
        hide();
        return;
    }
    show();
    if (geometry_before_hiding_.isEmpty()) return;
    // Once mapped again, the window manager places the window afresh (under X11 it came back
    // offset by its own position, while Qt still held the old one): the saved place is put back
    // after that, through a real move, since a move to the place Qt believes in does nothing.
    QTimer::singleShot(0, this, [this, geometry = geometry_before_hiding_] {
        (void)restoreGeometry(geometry);
        // One pixel to the right and back: the first move differs from the place Qt holds, so both
        // requests reach the window manager.
        const QPoint place = pos();
        move(place + QPoint(1, 0));
        move(place);
    });
    geometry_before_hiding_.clear();
}

void FormMain::HandleListLogsRefill() {
    if (ListLogsNeedsRefill) log_files_->ListLogs_Fill();
}

// Gives hours, minutes and seconds: 3725 becomes 01:02:05, from 3725 / 3600 = 1, 62 % 60 = 2 and
// 3725 % 60 = 5. Two digits are a minimum, so 360000 gives 100:00:00. Negative input counts as 0.
QString FormMain::DurationText(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void FormMain::SetDuration(std::int32_t seconds) {
    status_panels_[1]->setText(QStringLiteral("Last report elapsed time = ") +
                               DurationText(seconds));
}

void FormMain::UpdateMemoryInfo() {
    const WinApi::WorkingSet memory = WinApi::GetWorkingSet();
    status_panels_[0]->setText(QStringLiteral("Memory usage: Current = ") +
                               FormRunning::Megabytes(memory.current) +
                               QStringLiteral(" MB -- Max used = ") +
                               FormRunning::Megabytes(memory.peak) + QStringLiteral(" MB"));
}

void FormMain::closeEvent(QCloseEvent* event) {
    // A run or a re-scan still works with the site's objects and can handle events meanwhile, so a
    // close request can arrive in the middle of it and has to be refused.
    if (Busy()) {
        event->ignore();
        return;
    }
    ShutDown();
    event->accept();
}

// The flag makes a second call harmless, as when the window is closed after being shut down
// already. The memory timer is stopped first, so it does not fire during the steps below.
void FormMain::ShutDown() {
    if (shut_down_) return;
    shut_down_ = true;
    timer_memory_.stop();
    (void)Engine::Current().Lv2_UnInitProgram();
    // The views let go of the filters and log sets before ReleaseSingletons, after which pointers
    // to shared objects must no longer be used.
    filter_library_->SetFilters(nullptr);
    log_sets_ = nullptr;
    log_files_->SetLogSets(nullptr);
    // The site is not closed: LastWebsite keeps its id, so it opens again at the next start.
    Globals::ReleaseSingletons();
    Utils::SaveFormPosition(this, kPositionValue);
}
