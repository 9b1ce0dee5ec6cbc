/*
 * Composes the texts that tell the user how a run stands: what is missing before it, what the
 * memory allows, which logs were left out or changed, how the DNS lookups go and what failed at
 * the end. The functions only build and return strings, so showing them is the caller's part, and
 * they share nothing but constants, so they can be called in any order. In most cases the caller
 * has already decided that the message is due; NoHitsCounted decides for itself and returns an
 * empty string when there is nothing to say. Lines and Figures lay out the lists and memory
 * amounts.
 */
#include "analyser/run/run_messages.h"

#include <algorithm>
#include <cstddef>

#include "analyser/common/utils.h"

namespace RunMessages {

namespace {

constexpr std::string_view kLine = "\n";

// Joins the items with line breaks between them and none at the end, so callers add their own
// separator after the list: "a" and "b" give "a", a break, "b". The break depends on text gathered
// so far, so empty items at the front leave no blank lines.
std::string Lines(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) text += kLine;
        text += item;
    }
    return text;
}

// Gives one line per amount, the label and the formatted size parted by a tab. Every line ends
// with its own break, the last one too, which the callers count on for their spacing.
std::string Figures(const MemoryFigures& figures) {
    const auto line = [](std::string_view label, std::int64_t currency) {
        return std::string(label) + "\t" + Utils::FormatBytes(currency, 1) + std::string(kLine);
    };
    return line("Size of selected log file data: ", figures.selected) +
           line("Estimated memory required: ", figures.needed) +
           line("Available physical memory: ", figures.available_physical) +
           line("Available virtual memory:    ", figures.available_virtual);
}

// Why the engine passed over a data line, as a line of the no-hits message.
struct PassedOver {
    // A pointer to member, so a row of the table names the counter it reads and one loop can serve
    // all the reasons.
    std::int64_t RunLineFigures::*count;
    std::string_view why;
};
// The order of the rows is the order of the reasons in the message. Each text follows a number, as
// in "12 without a date", so it has to read on from one. A counter without a row here is neither
// shown nor added to the sum that decides whether NoHitsCounted speaks.
constexpr PassedOver kPassedOver[] = {
    {.count = &RunLineFigures::unknown_layout, .why = "in a layout that was not recognised"},
    {.count = &RunLineFigures::bad_date, .why = "with a date that could not be read"},
    {.count = &RunLineFigures::no_date, .why = "without a date"},
    {.count = &RunLineFigures::no_url, .why = "without a requested URL"},
    {.count = &RunLineFigures::other_service, .why = "of another service than the web server"},
    {.count = &RunLineFigures::outside_window, .why = "outside the dates of the report set"},
    {.count = &RunLineFigures::too_long, .why = "longer than 64 KiB"},
};
// How many logs the no-hits message names before it counts the rest.
constexpr std::size_t kNamedLogs = 3;

}  // namespace

// The first literal is made a std::string because two literals cannot be joined with +; the same
// holds for the other texts that open this way.
std::string NoLogFolder() {
    return std::string("You must define a log folder so that Logvane has log files to analyze.") +
           std::string(kParagraph) +
           "To do this, click on the Log Files view at the left hand side of the window," +
           " then click on the Select Log Folder button at the bottom of the window.";
}

// Unlike NoLogFolder, this text ends with kParagraph, so anything a caller appends comes after
// that separator.
std::string NoLogData() {
    return std::string(
               "Logvane cannot find any log files which contain data for the selected date "
               "range.") +
           " Please select a valid date range." + std::string(kParagraph) +
           "If you believe that the log files do exist, click on the Log Files view at the left "
           "hand" +
           " side of the window, then click on the Re-scan Folder button at the bottom of the "
           "window." +
           std::string(kParagraph) +
           "You may also need to download the log files, using either Tarvex or your preferred" +
           " FTP client." + std::string(kParagraph);
}

