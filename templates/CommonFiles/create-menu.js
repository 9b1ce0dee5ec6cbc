// The menus of every report page: the report groups and their pages.
(function () {
  "use strict";
  if (!window.lvBuildMenus) return;
  window.lvBuildMenus([
    ["Summary", [["SummaryData.htm", "Summary Data"], ["TotalsByDayOfWeek.htm", "Totals by Day of Week"],
                 ["TotalsByDay.htm", "Totals by Day"], ["TotalsByHour.htm", "Totals by Hour"]]],
    ["Content", [["TopUrls.htm", "Top URLs"], ["TopPageViews.htm", "Top Page Views"], ["TopImages.htm", "Top Images"],
                 ["TopDownloads.htm", "Top Downloads"], ["TopScripts.htm", "Top Scripts"], ["TopMediaFiles.htm", "Top Media Files"],
                 ["TopSupportFiles.htm", "Top Support Files"], ["TopPrivateFiles.htm", "Top Private Files"],
                 ["TopWebServices.htm", "Top Web Services"], ["TopOtherFiles.htm", "Top Other Files"], ["TopAttacks.htm", "Top Attacks"],
                 ["TopDirectories.htm", "Top Directories"], ["PagesViewedLongest.htm", "Pages Viewed Longest"],
                 ["PagesViewedShortest.htm", "Pages Viewed Shortest"], ["EntryPages.htm", "Entry Pages"], ["ExitPages.htm", "Exit Pages"]]],
    ["Visits", [["VisitsSummary.htm", "Visits Summary"], ["VisitsPerDay.htm", "Visits Per Day"], ["VisitDurations.htm", "Visit Durations"],
                ["PathAnalysis.htm", "Path Analysis"], ["VisitorDnsNames.htm", "Visitor DNS Names"], ["TopLevelDomains.htm", "Top Level Domains"],
                ["PrimaryDomains.htm", "Primary Domains"], ["SecondaryDomains.htm", "Secondary Domains"]]],
    ["Referrers", [["Referrers.htm", "Referrers"], ["OriginatingReferrers.htm", "Originating Referrers"], ["ParasitePages.htm", "Parasite Pages"],
                   ["SearchPhrases.htm", "Search Phrases"], ["SearchEnginesPerPhrase.htm", "Search Engines Per Phrase"],
                   ["SearchProvidersPerPhrase.htm", "Search Providers Per Phrase"], ["SearchEngines.htm", "Search Engines"],
                   ["SearchPhrasesPerEngine.htm", "Search Phrases Per Engine"], ["SearchProviders.htm", "Search Providers"],
                   ["SearchPhrasesPerProvider.htm", "Search Phrases Per Provider"]]],
    ["Bandwidth", [["BandwidthByContentType.htm", "Bandwidth by Content Type"], ["BandwidthByFile.htm", "Bandwidth by File"],
                   ["BandwidthByDay.htm", "Bandwidth by Day"], ["BandwidthByHour.htm", "Bandwidth by Hour"]]],
    ["Platforms", [["UserAgentCategories.htm", "User Agent Categories"], ["UserAgentDetail.htm", "User Agent Detail"],
                   ["UnrecognizedUserAgents.htm", "Unrecognized User Agents"], ["BrowsersByBrand.htm", "Browsers by Brand"],
                   ["AllBrowserVersions.htm", "All Browser Versions"], ["InternetExplorerVersions.htm", "Internet Explorer Versions"],
                   ["FirefoxVersions.htm", "Firefox Versions"], ["GeckoVersions.htm", "Gecko Versions"], ["MozillaVersions.htm", "Mozilla Versions"],
                   ["OperaVersions.htm", "Opera Versions"], ["KhtmlVersions.htm", "KHTML Versions"], ["NetClrSupport.htm", ".NET CLR Support"],
                   ["OperatingSystemFamilies.htm", "Operating System Families"], ["OperatingSystemsDetail.htm", "Operating Systems Detail"]]],
    ["Errors", [["BadUrls.htm", "Bad URLs"], ["BadReferrersFromSearchEngines.htm", "Bad Referrers from Search Engines"],
                ["Errors.htm", "Errors"], ["ScriptErrors.htm", "Script Errors"], ["ErrorCodes.htm", "Error Codes"]]]
  ]);
})();