// Does not compare the figures: the caller chooses between this text and
// NeedsMoreThanVirtualMemory. Figures already ends its last line, so the extra kLine leaves a
// blank line before the closing sentence. That sentence names OK and Cancel, so the dialog that
// shows it has to offer those two buttons.
std::string NeedsVirtualMemory(const MemoryFigures& figures) {
    return std::string(
               "Please note that you have selected a date range that contains more log file data "
               "than can") +
           " fit in your computer's physical memory. Your computer will use virtual memory "
           "(disk" +
           " swapping) after all physical memory has been filled.  If you continue, Logvane" +
           " should be able to successfully analyze the selected date range, but the "
           "performance" +
           " may seem slow because virtual memory will probably be used." +
           std::string(kParagraph) + Figures(figures) + std::string(kLine) +
           "Choose OK to continue, or Cancel to stop.";
}

// Laid out as NeedsVirtualMemory and bound to the same two buttons, but here Cancel is the advised
// answer.
std::string NeedsMoreThanVirtualMemory(const MemoryFigures& figures) {
    return std::string(
               "Please note the log file data for the date range you have selected probably "
               "requires more memory") +
           " than your system can access. Logvane most likely will not be able to "
           "successfully" +
           " analyze the selected date range. You should select a smaller date range." +
           std::string(kParagraph) + Figures(figures) + std::string(kLine) +
           "Choose OK to continue, or Cancel to stop (recommended).";
}

// The folder is copied into a std::string because a string_view cannot be joined to one with +
// here. It stands on a line of its own after a tab, as the paths in the other messages do.
std::string CommitFailed(std::string_view reports_folder) {
    return std::string("Error occurred during RunSettings.Commit. Cannot continue.") +
           std::string(kParagraph) +
           "The folder of the report set could not be made in the reports folder:" +
           std::string(kLine) + "\t" + std::string(reports_folder);
}

// Does not test for an empty list, which would leave the heading with nothing under it; it is for
// a caller with at least one entry to name.
std::string EntriesNotExtracted(const std::vector<std::string>& entries) {
    return "These entries of compressed log files could not be extracted, so the report set "
           "leaves them out:" +
           std::string(kParagraph) + Lines(entries);
}

// Takes the files already found to have changed and makes no comparison itself. The list stands
// between two separators because a closing sentence follows it.
std::string LogFilesChanged(const std::vector<std::string>& files) {
    return "These log files changed after the report set was started:" + std::string(kParagraph) +
           Lines(files) + std::string(kParagraph) +
           "The report set is made from the log files as they are now.";
}

// Builds up to three paragraphs, for folders, files and undated files in that order, then a
// closing sentence chosen by nothing_read. A kind with no logs adds no paragraph.
std::string LogsLeftOut(const LeftOutLogs& left_out, bool nothing_read) {
    // Every log starts with a line break, since the sentence before it ends in a colon: the path
    // on one line, the reason in brackets on the next.
    const auto named = [](const std::vector<UnreadableLog>& logs) {
        std::string lines;
        for (const UnreadableLog& log : logs)
            lines += std::string(kLine) + "\t" + log.path + std::string(kLine) + "\t(" +
                     log.reason + ")";
        return lines;
    };
    // One paragraph per kind: the sentence for one, or for n, then every one named.
    std::string text;
    // many begins with a space because the number is put right before it: two files give "2 log
    // files of the selected dates...", while a single file uses one, which has no number.
    const auto paragraph = [&](const std::vector<UnreadableLog>& logs, const std::string& one,
                               const std::string& many) {
        if (logs.empty()) return;
        if (!text.empty()) text += kParagraph;
        text += (logs.size() == 1 ? one : std::to_string(logs.size()) + many) + named(logs);
    };
    paragraph(left_out.folders, "The log folder cannot be read, so its log files were left out:",
              " log folders cannot be read, so their log files were left out:");
    paragraph(left_out.files,
              "A log file of the selected dates cannot be read, so it was left out:",
              " log files of the selected dates cannot be read, so they were left out:");
    paragraph(left_out.undated,
              "A log file whose dates are unknown cannot be read, so it was left out (it may hold "
              "the selected dates):",
              " log files whose dates are unknown cannot be read, so they were left out (they may "
              "hold the selected dates):");
    text += kParagraph;
    // nothing_read must be true only when no report set was made, because the two endings say
    // opposite things about it.
    text += nothing_read ? "No other log files hold data for the selected dates, so no report set "
                           "was created."
                         : "The report set was created from the other log files; its figures do "
                           "not include what the files left out hold.";
    return text;
}

std::string LookupsPending(int pending) {
    return "Performing DNS lookups (" + std::to_string(pending) + " lookups pending)";
}

// Each count picks its own singular: 1 and 1 give "(1 second / 1 lookup pending)", 0 and 3 give
// "(0 seconds / 3 lookups pending)".
std::string WaitingForLookups(int seconds_left, int pending) {
    const std::string seconds =
        seconds_left == 1 ? "1 second / " : std::to_string(seconds_left) + " seconds / ";
    const std::string lookups = pending == 1 ? "1 lookup" : std::to_string(pending) + " lookups";
    return "Waiting for DNS lookups to finish (" + seconds + lookups + " pending)";
}

// The status is printed as a plain signed number, with no translation into words. The text also
// says that no report set was created, so it fits only a run that ends there.
std::string EngineStatus(std::int32_t status) {
    return "The analysis engine stopped with the error status " + std::to_string(status) +
           " while it was reading the log files." + std::string(kParagraph) +
           "The report set has not been created.";
}

// Explains a report set without hits by the lines that were passed over. It returns an empty
// string when a hit was counted, and also when no counter in kPassedOver is above 0, as there is
// then no reason to give; the caller has to test for that before showing it.
std::string NoHitsCounted(const RunLineFigures& figures, const std::vector<std::string>& logs) {
    if (figures.hits > 0) return {};
    std::vector<std::string> reasons;
    std::int64_t passed_over = 0;
    for (const PassedOver& reason : kPassedOver) {
        // The dot binds tighter than .*, so this reads the field of figures that reason.count
        // points to.
        const std::int64_t count = figures.*reason.count;
        if (count <= 0) continue;
        passed_over += count;
        reasons.push_back(std::to_string(count) + " " + std::string(reason.why));
    }
    if (passed_over == 0) return {};
    // The smaller of the two sizes keeps the end of the copied range inside logs when fewer than
    // kNamedLogs are given. Five logs give three names and "and 2 more"; three give just their
    // names.
    std::vector<std::string> named(
        logs.begin(),
        logs.begin() + static_cast<std::ptrdiff_t>(std::min(logs.size(), kNamedLogs)));
    if (logs.size() > kNamedLogs)
        named.push_back("and " + std::to_string(logs.size() - kNamedLogs) + " more");
    const std::string read = figures.lines_read == 1
                                 ? std::string("1 line was read")
                                 : std::to_string(figures.lines_read) + " lines were read";
    return "No request could be counted from the logs, so the reports of this report set are "
           "empty." +
           std::string(kParagraph) + read + " from" + std::string(kLine) + Lines(named) +
           std::string(kParagraph) + "Lines passed over:" + std::string(kLine) + Lines(reasons) +
           std::string(kParagraph) +
           "Please check that the log folder holds the access logs of a web server.";
}

// The wording says that the analysis goes on, so this is a notice and not the report of a stopped
// run.
std::string SearchDefinitionsRefused(const std::vector<std::string>& errors) {
    return "The analysis engine refused some search definitions; the analysis runs without "
           "them:" +
           std::string(kParagraph) + Lines(errors);
}

// One failure gives "One report of this report set...", four give "4 reports of this report
// set...". The count is taken from the list, so each report needs exactly one item in failures.
std::string ReportsFailed(const std::vector<std::string>& failures) {
    const std::string count = failures.size() == 1 ? std::string("One report")
                                                   : std::to_string(failures.size()) + " reports";
    return count + " of this report set could not be completed; the others were created:" +
           std::string(kParagraph) + Lines(failures) + std::string(kParagraph) +
           "The report set is recorded as incomplete.";
}

// Says that the report set exists, so it is true only once the run folder has been made. Both
// parameters are string views, and swapping them would compile: the folder comes first, the
// library second.
std::string LibraryNotSaved(std::string_view run_folder, std::string_view library) {
    return "The report set was created in" + std::string(kLine) + "\t" + std::string(run_folder) +
           std::string(kLine) +
           "but it could not be recorded in the report library:" + std::string(kLine) + "\t" +
           std::string(library);
}

// Concerns the filter library alone and says nothing about whether the reports were made.
std::string FilterLibraryNotSaved(std::string_view library) {
    return "The filters of this report set could not be saved in the filter library:" +
           std::string(kLine) + "\t" + std::string(library);
}

}  // namespace RunMessages
